/*
 * Opens the file and folder dialogs, or lets an installed hook answer in their place. The two
 * hooks are independent of each other.
 */
#include "UFile_Dialog.h"

#include <QFileDialog>

namespace {

// The static is built at the first call, so a hook can be set at any time; an empty one tests
// false and the real dialog opens.
TOpen_File_Hook& Hook() {
    static TOpen_File_Hook hook;
    return hook;
}

TChoose_Folder_Hook& Folder_Hook() {
    static TChoose_Folder_Hook hook;
    return hook;
}

} // namespace

void Set_Open_File_Hook(TOpen_File_Hook hook) {
    Hook() = std::move(hook);
}

QString Open_File_Name(QWidget* parent, const QString& caption, const QString& folder,
                       const QString& filter) {
    if (Hook())
        return Hook()(TOpen_File_Call{caption, folder, filter});
    return QFileDialog::getOpenFileName(parent, caption, folder, filter);
}

void Set_Choose_Folder_Hook(TChoose_Folder_Hook hook) {
    Folder_Hook() = std::move(hook);
}

QString Choose_Folder_Name(QWidget* parent, const QString& caption, const QString& folder) {
    if (Folder_Hook())
        return Folder_Hook()(TChoose_Folder_Call{caption, folder});
    return QFileDialog::getExistingDirectory(parent, caption, folder);
}
