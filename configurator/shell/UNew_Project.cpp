#include "UNew_Project.h"

#include "UMessage.h"
#include "UPicture_Button.h"
#include "UProjects.h"
#include "UState.h"
#include "UText.h"
#include "UTitle_Band.h"

#include <QLabel>
#include <QLineEdit>

TFNew_Project::TFNew_Project(QWidget* parent) : QDialog(parent) {
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    Apply_Window_Style(this);
    setFixedSize(331, 162);

    P_Title = new TTitle_Band(this);
    P_Title->setGeometry(0, 0, 331, 69);
    Label1 = new QLabel(this);
    Label1->setGeometry(16, 74, 299, 16);
    E_New_Proj = new QLineEdit(this);
    E_New_Proj->setGeometry(16, 92, 299, 24);
    Btn_OK = new TPicture_Button(this, QStringLiteral("ok"), 20);
    Btn_OK->setGeometry(119, 124, 96, 30);
    Btn_Cancel = new TPicture_Button(this, QStringLiteral("cancel"), 20);
    Btn_Cancel->setGeometry(219, 124, 96, 30);

    connect(Btn_OK, &QPushButton::clicked, this, &TFNew_Project::Btn_OKClick);
    connect(E_New_Proj, &QLineEdit::returnPressed, this, &TFNew_Project::Btn_OKClick);
    connect(Btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);

    Set_Lang();
}

void TFNew_Project::Set_Lang() {
    setWindowTitle(Txt(100));
    P_Title->Set_Texts(QString::fromStdString(Kolvex.SW_Code), Txt(101));
    Label1->setText(Txt(102));
    Btn_OK->setText(Txt(103));
    Btn_OK->setToolTip(Txt(109));
    Btn_Cancel->setText(Txt(104));
    Btn_Cancel->setToolTip(Txt(110));
    E_New_Proj->setToolTip(Txt(108));
}

void TFNew_Project::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void TFNew_Project::FormShow() {
    E_New_Proj->clear();
    E_New_Proj->setFocus();
}

void TFNew_Project::Btn_OKClick() {
    const int refusal = Create_Project(Kolvex, E_New_Proj->text().toStdString());
    if (refusal == Text_Projects_Not_Writable) {
        Show_Error(this, Txt(refusal) + "\n" + QString::fromStdString(Kolvex.Dir_Projects));
        return;
    }
    if (refusal != 0) {
        Show_Error(this, Txt(refusal));
        return;
    }
    accept();
}
