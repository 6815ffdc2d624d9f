/*
 * Carries what the editor windows have in common: building buttons, reporting failed reads and
 * writes, and guarding how a window closes and saves. A save first asks Path_To_Write for its
 * target, writes only when that is not empty, and then calls Report_Written_Elsewhere. Leaving
 * without a save goes through reject(), which asks the derived window whether it holds changes.
 */
#include "UEditor_Widgets.h"

#include "UEditor_Texts.h"
#include "UFile_Conflict.h"
#include "UFile_Dialog.h"
#include "UFixed_Colours.h"
#include "UMessage.h"
#include "UState.h"
#include "UText.h"
#include "Utf8Path.h"

#include <QDir>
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
        // A name without a picture in the resources leaves a plain button.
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
    // The question comes only while the window is on screen; on a No the base class is not called,
    // so the window stays open.
    if (isVisible() && Has_Changes() && !Ask_Yes(this, Leave_Question()))
        return;
    QDialog::reject();
}

QString TEditor_Dialog::Leave_Question() const {
    return Txt(Text_Leave_Unsaved);
}

void TEditor_Dialog::keyPressEvent(QKeyEvent* event) {
    // QDialog would click the default button on these keys; accepting the event also keeps it from
    // travelling on to a parent.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// The leading :: is needed: inside the class the bare name finds this method, not the free
// function.
void TEditor_Dialog::Report_Gone_Project() {
    ::Report_Gone_Project(this, Kolvex.Dir_Project);
}

std::string TEditor_Dialog::Path_To_Write(const std::string& path, const kolvex::TFile_Stamp& read,
                                          const std::vector<kolvex::TStamped_File>& also_read) {
    const std::filesystem::path file = kolvex::Path_From_Utf8(path);
    std::vector<kolvex::TStamped_File> check{{file, read}};
    std::string target = path;
    if (kolvex::Folder_Gone(kolvex::Path_From_Utf8(Kolvex.Dir_Project))) {
        const QString gone = QString::fromStdString(Kolvex.Dir_Project);
        if (!Ask_Yes(this, Txt(Text_Folder_Gone_Save) + QLatin1Char('\n') + gone))
            return {};
        const QString folder = Choose_Folder_Name(this, Txt(Text_Choose_Save_Folder),
                                                  QString::fromStdString(Kolvex.Dir_Projects));
        if (folder.isEmpty())
            return {};
        const std::filesystem::path chosen =
            kolvex::Path_From_Utf8(QDir::toNativeSeparators(folder).toStdString()) /
            file.filename();
        target = kolvex::Utf8_From_Path(chosen);
        // Nothing of that folder was read: a file there is someone else's.
        check = {{chosen, kolvex::Missing_Stamp()}};
    } else {
        // The files that were only read are checked just in this branch; in a newly picked folder
        // the target alone matters.
        check.insert(check.end(), also_read.begin(), also_read.end());
    }
    switch (Ask_Before_Write(this, check)) {
    case TWrite_Answer::Write:
        return target;
    case TWrite_Answer::Keep_Other:
        QDialog::reject(); // asked already: no second question about the changes
        return {};
    case TWrite_Answer::Back:
        break;
    }
    return {};
}

void TEditor_Dialog::Report_Written_Elsewhere(const std::string& target, const std::string& path) {
    // The target equals the path unless a folder was picked, so an ordinary save says nothing.
    if (target == path)
        return;
    const QString folder = QString::fromStdString(
        kolvex::Utf8_From_Path(kolvex::Path_From_Utf8(target).parent_path()));
    Show_Info(this, Txt(Text_Saved_Elsewhere) + QLatin1Char('\n') + folder);
}
