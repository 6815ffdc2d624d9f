#pragma once
// The register-map editors' picture of the selected frame: one box per data
// byte, filled with the colour of the register on it and marked H or L; a
// byte taken twice shows as a clash, bytes past the frame's length hatched.
// Hovering a byte names its register; a click reports the byte, to be taken
// as the high part of the register being edited, a right click as its low part.
// It knows no window: whoever shows it a frame chooses what a click does.
#include <QWidget>

#include "UByte_Strip.h"

class TByte_Strip_View : public QWidget {
    Q_OBJECT
  public:
    explicit TByte_Strip_View(QWidget* parent);

    // Draws `frame` (nullptr: nothing), with the bytes of the register at
    // `reg_pos` and the bytes chosen in the fields (0: none) outlined.
    void Show_Frame(const TCAN_Frame* frame, int reg_pos, int chosen_hi, int chosen_lo);

    const TByte_Strip& Strip() const { return S; }
    // Where byte `byte` (1-based) is drawn; empty when not shown.
    QRect Byte_Rect(int byte) const;
    // What hovering the byte says.
    QString Byte_Hint(int byte) const;

  signals:
    // A byte of the frame (never one past its length) clicked: `low` for the
    // right button.
    void Byte_Chosen(int byte, bool low);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

  private:
    int Byte_At(QPoint p) const;

    TCAN_Frame Frame;
    TByte_Strip S;
    bool Shown = false;
    int Reg_Pos = -1;
    int Chosen_Hi = 0, Chosen_Lo = 0;
};
