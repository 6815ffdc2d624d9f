#pragma once
// What both update dialogs offer around the backup an update makes before it
// writes the banks: the tick box that turns it off, and restoring a backup
// (choose it by date, see what it changes back, then write it through the
// same update).
#include "UUpdate_Common.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <string>

class QCheckBox;
class QPushButton;
class QWidget;

// Picks one of `items` (shown newest first); -1 when the user cancels. Tests
// put their own here.
using TChoose_Item =
    std::function<int(QWidget& parent, const QString& label, const QStringList& items)>;
extern TChoose_Item Choose_Item;

struct TBackup_Controls {
    QCheckBox* Box = nullptr;       // on by default: keep the converter's banks first
    QPushButton* Restore = nullptr; // "Restore a backup..."

    explicit TBackup_Controls(QWidget* parent);
    void Set_Lang();
    // What goes before the port of an update's command line.
    std::string Flag() const;
};

// The folder of the backup to write, or empty when the user goes no further:
// lists the open project's backups, reads the converter through `read` (as
// Compare does), shows what the chosen one changes back and asks.
std::string Choose_Backup_To_Restore(QWidget& dialog, QLabel* note, const TStart_Program& start,
                                     const std::string& program,
                                     const TConverter_Banks::TRead_Command& read);
