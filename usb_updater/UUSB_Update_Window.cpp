// TFUpdate, the USB updater's window.
#include "UUSB_Update_Window.h"

#include "Platform.h"
#include "UBatch.h"
#include "UFixed_Colours.h"
#include "UMessage.h"
#include "progress.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QFont>
#include <QScreen>

#include <thread>

using namespace bootlink;

namespace {

// Taller than the described 162 by the message line under the progress bar.
constexpr int Auto_Width = 402, Auto_Height = TStatus_Panel::Panel_Height + 9;
// Slightly larger than Panel_Button, which Build_Manual_Panel sets to 441 x 225.
constexpr int Manual_Width = 442, Manual_Height = 237;
const char* const Title = "SW93817 USB Update";
const char* const Version_Text = "Ver. 1.101";

// The manual actions' fixed pauses, like the sequence's, keep the window still.
void Sleep_Ms(milliseconds ms) {
    std::this_thread::sleep_for(ms);
}

} // namespace

// Both panels are built whatever the arguments say; FormCreate parses them later and picks the
// panel to show, so it has to run before the window is of use.
TFUpdate::TFUpdate(std::vector<std::string> args, QWidget* parent)
    : QWidget(parent), args_(std::move(args)) {
    setWindowTitle(QString::fromLatin1(Title));
    TUpdate_Run::Fix_Frame(*this);
    QFont f(QStringLiteral("Verdana"), 8);
    setFont(f);
    Build_Auto_Panel();
    Build_Manual_Panel();
    progress_ = new TFprogress(this);
    T_Avvio_Auto = TUpdate_Run::Start_Timer(this, [this] { T_Avvio_AutoTimer(); });
}

TFUpdate::~TFUpdate() = default;

void TFUpdate::Build_Auto_Panel() {
    Panel_Auto = new QWidget(this);
    Panel_Auto->setObjectName(QStringLiteral("Panel_Auto"));
    Panel_Auto->setGeometry(0, 0, 401, TStatus_Panel::Panel_Height);
    Status = new TStatus_Panel(Panel_Auto, QString::fromLatin1(Version_Text));
    Status->setGeometry(0, 0, 401, TStatus_Panel::Panel_Height);
}

// Panel_Button must exist before the first call, as it becomes the parent. The explicit hide()
// matters: Qt shows a child along with its parent unless the child was hidden explicitly, so the
// buttons stay hidden when FormCreate shows the panel.
QPushButton* TFUpdate::Manual_Button(const char* name, const char* caption, int x, int y) {
    auto* b = new QPushButton(QString::fromLatin1(caption), Panel_Button);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(x, y, 140, 25);
    b->hide();
    return b;
}

void TFUpdate::Build_Manual_Panel() {
    Panel_Button = new QWidget(this);
    Panel_Button->setObjectName(QStringLiteral("Panel_Button"));
    Panel_Button->setGeometry(0, 0, 441, 225);
    // A plain child QWidget does not paint its own background; without this the panel's colour
    // would not appear.
    Panel_Button->setAutoFillBackground(true);
    Set_Window_Colours(Panel_Button, QColor(255, 255, 0));

    CB_ComPort = new QComboBox(Panel_Button);
    for (int i = 1; i <= 10; ++i)
        CB_ComPort->addItem(QStringLiteral("Com%1").arg(i));
    CB_ComPort->setGeometry(8, 8, 140, 22);
    CB_ComPort->hide();
    Button2 = Manual_Button("Button2", "Init", 8, 36);
    Button12 = Manual_Button("Button12", "Read Protection", 8, 64);
    Button5 = Manual_Button("Button5", "Read program memory", 152, 8);
    Button6 = Manual_Button("Button6", "Write program memory", 152, 36);
    Button3 = Manual_Button("Button3", "Read ext mem PG", 152, 64);
    Button7 = Manual_Button("Button7", "Write ext mem PG", 152, 92);
    Button8 = Manual_Button("Button8", "Read ext mem Var", 152, 120);
    Button10 = Manual_Button("Button10", "Write ext mem Var", 152, 148);
    Button9 = Manual_Button("Button9", "Read ext mem Page", 296, 8);
    Button11 = Manual_Button("Button11", "Write ext mem Page", 296, 36);
    // These two have no click handler below, so they are disabled as well as hidden.
    Button9->setEnabled(false);
    Button11->setEnabled(false);
    Button1 = Manual_Button("Button1", "Del ext memory", 296, 64);
    Button13 = Manual_Button("Button13", "Jump App", 296, 92);
    BitBtn1 = Manual_Button("BitBtn1", "Reset", 296, 120);
    Label1 = new QLabel(Panel_Button);
    Label1->setGeometry(8, 96, 140, 16);
    Label1->hide();
    Label9 = new QLabel(Panel_Button);
    Label9->setGeometry(8, 120, 140, 16);
    Label9->hide();

    connect(Button2, &QPushButton::clicked, this, &TFUpdate::Button2Click);
    connect(Button12, &QPushButton::clicked, this, &TFUpdate::Button12Click);
    connect(Button13, &QPushButton::clicked, this, &TFUpdate::Button13Click);
    connect(BitBtn1, &QPushButton::clicked, this, &TFUpdate::BitBtn1Click);
    connect(Button1, &QPushButton::clicked, this, &TFUpdate::Button1Click);
    // The six transfer buttons differ only in the bound direction, area and region. The region
    // stays empty for program memory, where Manual_Transfer_File does not look at it.
    connect(Button5, &QPushButton::clicked, this,
            [this] { Manual_Transfer(false, TArea::Program, {}); });
    connect(Button6, &QPushButton::clicked, this,
            [this] { Manual_Transfer(true, TArea::Program, {}); });
    connect(Button3, &QPushButton::clicked, this,
            [this] { Manual_Transfer(false, TArea::External, QStringLiteral("PG")); });
    connect(Button7, &QPushButton::clicked, this,
            [this] { Manual_Transfer(true, TArea::External, QStringLiteral("PG")); });
    connect(Button8, &QPushButton::clicked, this,
            [this] { Manual_Transfer(false, TArea::External, QStringLiteral("Var")); });
    connect(Button10, &QPushButton::clicked, this,
            [this] { Manual_Transfer(true, TArea::External, QStringLiteral("Var")); });
}

