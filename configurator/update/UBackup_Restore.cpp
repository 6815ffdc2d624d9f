/*
 * Supplies the backup tick box and restore button, and the talk with the user that ends in a
 * folder to restore. The user picks a backup, the converter's present banks are read, and the two
 * contents are compared and shown before the final question. Nothing is written here: the caller
 * gets the folder and starts the updater itself.
 */
#include "UBackup_Restore.h"

#include "CmdLine.h"
#include "UBank_Decode.h"
#include "UBank_Differences.h"
#include "UMessage.h"
#include "UState.h"
#include "UText.h"
#include "UpdateBackup.h"

#include <QCheckBox>
#include <QInputDialog>
#include <QPushButton>

TChoose_Item Choose_Item = [](QWidget& parent, const QString& label, const QStringList& items) {
    bool ok = false;
    const QString chosen =
        QInputDialog::getItem(&parent, parent.windowTitle(), label, items, 0, false, &ok);
    return ok ? int(items.indexOf(chosen)) : -1;
};

// Qt deletes both widgets with their parent, so this struct needs no destructor.
TBackup_Controls::TBackup_Controls(QWidget* parent)
    : Box(new QCheckBox(parent)), Restore(new QPushButton(parent)) {
    Box->setChecked(true);
}

void TBackup_Controls::Set_Lang() {
    Box->setText(Txt(888));
    Box->setToolTip(Txt(889));
    Restore->setText(Txt(890));
    Restore->setToolTip(Txt(891));
}

std::string TBackup_Controls::Flag() const {
    return kolvex::Backup_Flag(Box->isChecked());
}

namespace {

// The question before a backup goes into a converter that holds nothing.
constexpr int Text_Restore_Into_Empty = 974;

// "2026-12-17_164305" as "2026-12-17 16:43:05"; other names as they are.
QString Backup_Label(const std::string& folder) {
    // Cuts at both kinds of separator, leaving the last part of the path.
    QString name = QString::fromStdString(folder).section(QLatin1Char('/'), -1).section('\\', -1);
    // 17 characters is the full stamp: 16, 43 and 05 are taken from positions 11, 13 and 15. A
    // longer name keeps its tail after the seconds.
    if (name.size() >= 17 && name[10] == QLatin1Char('_'))
        return name.left(10) + QLatin1Char(' ') + name.mid(11, 2) + QLatin1Char(':') +
               name.mid(13, 2) + QLatin1Char(':') + name.mid(15);
    return name;
}

} // namespace

// An empty result covers every way of stopping: no backups, a cancelled choice, a failed read or
// load, no differences, or a refused question. The user has been told the reason wherever it was
// not their own choice.
std::string Choose_Backup_To_Restore(QWidget& dialog, QLabel* note, const TStart_Program& start,
                                     const std::string& program,
                                     const TConverter_Banks::TRead_Command& read) {
    const std::vector<std::string> backups = bootlink::Restorable_Backups(Kolvex.Dir_Project);
    if (backups.empty()) {
        Show_Info(&dialog, Txt(893));
        return {};
    }
    // Labels keep the order of `backups`, because the chosen label's index picks the folder.
    QStringList labels;
    for (const std::string& b : backups)
        labels << Backup_Label(b);
    const int chosen = Choose_Item(dialog, Txt(892), labels);
    if (chosen < 0)
        return {};
    // Only negative values are filtered out above, so a replacement for Choose_Item must return an
    // index within the list.
    const std::string folder = backups[std::size_t(chosen)];

    // What the converter holds now, against what the backup would put back.
    TConverter_Banks banks;
    if (!banks.Read(dialog, note, start, program, read)) {
        // Nothing is lost on a converter that holds no configuration yet.
        if (banks.No_Configuration())
            return Ask_Yes(&dialog, banks.Failure() + QStringLiteral("\n\n") +
                                        Txt(Text_Restore_Into_Empty).arg(labels[chosen]))
                       ? folder
                       : std::string();
        Show_Error(&dialog, banks.Failure());
        return {};
    }
    TBank_Content kept, now;
    // The second load runs only if the first succeeded, so `s` keeps the reason of whichever
    // failed first.
    kolvex::Status s = Load_Banks(folder, kept);
    if (s)
        s = Load_Banks(banks.Folder(), now);
    if (!s) {
        Show_Error(&dialog, Txt(897) + QStringLiteral("\n") + QString::fromStdString(s.reason));
        return {};
    }
    const std::vector<std::string> differences = Describe_Differences(kept, now);
    if (differences.empty()) {
        Show_Info(&dialog, Txt(894));
        return {};
    }
    // Keeps the message box to a bounded length: of 42 differences, 30 are listed and text 898
    // receives the remaining 12.
    constexpr std::size_t Shown = 30;
    QString text = Txt(895).arg(labels[chosen]) + QStringLiteral("\n");
    for (std::size_t i = 0; i < differences.size() && i < Shown; ++i)
        text += QStringLiteral("\n") + QString::fromStdString(differences[i]);
    if (differences.size() > Shown)
        text += QStringLiteral("\n") + Txt(898).arg(differences.size() - Shown);
    text += QStringLiteral("\n\n") + Txt(896);
    return Ask_Yes(&dialog, text) ? folder : std::string();
}
