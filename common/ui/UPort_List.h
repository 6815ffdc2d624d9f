#pragma once
// The port lists of the windows: each item shows the port with what is behind
// it and carries the bare name, which is what every command line receives.
#include "PortLabel.h"

#include <QString>

#include <string>
#include <vector>

class QComboBox;

// Fills `box` with `ports` (with `details` in the same order, or none) and
// selects `keep` when it is still listed, else the first port.
void Fill_Port_List(QComboBox* box, const std::vector<std::string>& ports,
                    const std::vector<kolvex::TPort_Details>& details, const QString& keep = {});

// The bare name of the chosen port; a name typed into an editable list is taken as typed.
QString Chosen_Port(const QComboBox* box);
