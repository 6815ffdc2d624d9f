#pragma once
// The update dialogs' Compare: the open project against what the converter holds.
#include "UUpdate_Common.h"

#include <string>

class QLabel;
class QWidget;

// The first of the words a comparison is said in (in the order of TDiff_Word),
// as the editors say them: "the converter", not "the banks".
inline constexpr int Text_Compare_Words = 840;

// Reads the converter's banks through `program` (its --read-banks command
// line built by `command`) while `dialog` waits, and shows in a message box
// what differs from the open project, that both hold the same configuration,
// or why no comparison could be made.
void Compare_With_Converter(QWidget& dialog, QLabel* note, const TStart_Program& start,
                            const std::string& program,
                            const TConverter_Banks::TRead_Command& command);