// Three ways out: no arguments gives the manual panel, arguments that ask for neither fw nor pw
// give an error box and false, anything else prepares the automatic run. The run itself starts
// from the timer, so this method returns before any port is touched.
bool TFUpdate::FormCreate() {
    start_folder_ = QString::fromStdString(platform::Program_Folder());
    parsed_ = Parse_Usb_Arguments(args_);
    if (!parsed_.any) {
        Panel_Auto->hide();
        Panel_Button->show();
        setFixedSize(Manual_Width, Manual_Height);
        Centre();
        return true;
    }
    if (!parsed_.request.fw && !parsed_.request.pw) {
        Show_Error(this, QStringLiteral("Error!!! No update must do into device."));
        return false;
    }
    Panel_Button->hide();
    Panel_Auto->show();
    setFixedSize(Auto_Width, Auto_Height);
    Centre();
    Status->Show_Progress(0);
    // The box is not editable, so a port that is not among Com1 to Com10 leaves the selection as
    // it was. The automatic run does not depend on it: it takes parsed_.port.
    CB_ComPort->setCurrentText(QString::fromStdString(parsed_.port));
    T_Avvio_Auto->start();
    return true;
}

// Call after setFixedSize, since rect() supplies the size to centre. On an available area of 1920
// x 1040 at the origin, the manual window goes to 959 - 220 = 739 across and 519 - 118 = 401 down.
void TFUpdate::Centre() {
    if (const QScreen* s = screen())
        move(s->availableGeometry().center() - rect().center());
}

void TFUpdate::T_Avvio_AutoTimer() {
    // Stopped before anything else: another tick would replace Link and begin a second sequence.
    T_Avvio_Auto->stop();
    Link = std::make_unique<Tarm_SER>(parsed_.port, Link_Timing);
    TUpdate_Params params = TUpdate_Params::Usb(Edition_Protection_Word());
    params.timing = Sequence_Timing;
    params.program = Program_Name;
    params.port = parsed_.port;
    // The backup choice is copied only now, so Set_Backup counts up to the moment the timer fires,
    // even after FormCreate.
    parsed_.request.backup = backup_;
    Outcome = run_.Run_Automatic(*Link, *Status, params, parsed_.request);
    Sequence_Done = true;
    // Comes after Outcome and Sequence_Done are stored, so both are in place if the window closes
    // here.
    run_.Close_If_Asked(*this, Link.get());
}

// Link can still be null here: in manual mode it is not made until Init is clicked, in automatic
// mode not until the timer fires.
void TFUpdate::closeEvent(QCloseEvent* event) {
    // No manual action here waits for the link on this thread.
    run_.Close_Event(*this, *event, Link.get(), false);
}

