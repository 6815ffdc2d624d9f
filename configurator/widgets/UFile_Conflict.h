#pragma once
// What a window asks before it writes files that someone else (another
// program, another configurator) has changed on disk since the window read
// them, and what it says about a project folder that is gone. Every editor and
// the update dialogs ask through here.
#include "FileStamp.h"

#include <QString>

#include <string>
#include <vector>

class QWidget;

// Texts of the question and of the lost folder.
inline constexpr int Text_Changed_On_Disk = 960;  // then the files
inline constexpr int Text_Changed_Question = 961; // overwrite, keep the other's or go back
inline constexpr int Text_Choice_Overwrite = 962;
inline constexpr int Text_Choice_Keep_Other = 963;
inline constexpr int Text_Choice_Back = 964;
inline constexpr int Text_Folder_Gone_Open = 965; // then the folder
inline constexpr int Text_Folder_Gone_Save = 966; // then the folder
inline constexpr int Text_Choose_Save_Folder = 967;
inline constexpr int Text_Banks_Changed_Question = 968;
inline constexpr int Text_Saved_Elsewhere = 969; // then the folder

enum class TWrite_Answer {
    Write,      // nothing changed, or the user chose to overwrite
    Keep_Other, // the file(s) stay as the other left them
    Back        // nothing is written; the window stays as it is
};

// Writes without a question when every file still holds what its stamp says;
// otherwise names the changed files and asks (`question`: the text of what
// each answer does).
TWrite_Answer Ask_Before_Write(QWidget* parent, const std::vector<kolvex::TStamped_File>& read,
                               int question = Text_Changed_Question);

// Says, when `dir_project` is named and gone, that the window shows the
// defaults and that OK can save its work into another folder; true when it is gone.
bool Report_Gone_Project(QWidget* parent, const std::string& dir_project);
