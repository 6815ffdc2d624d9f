#include "UEditor_Widgets.h"

#include "UEditor_Texts.h"
#include "UFixed_Colours.h"
#include "UMessage.h"
#include "UText.h"

#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QKeyEvent>
#include <QPalette>
#include <QPushButton>

QPushButton* Make_Button(QWidget* parent, int left, int top, int width, int height,
                         const char* icon) {
    auto* b = new QPushButton(parent);
    b->setGeometry(left, top, width, height);
    if (icon) {
        QString path = QStringLiteral(":/icons/%1.png").arg(QLatin1String(icon));
        if (QFile::exists(path)) {
            b->setIcon(QIcon(path));
            b->setIconSize(QSize(16, 16));
        }
    }
    return b;
}

void Set_Base_Colour(QWidget* w, const QColor& colour) {
    Set_Field_Colours(w, colour);
}

void Report_Read_Failure(QWidget* parent, const TRead_Result& r, const std::string& kept_file) {
    if (!r.Failed())
        return;
    QString text = QString::fromStdString(r.Reason) + QStringLiteral("\n\n") + Txt(Text_Not_Read);
    if (!kept_file.empty()) {
        QString name = QFileInfo(QString::fromStdString(kept_file)).fileName();
        text += QLatin1Char(' ') + Txt(Text_Kept_Bad).arg(name);
    }
    Show_Error(parent, text);
}

void Report_Write_Failure(QWidget* parent, const kolvex::Status& s) {
    Show_Error(parent, QString::fromStdString(s.reason));
}

void TEditor_Dialog::reject() {
    if (isVisible() && Has_Changes() && !Ask_Yes(this, Leave_Question()))
        return;
    QDialog::reject();
}

QString TEditor_Dialog::Leave_Question() const {
    return Txt(Text_Leave_Unsaved);
}

void TEditor_Dialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
