// TFUpdate offscreen: the start-up decisions, the automatic run against
// converter-sim with its status lines, and the error box of a missing port.
#include "SimHarness.h"
#include "UMessage.h"
#include "Unit1.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

std::vector<TMessage_Call> boxes;

void Record_Boxes() {
    boxes.clear();
    Set_Message_Hook([](const TMessage_Call& c) {
        boxes.push_back(c);
        return QMessageBox::Ok;
    });
}

void Fast(TFUpdate& w) {
    w.Link_Timing.open_settle = 100ms;
    w.Link_Timing.boot_step = 10ms;
    w.Link_Timing.boot_quiet_steps = 20;
    w.Sequence_Timing.step_pause = 20ms;
    w.Sequence_Timing.end_pause = 20ms;
}

QString Colour(const QLabel* l) {
    return l->styleSheet();
}

} // namespace

TEST(UsbWindow, WithoutArgumentsAnEmptyYellowWindow) {
    TFUpdate w({});
    ASSERT_TRUE(w.FormCreate());
    EXPECT_EQ(w.windowTitle(), "SW93817 USB Update");
    EXPECT_EQ(w.size(), QSize(442, 237));
    EXPECT_FALSE(w.Panel_Auto->isVisibleTo(&w));
    EXPECT_TRUE(w.Panel_Button->isVisibleTo(&w));
    EXPECT_EQ(w.Panel_Button->palette().color(QPalette::Window), QColor(255, 255, 0));
    for (auto* child : w.Panel_Button->findChildren<QWidget*>())
        EXPECT_FALSE(child->isVisibleTo(w.Panel_Button)) << child->objectName().toStdString();
    EXPECT_FALSE(w.T_Avvio_Auto->isActive());
}

TEST(UsbWindow, NothingToUpdateShowsTheErrorAndEnds) {
    Record_Boxes();
    TFUpdate w({"COM3", "NO", "FR", "no", "PR", "fw", "bin\\"});
    EXPECT_FALSE(w.FormCreate());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].kind, TMsg_Kind::Error);
    EXPECT_EQ(boxes[0].text, "Error!!! No update must do into device.");
    Set_Message_Hook({});
}

TEST(UsbWindow, AutomaticRunShowsTheLines) {
    TSim sim({"--once"});
    ASSERT_TRUE(sim.Ready());
    sim.Put("MASTER/sim93817.sim", Pattern(700, 1));
    TFUpdate w({sim.Port(), "fw", "fr", "NO", "PR", sim.File("MASTER/sim93817.sim"),
                sim.File("bin") + "/"});
    Fast(w);
    ASSERT_TRUE(w.FormCreate());
    EXPECT_EQ(w.size(), QSize(402, 162));
    EXPECT_TRUE(w.Panel_Auto->isVisibleTo(&w));
    EXPECT_FALSE(w.Panel_Button->isVisibleTo(&w));
    EXPECT_TRUE(w.T_Avvio_Auto->isActive());
    EXPECT_EQ(w.T_Avvio_Auto->interval(), 300);
    EXPECT_EQ(w.Status->LInit->text(), "Waiting...");
    w.show();
    w.T_Avvio_AutoTimer();
    ASSERT_TRUE(w.Sequence_Done);
    EXPECT_FALSE(w.T_Avvio_Auto->isActive());
    EXPECT_EQ(w.Status->LInit->text(), "OK");
    EXPECT_EQ(w.Status->LFirm->text(), "OK");
    EXPECT_EQ(w.Status->LProj->text(), "Not Used");
    EXPECT_EQ(Colour(w.Status->LInit), "color: rgb(0, 255, 0);");
    EXPECT_EQ(Colour(w.Status->LProj), "color: rgb(128, 128, 128);");
    EXPECT_EQ(w.Status->L_Version->text(), "Ver. 1.101");
    EXPECT_TRUE(w.isVisible()); // stays open until the user closes it
    w.grab().save(QStringLiteral(KOLVEX_OUTPUT_DIR "/../tests/usb_window_ok.png"));
    sim.Stop();
    EXPECT_EQ(sim.Dump("firmware.bin"), Pattern(700, 1));
}

TEST(UsbWindow, PortThatCannotBeOpenedShowsTheSerialError) {
    Record_Boxes();
    TSim folder({"none"});
    folder.Stop();
    folder.Put("fw.sim", "x");
    TFUpdate w({folder.Port(), "FW", "NO", "NO", "NO", folder.File("fw.sim"), "/"});
    Fast(w);
    ASSERT_TRUE(w.FormCreate());
    w.T_Avvio_AutoTimer();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].kind, TMsg_Kind::Error);
    EXPECT_TRUE(boxes[0].text.contains(QString::fromStdString(folder.Port())))
        << boxes[0].text.toStdString();
    EXPECT_EQ(w.Status->LInit->text(), "Waiting...");
    EXPECT_EQ(w.Status->LFirm->text(), "Waiting...");
    EXPECT_EQ(w.Status->LProj->text(), "Not Used");
    Set_Message_Hook({});
}
