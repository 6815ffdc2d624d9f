/*
 * Fills a port box, locates an updater and starts it through a replaceable function.
 */
#include "UUpdate_Common.h"

#include "Platform.h"
#include "UComon.h"
#include "UKolvexeFirmWare.h"
#include "UState.h"
#include "UText.h"
#include "UWait_State.h"

#include <QComboBox>

void Update_Port_List(QComboBox* box) {
    box->clear();
    box->addItems(List_COM_Ports());
    // Index -1 leaves the box without a selection when no port was found.
    box->setCurrentIndex(box->count() > 0 ? 0 : -1);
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
    // Calling an empty std::function would throw.
    if (!start)
        return;
    TWait_State wait(note, Txt(700));
    // Paints the note at once, because the start call blocks this thread.
    dialog.repaint();
    start(program, parameters, false);
}
