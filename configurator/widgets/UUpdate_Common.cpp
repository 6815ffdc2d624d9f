#include "UUpdate_Common.h"

#include "AtomicFile.h"
#include "BankLayout.h"
#include "Desktop.h"
#include "Platform.h"
#include "UComon.h"
#include "UFile_Conflict.h"
#include "UMessage.h"
#include "UPort_List.h"
#include "URun_Program.h"
#include "UState.h"
#include "UText.h"
#include "UUpdate_Memory.h"
#include "UWait_State.h"
#include "Utf8Path.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>

TDescribe_Ports Describe_Ports = platform::Describe_Serial_Ports;

void Update_Port_List(QComboBox* box, bool keep_choice) {
    const QString chosen = keep_choice ? Chosen_Port(box) : QString();
    std::vector<std::string> ports;
    for (const QString& port : List_COM_Ports())
        ports.push_back(port.toStdString());
    Fill_Port_List(box, ports,
                   Describe_Ports ? Describe_Ports(ports) : std::vector<kolvex::TPort_Details>(),
                   chosen);
}

void Select_Remembered_Choice(QComboBox* ports, QComboBox* rates) {
    const TUpdate_Memory m = Read_Update_Memory(Kolvex.Dir_Project);
    if (!m.Port.empty()) {
        const int i = ports->findData(QString::fromStdString(m.Port));
        if (i >= 0)
            ports->setCurrentIndex(i);
    }
    if (rates && m.Can_Rate >= 0) {
        const int i = rates->findData(m.Can_Rate);
        if (i >= 0)
            rates->setCurrentIndex(i);
    }
}

void Remember_Choice(const QComboBox* ports, const QComboBox* rates) {
    const QString port = Chosen_Port(ports);
    if (port.isEmpty())
        return;
    Remember_Update_Choice(Kolvex.Dir_Project, port.toStdString(),
                           rates && rates->currentIndex() >= 0 ? rates->currentData().toInt() : -1);
}

namespace {

TWritten_Banks& Written_Banks() {
    static TWritten_Banks banks;
    return banks;
}

} // namespace

void Remember_Written_Banks(TWritten_Banks banks) {
    Written_Banks() = std::move(banks);
}

bool Confirm_Written_Banks(QWidget& dialog) {
    if (Written_Banks().empty()) // the dialog was opened without banks written
        return true;
    // Gone while the dialog was open: there is nothing of the project to send.
    if (kolvex::Folder_Gone(kolvex::Path_From_Utf8(Kolvex.Dir_Project))) {
        Show_Error(&dialog, Txt(Text_Project_Folder_Gone) + QLatin1Char('\n') +
                                QString::fromStdString(Kolvex.Dir_Project));
        return false;
    }
    std::vector<kolvex::TStamped_File> written;
    for (const auto& [path, bytes] : Written_Banks())
        written.push_back({kolvex::Path_From_Utf8(path), kolvex::Stamp_Of_Bytes(bytes)});
    if (kolvex::Changed_Files(written).empty())
        return true;
    switch (Ask_Before_Write(&dialog, written, Text_Banks_Changed_Question)) {
    case TWrite_Answer::Keep_Other:
        return true;
    case TWrite_Answer::Back:
        return false;
    case TWrite_Answer::Write:
        break;
    }
    std::vector<kolvex::TFile_Content> files;
    for (const auto& [path, bytes] : Written_Banks())
        files.push_back({kolvex::Path_From_Utf8(path), bytes});
    const kolvex::Status s = kolvex::Write_Files_Together(files);
    if (!s)
        Show_Error(&dialog, QString::fromStdString(s.reason));
    return bool(s);
}

std::string Updater_Path(const std::string& base_name) {
    return Path_Join(Kolvex.Dir_Program, platform::Program_File_Name(base_name));
}

namespace {

// A read of a converter's banks under way (TConverter_Banks::Read): the
// updater's output goes to `output`, its search line shows in `note`, and
// `stop` shows during the wait and asks the updater to end.
struct TRead_Watch {
    QLabel* note = nullptr;
    QPushButton* stop = nullptr;
    std::string output;
    bool stop_asked = false;
    std::string shown;
};
TRead_Watch* read_watch = nullptr;

void Follow_Read(TRead_Watch& w, const QString& waiting) {
    if (w.stop && w.stop->isHidden() && !w.stop_asked)
        w.stop->show(); // after the wait has held the other controls
    std::string out;
    kolvex::Read_File(kolvex::Path_From_Utf8(w.output), out, 1u << 20);
    const std::string line = Search_Line(out);
    if (line == w.shown || !w.note)
        return;
    w.shown = line;
    w.note->setText(line.empty() ? waiting : QString::fromStdString(line));
    if (!w.note->wordWrap())
        w.note->adjustSize();
}

} // namespace

