/*
 * Guards writes and project opening against changes on disk. Stamps are compared first, and only a
 * difference leads to a question, whose three choices map one to one onto TWrite_Answer. Nothing
 * is written here: the caller acts on the answer.
 */
#include "UFile_Conflict.h"

#include "UMessage.h"
#include "UText.h"
#include "Utf8Path.h"

TWrite_Answer Ask_Before_Write(QWidget* parent, const std::vector<kolvex::TStamped_File>& read,
                               int question) {
    const std::vector<std::filesystem::path> changed = kolvex::Changed_Files(read);
    if (changed.empty())
        return TWrite_Answer::Write;
    QStringList names;
    for (const std::filesystem::path& p : changed)
        names << QString::fromStdString(kolvex::Utf8_From_Path(p));
    // Two changed files give the heading, two lines with one path each, an empty line and then the
    // question.
    const QString text = Txt(Text_Changed_On_Disk) + QLatin1Char('\n') +
                         names.join(QLatin1Char('\n')) + QStringLiteral("\n\n") + Txt(question);
    switch (Ask_Choice(parent, text, Txt(Text_Choice_Overwrite), Txt(Text_Choice_Keep_Other),
                       Txt(Text_Choice_Back))) {
    case TChoice::First:
        return TWrite_Answer::Write;
    case TChoice::Second:
        return TWrite_Answer::Keep_Other;
    case TChoice::Back:
        break;
    }
    // Reached through Back, and for a value outside the three cases, so an unexpected answer never
    // counts as leave to write.
    return TWrite_Answer::Back;
}

bool Report_Gone_Project(QWidget* parent, const std::string& dir_project) {
    if (!kolvex::Folder_Gone(kolvex::Path_From_Utf8(dir_project)))
        return false;
    Show_Error(parent, Txt(Text_Folder_Gone_Open) + QLatin1Char('\n') +
                           QString::fromStdString(dir_project));
    return true;
}
