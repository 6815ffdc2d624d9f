#pragma once
// A fixed background always comes with a text colour that reads on it: the
// system's theme (a dark one sets light text) must never leave light text on
// a light field. Every window of the three programs sets its fixed colours
// through here; header-only, so the update programs need no other library.
#include <QColor>
#include <QListWidgetItem>
#include <QPalette>
#include <QTableWidgetItem>
#include <QWidget>
#include <algorithm>
#include <cmath>

// WCAG contrast ratio of two colours (1 .. 21).
inline double Contrast_Ratio(const QColor& a, const QColor& b) {
    auto luminance = [](const QColor& c) {
        auto lin = [](double v) {
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Black or white, whichever contrasts more with `background`.
inline QColor Readable_Text_Colour(const QColor& background) {
    return Contrast_Ratio(background, Qt::black) >= Contrast_Ratio(background, Qt::white)
               ? QColor(Qt::black)
               : QColor(Qt::white);
}

// Input fields and lists: their base (and, for drop-down lists, the face) and
// the text on them.
inline void Set_Field_Colours(QWidget* w, const QColor& background) {
    const QColor text = Readable_Text_Colour(background);
    QPalette p = w->palette();
    p.setColor(QPalette::Base, background);
    p.setColor(QPalette::Button, background); // drop-down lists draw their face with it
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::ButtonText, text);
    w->setPalette(p);
}

// Windows and panels of a fixed colour: the text on it, and the controls in
// them (buttons, tab pages, fields) in the same light (or dark) set, so that a
// control the theme would draw dark never carries the window's dark text.
inline void Set_Window_Colours(QWidget* w, const QColor& background) {
    const QColor text = Readable_Text_Colour(background);
    const bool light = text == QColor(Qt::black);
    const QColor base = light ? QColor(Qt::white) : QColor(30, 30, 30);
    QPalette p = w->palette();
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(g, QPalette::Window, background);
        p.setColor(g, QPalette::Button, background);
        p.setColor(g, QPalette::Base, base);
        p.setColor(g, QPalette::AlternateBase, light ? base.darker(104) : base.lighter(130));
        p.setColor(g, QPalette::ToolTipBase, base);
    }
    const QColor grey = light ? QColor(120, 120, 120) : QColor(150, 150, 150);
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(g, QPalette::WindowText, text);
        p.setColor(g, QPalette::ButtonText, text);
        p.setColor(g, QPalette::Text, text);
        p.setColor(g, QPalette::ToolTipText, text);
        p.setColor(g, QPalette::PlaceholderText, grey);
    }
    for (QPalette::ColorRole r : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        p.setColor(QPalette::Disabled, r, grey);
    w->setPalette(p);
}

// A table cell or list entry of its own colour.
inline void Set_Item_Colours(QTableWidgetItem* item, const QColor& background) {
    item->setBackground(background);
    item->setForeground(Readable_Text_Colour(background));
}
inline void Set_Item_Colours(QListWidgetItem* item, const QColor& background) {
    item->setBackground(background);
    item->setForeground(Readable_Text_Colour(background));
}
