/*
 * Gives the update dialogs their port list and their way of launching an updater, with both the
 * port description and the start function replaceable through std::function objects.
 */
#include "UUpdate_Common.h"

#include "Platform.h"
#include "UComon.h"
#include "UKolvexeFirmWare.h"
#include "UPort_List.h"
#include "UState.h"
#include "UText.h"
#include "UWait_State.h"

#include <QComboBox>

TDescribe_Ports Describe_Ports = platform::Describe_Serial_Ports;

void Update_Port_List(QComboBox* box, bool keep_choice) {
    // The choice is read before Fill_Port_List rebuilds the box.
    const QString chosen = keep_choice ? Chosen_Port(box) : QString();
    std::vector<std::string> ports;
    for (const QString& port : List_COM_Ports())
        ports.push_back(port.toStdString());
    // Calling an empty std::function throws, so without a describer the ports are listed with no
    // details.
    Fill_Port_List(box, ports,
                   Describe_Ports ? Describe_Ports(ports) : std::vector<kolvex::TPort_Details>(),
                   chosen);
}

std::string Updater_Path(const std::string& base_name) {
    return Path_Join(Kolvex.Dir_Program, platform::Program_File_Name(base_name));
}

void Main_Start_Program(const std::string& program, const std::string& parameters, bool tipo) {
    TFKolvexeFirmWare::Start_Program(QString::fromStdString(program),
                                     QString::fromStdString(parameters), tipo);
}

void Run_Updater(QWidget& dialog, QLabel* note, const TStart_Program& start,
                 const std::string& program, const std::string& parameters) {
    if (!start)
        return;
    TWait_State wait(note, Txt(700));
    // repaint() draws at once; an ordinary update would wait for the event loop, which start may
    // hold up.
    dialog.repaint();
    start(program, parameters, false);
}
