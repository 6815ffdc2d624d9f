#pragma once
// Picture buttons with caption, picture, hint and a hot-track colour, and
// labels that report clicks: the two small controls every shell window uses.
#include <QLabel>
#include <QPushButton>

// `picture` is a resource name below ":/icons/" without ".png" ("ok", "new").
class TPicture_Button : public QPushButton {
    Q_OBJECT
  public:
    TPicture_Button(QWidget* parent, const QString& picture, int icon_size = 24);

  protected:
    // Enter presses the focused button, as Space does.
    void keyPressEvent(QKeyEvent* event) override;
};

// A label that can be clicked (flag pictures, language names, web addresses).
class TClick_Label : public QLabel {
    Q_OBJECT
  public:
    using QLabel::QLabel;
  signals:
    void clicked();

  protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

// A bold grey or blue-underlined web address with a hand cursor.
void Style_Web_Label(QLabel* label, bool blue_underlined);
