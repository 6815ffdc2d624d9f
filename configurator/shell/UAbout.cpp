/*
 * Builds the about box from widgets at fixed pixel positions. The constructor leaves the labels
 * for description, codes and version empty, and FormShow fills them, once at construction and
 * again at each show event. The logo and the web label share one click handler, which opens the
 * home page.
 */
#include "UAbout.h"

#include "Desktop.h"
#include "UPicture_Button.h"
#include "UState.h"
#include "UTitle_Band.h"
#include "UVersion.h"

#include <QLabel>
#include <QPixmap>

namespace {

// The parent owns the label and deletes it, so callers keep only a plain pointer.
QLabel* Make_Label(QWidget* parent, const QString& text, int left, int top, int width) {
    auto* l = new QLabel(text, parent);
    l->setGeometry(left, top, width, 16);
    return l;
}

} // namespace

TFAbout::TFAbout(QWidget* parent)
    : QDialog(parent), Web_Base(QString::fromStdString(Default_Web_Base())) {
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    Apply_Window_Style(this);
    setWindowTitle(QStringLiteral("About"));

    Image2 = new TClick_Label(this);
    Image2->setGeometry(12, 12, 81, 81);
    Image2->setPixmap(QPixmap(QStringLiteral(":/icons/logo.png")));
    // Stretches the picture to the label's 81 by 81 pixels, whatever its own size.
    Image2->setScaledContents(true);
    Image2->setCursor(Qt::PointingHandCursor);

    Label1 = Make_Label(this, QStringLiteral("Software Kolvex "), 108, 10, 286);
    Label1->setFont(Kolvex_Font(8, true));
    Label2 = Make_Label(this, QString(), 108, 28, 286);
    Label6 = Make_Label(this, QStringLiteral("Software Code : "), 108, 52, 120);
    Label9 = Make_Label(this, QString(), 232, 52, 160);
    Label3 = Make_Label(this, QStringLiteral("Version :"), 108, 70, 120);
    Label10 = Make_Label(this, QString(), 232, 70, 160);
    Label8 = Make_Label(this, QStringLiteral("Document Code :"), 108, 88, 120);
    Label12 = Make_Label(this, QString(), 232, 88, 160);
    Label4 = new TClick_Label(QString::fromStdString(Web_Host()), this);
    Label4->setGeometry(12, 116, 200, 16);
    Style_Web_Label(Label4, true);

    Btn_OK = new TPicture_Button(this, QStringLiteral("ok"), 20);
    Btn_OK->setText(QStringLiteral("OK"));
    Btn_OK->setGeometry(298, 108, 96, 30);
    // Lets the Enter key press OK.
    Btn_OK->setDefault(true);

    connect(Btn_OK, &QPushButton::clicked, this, &QDialog::accept);
    connect(Label4, &TClick_Label::clicked, this, &TFAbout::Label4Click);
    connect(Image2, &TClick_Label::clicked, this, &TFAbout::Label4Click);
    // Sets the texts and the window size before the box is first shown.
    FormShow();
}

void TFAbout::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void TFAbout::FormShow() {
    Label2->setText(QString::fromStdString(Kolvex.SW_Desc));
    Label9->setText(QString::fromLatin1(SW_Code_Check));
    Label10->setText(QString::fromLatin1(Installed_Version));
    Label12->setText(QString::fromLatin1(Document_Code));
    // Follows from the layout above: the OK button ends at 298 + 96 = 394 across and 108 + 30 =
    // 138 down, which leaves margins of 12 and 10. Moving widgets means adjusting this too.
    setFixedSize(406, 148);
}

// Web_Base is read at the click, so a value set after construction takes effect.
void TFAbout::Label4Click() {
    platform::Open_Url(Home_Url(Web_Base.toStdString()));
}
