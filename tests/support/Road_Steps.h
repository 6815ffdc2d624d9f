#pragma once
// Steps 1 to 4 of the road an installer takes through the configurator's own
// windows, shared by the road tests on Linux and under Wine: a new project,
// the settings, one frame and one register each way.
#include "UDefineRecCAN.h"
#include "UDefineTraCAN.h"
#include "UKolvexeFirmWare.h"
#include "UMessage.h"
#include "UNew_Project.h"
#include "UParGen.h"
#include "UPicture_Button.h"
#include "UReceiveCANFrames_A.h"
#include "UState.h"
#include "UTransmitCANFrames_A.h"
#include "Window_Test_Support.h"

#include <QListWidget>
#include <QPushButton>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

// The build's sample image (in `out`) beside the configurator in `app`, cut
// to a few blocks to keep a run short.
inline void Put_Short_Image(const std::filesystem::path& out, const std::filesystem::path& app) {
    const std::string image = Read_All(out / "MASTER" / "sim93817.sim").substr(0, 640);
    ASSERT_EQ(image.size(), 640u);
    std::filesystem::create_directories(app / "MASTER");
    std::ofstream(app / "MASTER" / "sim93817.sim", std::ios::binary) << image;
}

// Every message box goes into `messages`; questions are answered Yes.
inline void Record_Messages(std::vector<std::string>& messages) {
    Set_Message_Hook([&messages](const TMessage_Call& c) {
        messages.push_back(c.text.toStdString());
        return c.kind == TMsg_Kind::Question ? QMessageBox::Yes : QMessageBox::Ok;
    });
}

inline void Create_Project(TFKolvexeFirmWare* m, const QString& name) {
    When_Modal([name](QDialog* d) {
        auto* dialog = qobject_cast<TFNew_Project*>(d);
        ASSERT_NE(dialog, nullptr);
        dialog->E_New_Proj->setText(name);
        QTest::mouseClick(dialog->Btn_OK, Qt::LeftButton);
    });
    QTest::mouseClick(m->Btn_New, Qt::LeftButton);
    ASSERT_EQ(Kolvex.Project_Name, name.toStdString());
}

// Runs `fill` on the window a step button opens, then presses its OK; no
// message may have been shown on the way.
template <class Window>
void Run_Step(QAbstractButton* button, std::function<void(Window*)> fill,
              const std::vector<std::string>& messages) {
    bool done = false;
    When_Modal([&](QDialog* d) {
        auto* w = dynamic_cast<Window*>(d);
        ASSERT_NE(w, nullptr);
        fill(w);
        w->Btn_OK->click();
        done = true;
    });
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(done);
    ASSERT_TRUE(messages.empty()) << messages.front();
}

inline void Fill_Project(TFKolvexeFirmWare* m, const std::vector<std::string>& messages) {
    Run_Step<TFParGen>(
        m->Btn_Prm_Gen, [](TFParGen* w) { w->CB_CAN_Baud->setCurrentIndex(6); }, messages);
    Run_Step<TFReceiveCANFrames_A>(
        m->Btn_Receive_COB,
        [](TFReceiveCANFrames_A* w) {
            Type_Cell(w->ASG, 0, 0, "0x181");
            Type_Cell(w->ASG, 0, 1, "8");
            Choose_Cell(w->ASG, 0, 2, 0);
        },
        messages);
    Run_Step<TFTransmitCANFrames_A>(
        m->Btn_Transmit_COB,
        [](TFTransmitCANFrames_A* w) {
            Type_Cell(w->ASG, 0, 0, "0x201");
            Type_Cell(w->ASG, 0, 1, "4");
            Choose_Cell(w->ASG, 0, 3, 1);
        },
        messages);
    Run_Step<TFDefineRecCAN>(
        m->Btn_Define_Receive_COB,
        [](TFDefineRecCAN* w) {
            w->LB_CAN_Frames->setCurrentRow(0);
            Type_Into(w->E_Index_Modbus, "10");
            w->CB_Byte_High_Part->setCurrentIndex(1);
            w->CB_Byte_Low_Part->setCurrentIndex(2);
            w->Btn_Create->click();
        },
        messages);
    Run_Step<TFDefineTraCAN>(
        m->Btn_Define_Transmit_COB,
        [](TFDefineTraCAN* w) {
            w->LB_CAN_Frames->setCurrentRow(0);
            Type_Into(w->E_Index_Modbus, "20");
            w->CB_Byte_Low_Part->setCurrentIndex(3);
            w->Btn_Create->click();
        },
        messages);
}