int Main_Start_Program(const std::string& program, const std::string& parameters, bool tipo) {
    TWait_State wait; // clicks made meanwhile are dropped, not replayed afterwards
    if (!read_watch)
        return Run_And_Wait(program, parameters, tipo, Program_Wait_Ms,
                            [] { TWait_State::Process_Events(); });
    TRead_Watch& w = *read_watch;
    const QString waiting = w.note ? w.note->text() : QString();
    return Run_And_Watch(
        program, parameters, tipo, Program_Wait_Ms,
        [&] {
            TWait_State::Process_Events();
            Follow_Read(w, waiting);
        },
        w.output, [&] { return w.stop_asked; });
}

int Run_Updater(QWidget& dialog, QLabel* note, const TStart_Program& start,
                const std::string& program, const std::string& parameters, int waiting) {
    // One program at a time: a start asked for while the configurator waits
    // (for this or any program) is refused.
    if (!start || TWait_State::Waiting())
        return Program_Not_Started;
    TWait_State wait(note, Txt(waiting), &dialog);
    dialog.repaint();
    return start(program, parameters, false);
}

namespace {

QString Exit_Code_Meaning(int code, const std::string& program) {
    const int text = Read_Banks_Failure_Text(code);
    if (code == Program_Not_Started)
        return Txt(text) + QStringLiteral("\n") + QString::fromStdString(program);
    return text == Text_Other_Exit_Code ? Txt(text).arg(code) : Txt(text);
}

// The bank files' folder inside the temporary one.
const QString Banks_Folder = QStringLiteral("banks");

} // namespace

std::string TConverter_Banks::Folder() const {
    return QDir::toNativeSeparators(dir_.filePath(Banks_Folder)).toStdString();
}

bool TConverter_Banks::Read(QWidget& dialog, QLabel* note, const TStart_Program& start,
                            const std::string& program, const TRead_Command& command) {
    failure_ = Txt(948);
    no_configuration_ = false;
    if (!dir_.isValid() || !QDir(dir_.path()).mkpath(Banks_Folder))
        return false;
    // A read may search the bit rate for a minute and more: the note says
    // which rate it tries, and Stop ends the updater on its own clean path.
    TRead_Watch watch;
    watch.note = note;
    watch.output =
        QDir::toNativeSeparators(dir_.filePath(QStringLiteral("read.txt"))).toStdString();
    QWidget* bar = note && note->parentWidget() ? note->parentWidget() : &dialog;
    QPushButton stop(Txt(Text_Stop_Read), bar);
    stop.setObjectName(QStringLiteral("Btn_Stop_Read"));
    stop.resize(stop.sizeHint());
    stop.move(bar->width() - stop.width() - 8, bar->height() - stop.height() - 6);
    stop.hide();
    QObject::connect(&stop, &QPushButton::clicked, [&] {
        watch.stop_asked = true;
        stop.setEnabled(false);
    });
    const TWait_State::TLet_Through through(&stop);
    watch.stop = &stop;
    read_watch = &watch;
    const int code =
        Run_Updater(dialog, note, start, program, command(Folder()), Text_Waiting_Read);
    read_watch = nullptr;
    const QString line = QStringLiteral("\n");
    if (Read_Banks_Outcome(code, Folder()) == TBanks_Read::No_Configuration) {
        no_configuration_ = true;
        failure_ = Txt(Text_No_Configuration);
        return false;
    }
    if (code != kolvex::updater::exit_code::Ok) {
        failure_ += line + Exit_Code_Meaning(code, program);
        return false;
    }
    // The updater writes all three or none; a program that says it did and
    // left none is not believed.
    const QDir banks(dir_.filePath(Banks_Folder));
    for (const char* name : Bank_Names)
        if (!QFileInfo(banks.filePath(QString::fromLatin1(name))).isFile()) {
            failure_ += line + Txt(951);
            return false;
        }
    failure_.clear();
    return true;
}