// ---- Manual panel ----------------------------------------------------------------

void TFUpdate::Button2Click() {
    // While a Link exists, another click does not look at the port box again; it only repeats the
    // pause and refreshes the label. A different choice in the box therefore has no effect on the
    // existing link.
    if (!Link) {
        Link = std::make_unique<Tarm_SER>(CB_ComPort->currentText().toStdString(), Link_Timing);
        if (!TUpdate_Run::Open_Manual(*this, Link, *Label1, QStringLiteral("Error in init")))
            return;
    }
    // The worker thread sets Connected once its open has finished, so the flag is read only after
    // this pause. The window does not react meanwhile.
    Sleep_Ms(Link_Timing.open_settle);
    Label1->setText(Link->Connected.load() == 1 ? QStringLiteral("Initialized")
                                                : QStringLiteral("Error in init"));
}

void TFUpdate::Button12Click() {
    // Cleared first, so that a missing link or a refused start shows NO instead of an earlier
    // result.
    protection_ok_ = false;
    if (Link && Link->Read_Protection().ok()) {
        // Read_Protection only starts the read. Until the worker has finished, Protection_Word
        // holds 0xFFFFFFFF, so reading it too early gives all ones and not the word of an earlier
        // read.
        Sleep_Ms(Sequence_Timing.protection_wait);
        const std::uint32_t w = Link->Protection_Word.load();
        protection_ok_ = w == Edition_Protection_Word() || w == 0;
    }
    Label9->setText(protection_ok_ ? QStringLiteral("OK") : QStringLiteral("NO"));
}

void TFUpdate::Button13Click() {
    if (!Link)
        return;
    Link->Start_Jump();
    Link->Close_Port();
}

void TFUpdate::BitBtn1Click() {
    if (Protection_Guard())
        Link->Reset_Link();
}

void TFUpdate::Button1Click() {
    if (Protection_Guard())
        Link->Erase_External();
}

// Reads the protection word anew for each guarded action, which costs the protection pause every
// time. A true result also promises that Link is set, and the callers dereference it on that
// strength.
bool TFUpdate::Protection_Guard() {
    Button12Click();
    if (!protection_ok_ || !Link) {
        Message_Box(this, TMsg_Kind::Warning, QStringLiteral("Protection"));
        return false;
    }
    return true;
}

void TFUpdate::Manual_Transfer(bool write, TArea area, const QString& region) {
    if (!Protection_Guard())
        return;
    // The file is asked for only after the guard has passed. A cancelled dialog returns an empty
    // name, and nothing is started.
    const QString file = write ? QFileDialog::getOpenFileName(this, QString(), start_folder_)
                               : QFileDialog::getSaveFileName(this, QString(), start_folder_);
    if (file.isEmpty())
        return;
    Manual_Transfer_File(write, area, region, file.toStdString());
}

// Does not call Protection_Guard itself and uses Link untested, so a caller that comes here
// directly must have set up the link first.
void TFUpdate::Manual_Transfer_File(bool write, TArea area, const QString& region,
                                    const std::string& path) {
    // The same check as before an automatic update: nothing too large (or an
    // empty firmware image) is sent into the converter's memory.
    if (write) {
        // Both ends of the region belong to it, hence the + 1: 0x1000 to 0x1FFF, for example,
        // would allow 0x1000 bytes. The difference is widened to 64 bits before the addition, so
        // that a full 32-bit range could not wrap to 0.
        const kolvex::Status s =
            area == TArea::Program
                ? Check_File_For_Region(path, TRegion_Kind::Firmware)
                : Check_File_For_Limit(path,
                                       std::uint64_t(PG_Last - PG_Start) + 1, // "Var" as large
                                       false);
        if (!s) {
            Show_Error(this, QString::fromStdString(s.reason));
            return;
        }
    }
    TStart_Result r;
    if (area == TArea::Program)
        r = write ? Link->Write_File(TRegion_Kind::Firmware, path)
                  : Link->Read_To_File(TRegion_Kind::Firmware, 0, path);
    else
        r = write ? Link->Write_External(region.toStdString(), path)
                  : Link->Read_External(region.toStdString(), 0, path);
    Show_Transfer(r);
}

// A refused start leaves nothing to follow, so its reason is shown instead. A started transfer
// goes on in the worker thread while progress_ follows the link.
void TFUpdate::Show_Transfer(const TStart_Result& r) {
    if (r.ok())
        progress_->Follow(Link.get());
    else
        Show_Error(this, QString::fromStdString(r.reason));
}
