#pragma once
// The band across the top of every configurator window: the product code in
// large grey letters and the window's description below it.
#include <QColor>
#include <QFont>
#include <QWidget>

class QLabel;

// Background of every configurator window.
inline const QColor Window_Colour(248, 247, 237);

// Verdana where installed, else the carried DejaVu Sans, at `points`.
QFont Kolvex_Font(int points = 8, bool bold = false);

// Applies the house font and background to a top-level window.
void Apply_Window_Style(QWidget* window);

class TTitle_Band : public QWidget {
    Q_OBJECT
  public:
    // 69 pixels high; code_points is the size of the product code.
    explicit TTitle_Band(QWidget* parent, int code_points = 24);
    void Set_Texts(const QString& code, const QString& description);

    QLabel* L_SW_Code;
    QLabel* L_SW_Desc;
};
