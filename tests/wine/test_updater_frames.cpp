// The updaters' windows on Qt's real windows platform: a fixed frame (no
// resizing border, no maximise box; minimise and close kept) and the
// program's icon, as Windows itself reports them.
#include "UCAN_Update_Window.h"
#include "UProgram_Start.h"
#include "UUSB_Update_Window.h"

#include <QApplication>
#include <QIcon>
#include <QTest>

#include <gtest/gtest.h>

#include <windows.h>

namespace {

void Expect_Fixed_Frame(QWidget& w, const char* name) {
    w.show();
    QTest::qWait(50);
    const HWND hwnd = reinterpret_cast<HWND>(w.winId());
    ASSERT_NE(hwnd, nullptr) << name;
    const LONG_PTR style = GetWindowLongPtrW(hwnd, GWL_STYLE);
    EXPECT_FALSE(style & WS_MAXIMIZEBOX) << name << ": a maximise box";
    EXPECT_FALSE(style & WS_THICKFRAME) << name << ": a resizing border";
    EXPECT_TRUE(style & WS_MINIMIZEBOX) << name;
    EXPECT_TRUE(style & WS_SYSMENU) << name;
    EXPECT_NE(SendMessageW(hwnd, WM_GETICON, ICON_BIG, 0), 0) << name << ": no icon";
    const QSize before = w.size();
    w.resize(before + QSize(100, 100));
    QTest::qWait(20);
    EXPECT_EQ(w.size(), before) << name;
    w.close();
}

} // namespace

TEST(Updater_Frames, Usb) {
    Start_Gui_Program(TProgram_Icon::Usb_Update);
    TFUpdate w({});
    ASSERT_TRUE(w.FormCreate());
    Expect_Fixed_Frame(w, "USB_93817_Update");
}

TEST(Updater_Frames, Can) {
    Start_Gui_Program(TProgram_Icon::Can_Update);
    TFMain w({});
    w.FormCreate();
    Expect_Fixed_Frame(w, "CAN_93817_Update");
}

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
