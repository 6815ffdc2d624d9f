// Every configurator window under a dark system theme: each field, band or
// cell with a fixed background of its own must carry a text colour that reads
// on it (the theme's light text on a light field would not).
#include "../editors/Editor_Fixture.h"

#include "UCAN_Update_Window.h"
#include "UCreate_Windows.h"
#include "UFixed_Colours.h"
#include "UUSB_Update_Window.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QLabel>
#include <QTableWidget>

namespace {

QPalette Dark_Palette() {
    QPalette p;
    const QColor text(235, 235, 235);
    p.setColor(QPalette::Window, QColor(45, 45, 48));
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, QColor(30, 30, 30));
    p.setColor(QPalette::AlternateBase, QColor(40, 40, 40));
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, QColor(60, 60, 60));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::ToolTipBase, QColor(60, 60, 60));
    p.setColor(QPalette::ToolTipText, text);
    return p;
}

// WCAG's floor for controls and large text (the windows' grey titles on white
// sit at 3.9); the theme's light text on a light field stays far below it.
constexpr double Least_Contrast = 3.0;

// The fields of `window` whose background the window fixed, with text that
// does not read on it: "class (object) role".
std::vector<std::string> Unreadable(QWidget* window, const QPalette& theme) {
    std::vector<std::string> bad;
    QList<QWidget*> widgets = window->findChildren<QWidget*>();
    widgets.prepend(window);
    for (QWidget* w : widgets) {
        // A disabled control is greyed on purpose (and exempt from the rule).
        if (!w->isEnabled())
            continue;
        // The colours each kind of control draws its text with.
        QPalette::ColorRole back = QPalette::Window, fore = QPalette::WindowText;
        if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w)) {
            back = QPalette::Button;
            fore = QPalette::ButtonText;
        } else if (qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractItemView*>(w) ||
                   qobject_cast<QAbstractSpinBox*>(w)) {
            back = QPalette::Base;
            fore = QPalette::Text;
        } else if (!qobject_cast<QLabel*>(w) && !w->isWindow() && !w->autoFillBackground()) {
            continue; // draws no background of its own (a line, a layout box)
        }
        const QPalette p = w->palette();
        if (p.color(back) != theme.color(back) &&
            Contrast_Ratio(p.color(back), p.color(fore)) < Least_Contrast)
            bad.push_back(std::string(w->metaObject()->className()) + " (" +
                          w->objectName().toStdString() + " \"" +
                          w->property("text").toString().toStdString() + "\") " +
                          std::to_string(int(back)));
        if (auto* table = qobject_cast<QTableWidget*>(w))
            for (int r = 0; r < table->rowCount(); ++r)
                for (int c = 0; c < table->columnCount(); ++c) {
                    const QTableWidgetItem* item = table->item(r, c);
                    if (!item || item->background().style() == Qt::NoBrush)
                        continue;
                    const QColor fore = item->foreground().style() == Qt::NoBrush
                                            ? table->palette().color(QPalette::Text)
                                            : item->foreground().color();
                    if (Contrast_Ratio(item->background().color(), fore) < Least_Contrast) {
                        bad.push_back("cell " + std::to_string(r) + "," + std::to_string(c));
                        r = table->rowCount(); // one cell says enough
                        break;
                    }
                }
    }
    return bad;
}

class Dark_Palette_Test : public Editor_Test {
  protected:
    void TearDown() override {
        QApplication::setPalette(Saved);
        Editor_Test::TearDown();
    }
    QPalette Saved = QApplication::palette();
};

TEST_F(Dark_Palette_Test, Coloured_Fields_Keep_Readable_Text) {
    const QPalette dark = Dark_Palette();
    QApplication::setPalette(dark);
    QTemporaryDir program;
    ASSERT_TRUE(program.isValid());
    auto main_window = Create_Windows(program.path().toStdString());
    std::vector<QWidget*> windows = {main_window.get()};
    for (TWindow_Id id :
         {TWindow_Id::New_Project, TWindow_Id::Open_Conf, TWindow_Id::About,
          TWindow_Id::Soft_Options, TWindow_Id::ParGen, TWindow_Id::Boot, TWindow_Id::BootCAN,
          TWindow_Id::Receive_Frames, TWindow_Id::Transmit_Frames, TWindow_Id::Define_Rec,
          TWindow_Id::Define_Tra})
        windows.push_back(main_window->Window(id));
    // The update programs' windows as they open without a command line.
    TFUpdate usb({});
    TFMain can({});
    windows.push_back(&usb);
    windows.push_back(&can);
    for (QWidget* w : windows) {
        ASSERT_NE(w, nullptr);
        w->show();
        QCoreApplication::processEvents();
        const QPixmap shot = w->grab();
        EXPECT_FALSE(shot.isNull());
        if (qEnvironmentVariableIsSet("KOLVEX_DARK_SHOTS"))
            shot.save(qEnvironmentVariable("KOLVEX_DARK_SHOTS") + "/" +
                      QString::fromLatin1(w->metaObject()->className()) + ".png");
        const std::vector<std::string> bad = Unreadable(w, dark);
        EXPECT_TRUE(bad.empty()) << w->metaObject()->className() << ": " << bad.size()
                                 << " unreadable, first " << (bad.empty() ? "" : bad[0]);
        w->hide();
    }
}

TEST(Fixed_Colours, Text_Reads_On_Every_Field_Colour) {
    for (QColor c : {QColor(168, 255, 168), QColor(224, 250, 254), QColor(255, 255, 168),
                     QColor(255, 190, 120), QColor(255, 255, 0), QColor(20, 20, 90),
                     QColor(Qt::black), QColor(Qt::white)})
        EXPECT_GE(Contrast_Ratio(c, Readable_Text_Colour(c)), Least_Contrast)
            << c.name().toStdString();
}

} // namespace
