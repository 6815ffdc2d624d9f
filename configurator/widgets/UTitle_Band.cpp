#include "UTitle_Band.h"

#include "UCarried_Fonts.h"
#include "UFixed_Colours.h"

#include <QFontDatabase>
#include <QLabel>
#include <QPalette>

QFont Kolvex_Font(int points, bool bold) {
    static const bool has_verdana = QFontDatabase::families().contains(QStringLiteral("Verdana"));
    // Without Verdana the carried face, not whatever the machine has: the
    // windows' measures (and the language check) stay the same everywhere.
    QFont f(has_verdana ? QStringLiteral("Verdana") : Carried_Sans_Family());
    if (!has_verdana) {
        f.setStyleHint(QFont::SansSerif);
        // FreeType hints fully where nothing says otherwise (Qt's offscreen
        // platform on Windows), which widens letters by a pixel here and
        // there: the carried face measures the same on every platform.
        f.setHintingPreference(QFont::PreferVerticalHinting);
    }
    f.setPointSize(points);
    f.setBold(bold);
    return f;
}

void Apply_Window_Style(QWidget* window) {
    window->setFont(Kolvex_Font());
    Set_Window_Colours(window, Window_Colour);
    window->setAutoFillBackground(true);
}

TTitle_Band::TTitle_Band(QWidget* parent, int code_points) : QWidget(parent) {
    setFixedHeight(69);
    L_SW_Code = new QLabel(this);
    L_SW_Code->setFont(Kolvex_Font(code_points));
    L_SW_Code->setStyleSheet(QStringLiteral("color: grey;"));
    L_SW_Code->move(16, 4);
    L_SW_Desc = new QLabel(this);
    L_SW_Desc->setFont(Kolvex_Font(8, true));
    L_SW_Desc->setStyleSheet(QStringLiteral("color: grey;"));
    L_SW_Desc->move(16, 46);
}

void TTitle_Band::Set_Texts(const QString& code, const QString& description) {
    L_SW_Code->setText(code);
    L_SW_Code->adjustSize();
    L_SW_Desc->setText(description);
    L_SW_Desc->adjustSize();
}
