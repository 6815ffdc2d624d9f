/*
 * Fetches the converter's banks, sets them against the open project and reports the outcome in one
 * message box. Each stage ends the function on failure, so the comparison runs only on banks that
 * were read.
 */
#include "UCompare_With_Converter.h"

#include "UBank_Differences.h"
#include "ULanguage.h"
#include "UMessage.h"
#include "UState.h"
#include "UText.h"

void Compare_With_Converter(QWidget& dialog, QLabel* note, const TStart_Program& start,
                            const std::string& program,
                            const TConverter_Banks::TRead_Command& command) {
    TConverter_Banks banks;
    if (!banks.Read(dialog, note, start, program, command)) {
        // An empty converter was read well: nothing went wrong to look for.
        if (banks.No_Configuration())
            Show_Info(&dialog, banks.Failure());
        else
            Show_Error(&dialog, banks.Failure());
        return;
    }
    std::vector<std::string> differences;
    // The status is checked before the list: after a failed comparison an empty list would
    // otherwise be reported as a match.
    const kolvex::Status s = Compare_Project_With_Banks(
        Kolvex.Dir_Project, banks.Folder(), differences, &Text_Table, Text_Compare_Words);
    if (!s) {
        Show_Error(&dialog, Txt(879) + QStringLiteral("\n") + QString::fromStdString(s.reason));
        return;
    }
    if (differences.empty()) {
        Show_Info(&dialog, Txt(880));
        return;
    }
    // A message box holds a screenful; the rest is summed up.
    constexpr std::size_t Shown = 30;
    QString text = Txt(881) + QStringLiteral("\n");
    // With 35 differences, entries 0 to 29 are listed and text 882 is given the remaining 5.
    for (std::size_t i = 0; i < differences.size() && i < Shown; ++i)
        text += QStringLiteral("\n") + QString::fromStdString(differences[i]);
    if (differences.size() > Shown)
        text += QStringLiteral("\n") + Txt(882).arg(differences.size() - Shown);
    Show_Info(&dialog, text);
}
