#pragma once
// The editors' file-open dialog goes through here, so tests can answer it the
// way they answer message boxes.
#include <QString>
#include <functional>

class QWidget;

struct TOpen_File_Call {
    QString caption;
    QString folder;
    QString filter; // Qt form, e.g. "CSV File (*.csv)"
};

// Returns the chosen path, or an empty text for Cancel.
using TOpen_File_Hook = std::function<QString(const TOpen_File_Call&)>;

// An empty hook restores the real dialog.
void Set_Open_File_Hook(TOpen_File_Hook hook);

QString Open_File_Name(QWidget* parent, const QString& caption, const QString& folder,
                       const QString& filter);

// The folder dialog, answered the same way: the chosen folder, or an empty
// text for Cancel.
struct TChoose_Folder_Call {
    QString caption;
    QString folder;
};
using TChoose_Folder_Hook = std::function<QString(const TChoose_Folder_Call&)>;
void Set_Choose_Folder_Hook(TChoose_Folder_Hook hook);
QString Choose_Folder_Name(QWidget* parent, const QString& caption, const QString& folder);
