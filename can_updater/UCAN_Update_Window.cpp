// TFMain, the CAN updater's window.
#include "UCAN_Update_Window.h"

#include "Desktop.h"
#include "IntText.h"
#include "Platform.h"
#include "ProjectBlock.h"
#include "UFixed_Colours.h"
#include "UMessage.h"
#include "UPending_Input.h"
#include "UPort_List.h"
#include "UpdateSequence.h"
#include "Utf8Path.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>
#include <QThread>
#include <QTimer>

#include <chrono>
#include <filesystem>
#include <thread>

using bootlink::TRegion_Kind;
using bootlink::TStart_Result;
namespace can = kolvex::can;

namespace {

// The width is the 362 of a group plus a margin of 8 on each side. The plain height ends 8 below
// the FIRMWARE group (412 + 172 + 8 = 592), which is also where the PROTECTION group begins; with
// that group, 592 + 80 + 9 = 681. Moving a group in Build_Manual means changing these too.
constexpr int Manual_Width = 378;
constexpr int Manual_Height = 592;            // PROTECTION group hidden
constexpr int Manual_Height_Protection = 681; // edition that shows it
constexpr int Auto_Width = 402;
// Taller than the described 162 by the message line under the progress bar.
constexpr int Auto_Height = TStatus_Panel::Panel_Height + 9;

const QColor Background(248, 247, 237);

const char* const Not_Connected = "Error! Connect ComPort and Search the device before";
const char* const Protection_Wrong = "Error! Protection isn't correct";

// The link and sequence code hands over UTF-8 in std::string; fromStdString decodes it as such.
QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

// Btn_Read_ProjectClick selects rows in these boxes by the item numbers of Decode_Project_Block,
// so the rows must stay in the order of Can_Rates, with nothing put before or between them.
QStringList Rate_Items() {
    QStringList items;
    for (std::uint32_t rate : can::Can_Rates)
        items << QString::number(rate);
    return items;
}

// The firmware step's FIRMWARE line as the manual window words it. A refused
// read-back start shows "Error" without a "Read in Progress..." before it: the
// read-back begins with the bar set to 0 after the write's last tick has
// shown every byte done.
class TManual_Firmware_Sink : public bootlink::TUpdate_Sink {
  public:
    // Keeps references only, so the label and the bar must outlive the sink.
    TManual_Firmware_Sink(QLabel& label, QProgressBar& bar) : label_(label), bar_(bar) {}

    // Only the firmware status counts here; the other two columns belong to the automatic panel. A
    // status without a case leaves the last text standing.
    void Show_Status(int, int firmware, int) override {
        namespace status = bootlink::status;
        switch (firmware) {
        case status::Writing:
            label_.setText(QStringLiteral("Write Firmware"));
            break;
        case status::Reading:
            // Remembered because the error status is the same for both halves of the step: from
            // here on an error is worded as one of reading.
            reading_ = true;
            label_.setText(QStringLiteral("Read Firmware"));
            break;
        case status::Ok:
            label_.setText(QStringLiteral("Update Done"));
            break;
        case status::Error_After_Read:
            label_.setText(QStringLiteral("Error after read"));
            break;
        case status::Error:
        case status::File_Not_Found:
            label_.setText(reading_ ? QStringLiteral("Error in Read Firmware")
                                    : QStringLiteral("Error in Write Firmware"));
            break;
        default:
            break;
        }
    }
    // Catches a read-back that fails before its Reading status. Example: after Show_Transfer(1000,
    // 1000) has set written_, a percent of 0 sets reading_, and an Error then reads "Error in Read
    // Firmware". If the write breaks off at 400 of 1000, written_ stays false and the same Error
    // reads "Error in Write Firmware". The order of the two calls therefore matters.
    void Show_Progress(int percent) override {
        reading_ = reading_ || (written_ && percent == 0);
        bar_.setValue(percent);
    }
    void Show_Transfer(std::uint64_t done, std::uint64_t total) override {
        // Without the test on total, a tick of 0 of 0 would pass for a finished write. Once set,
        // the mark stays for the life of the sink, so each firmware write needs a new one.
        written_ = written_ || (total > 0 && done == total);
    }
    void Show_Error(const std::string&) override {}
    // Handles waiting events for at most about 10 ms, then gives control back to the running step.
    // Button handlers can run inside this call, which is why the step runs under a TBusy.
    void Process_Messages() override { QApplication::processEvents(QEventLoop::AllEvents, 10); }

  private:
    QLabel& label_;
    QProgressBar& bar_;
    bool written_ = false; // the write's last tick showed every byte done
    bool reading_ = false;
};

} // namespace

// Builds both layouts and the timers but starts nothing; FormCreate decides the mode. Edition has
// to be set before Build_Manual, which takes the prefilled protection word and the visibility of
// the PROTECTION group from it.
TFMain::TFMain(std::vector<std::string> args, QWidget* parent)
    : QWidget(parent), Edition(can::Build_Edition()),
      Describe_Ports(platform::Describe_Serial_Ports), Program_Folder(platform::Program_Folder()),
      args_(std::move(args)) {
    setObjectName(QStringLiteral("FMain"));
    setWindowFlags(Qt::Dialog);
    TUpdate_Run::Fix_Frame(*this);
    QFont font(QStringLiteral("Verdana"), 8);
    font.setStyleHint(QFont::SansSerif);
    setFont(font);
    Set_Window_Colours(this, Background);
    setAutoFillBackground(true);

    Build_Manual();
    Build_Auto();
    T_Avvio_Auto = TUpdate_Run::Start_Timer(this, [this] { T_Avvio_AutoTimer(); });
    T_Auto = new QTimer(this);
    T_Auto->setInterval(bootlink::Can_Progress_Tick);
    connect(T_Auto, &QTimer::timeout, this, &TFMain::T_AutoTimer);
    // Polls the link's atomic Rate_Tried instead of being called by the worker, so the labels are
    // touched on the window's thread alone.
    T_Search = new QTimer(this);
    T_Search->setInterval(100);
    connect(T_Search, &QTimer::timeout, this, &TFMain::T_SearchTimer);
    Sequence_Timing.protection_wait = bootlink::Can_Protection_Wait;
    Sequence_Timing.progress_tick = bootlink::Can_Progress_Tick;
    setFixedSize(Manual_Width, Edition.protection_group ? Manual_Height_Protection : Manual_Height);
}

TFMain::~TFMain() = default;

// ---- Layout ---------------------------------------------------------------------

QPushButton* TFMain::Button(QWidget* parent, const char* name, const QString& caption,
                            const QRect& geometry, void (TFMain::*handler)()) {
    // The parent owns the button and deletes it, so the stored pointers are never deleted by hand.
    // The object name lets code find the control by name.
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(geometry);
    connect(b, &QPushButton::clicked, this, handler);
    return b;
}

QLabel* TFMain::Label(QWidget* parent, const QString& text, int x, int y, int width) {
    auto* l = new QLabel(text, parent);
    l->move(x, y);
    // A label whose text changes later gets a fixed width, since its first text may be empty and
    // the label does not grow by itself. With width 0 the label is fitted once to the text it
    // starts with.
    if (width > 0)
        l->resize(width, l->sizeHint().height());
    else
        l->adjustSize();
    return l;
}

void TFMain::Build_Manual() {
    const int w = 362; // group width
    // The 362 of the group less 16 on each side. Two controls in a row share it as 160 + 10 + 160,
    // which gives the x positions 16 and 186.
    const int inner = 330;

    GB_Update = new QGroupBox(QStringLiteral(" UPDATE "), this);
    GB_Update->setGeometry(8, 8, w, 216);
    CB_COMPort_List = new QComboBox(GB_Update);
    CB_COMPort_List->setObjectName(QStringLiteral("CB_COMPort_List"));
    CB_COMPort_List->setGeometry(16, 24, 290, 24);
    Btn_Search_COMPort = Button(GB_Update, "Btn_Search_COMPort", QString(), QRect(314, 24, 32, 24),
                                &TFMain::Btn_Search_COMPortClick);
    Btn_Search_COMPort->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    Btn_Search_COMPort->setToolTip(QStringLiteral("Search COM Port Avaiable"));
    Btn_Connect = Button(GB_Update, "Btn_Connect", QStringLiteral("Connect COMPort"),
                         QRect(16, 56, 160, 26), &TFMain::Btn_ConnectClick);
    Btn_Disconnect = Button(GB_Update, "Btn_Disconnect", QStringLiteral("Disconnect COMPort"),
                            QRect(186, 56, 160, 26), &TFMain::Btn_DisconnectClick);
    LStatusCOMPort = Label(GB_Update, QStringLiteral("Disconnect"), 16, 90, inner);
    LStatusCOMPort->setObjectName(QStringLiteral("LStatusCOMPort"));
    CB_CAN_Search = new QComboBox(GB_Update);
    CB_CAN_Search->setObjectName(QStringLiteral("CB_CAN_Search"));
    // Only the rates the link can set; each item carries the rate index the
    // link takes (5000 and 10000 bit/s are not offered: they would run at 250000).
    CB_CAN_Search->addItem(QStringLiteral("Search Baudrate"), can::Search_Index);
    // The rate index travels as item data, and BtnSearchDeviceClick reads that data, not the row
    // number. Rows may be added or moved as long as each keeps its index.
    for (int i = can::First_Search_Index; i <= can::Last_Search_Index; ++i)
        CB_CAN_Search->addItem(QString::number(can::Rate_Of_Index(i)), i);
    CB_CAN_Search->setGeometry(16, 116, 160, 24);
    BtnSearchDevice = Button(GB_Update, "BtnSearchDevice", QStringLiteral("Search Device"),
                             QRect(186, 115, 160, 26), &TFMain::BtnSearchDeviceClick);
    Label7 = Label(GB_Update, QString(), 16, 148, inner);
    Label7->setObjectName(QStringLiteral("Label7"));
    CreateBin = Button(GB_Update, "CreateBin", QStringLiteral("Go to Application"),
                       QRect(16, 174, inner, 28), &TFMain::CreateBinClick);

    GB_Project = new QGroupBox(QStringLiteral(" PROJECT "), this);
    GB_Project->setGeometry(8, 232, w, 172);
    Label(GB_Project, QStringLiteral("Baudrate CAN 0 "), 16, 28);
    Label(GB_Project, QStringLiteral("Baudrate CAN 1"), 16, 58);
    Label(GB_Project, QStringLiteral("ID Board"), 16, 88);
    // The boxes are editable, so a text that is not in the list can reach
    // Project_Block_From_Texts; the check happens there, not here.
    auto rate_box = [&](const char* name, int y) {
        auto* cb = new QComboBox(GB_Project);
        cb->setObjectName(QString::fromLatin1(name));
        cb->setEditable(true);
        cb->addItems(Rate_Items());
        cb->setCurrentText(QStringLiteral("250000"));
        cb->setGeometry(186, y, 160, 24);
        return cb;
    };
    CB_BR_C0 = rate_box("CB_BR_C0", 24);
    CB_BR_C1 = rate_box("CB_BR_C1", 54);
    E_ID_Board = new QLineEdit(QStringLiteral("0x55"), GB_Project);
    E_ID_Board->setObjectName(QStringLiteral("E_ID_Board"));
    E_ID_Board->setGeometry(186, 84, 160, 24);
    Btn_Write_Project = Button(GB_Project, "Btn_Write_Project", QStringLiteral("Write Project"),
                               QRect(16, 116, 160, 26), &TFMain::Btn_Write_ProjectClick);
    Btn_Read_Project = Button(GB_Project, "Btn_Read_Project", QStringLiteral("Read Project"),
                              QRect(186, 116, 160, 26), &TFMain::Btn_Read_ProjectClick);
    Label9 = Label(GB_Project, QString(), 16, 148, inner);
    Label9->setObjectName(QStringLiteral("Label9"));

    GB_Firmware = new QGroupBox(QStringLiteral(" FIRMWARE "), this);
    GB_Firmware->setGeometry(8, 412, w, 172);
    CB_Read = new QCheckBox(QStringLiteral("Read after write"), GB_Firmware);
    CB_Read->setObjectName(QStringLiteral("CB_Read"));
    CB_Read->setChecked(true);
    CB_Read->setGeometry(16, 26, inner, 22);
    Btn_Write_Firmware = Button(GB_Firmware, "Btn_Write_Firmware", QStringLiteral("Write Firmware"),
                                QRect(16, 56, inner, 28), &TFMain::Btn_Write_FirmwareClick);
    Label11 = Label(GB_Firmware, QString(), 16, 96, inner);
    Label11->setObjectName(QStringLiteral("Label11"));
    GPB = new QProgressBar(GB_Firmware);
    GPB->setObjectName(QStringLiteral("GPB"));
    GPB->setGeometry(16, 126, inner, 18);
    GPB->setRange(0, 100);
    GPB->setValue(0);

    GB_Protection = new QGroupBox(QStringLiteral(" PROTECTION "), this);
    GB_Protection->setGeometry(8, 592, w, 80);
    Btn_Read_Protection =
        Button(GB_Protection, "Btn_Read_Protection", QStringLiteral("Read Protection"),
               QRect(16, 22, 160, 26), &TFMain::Btn_Read_ProtectionClick);
    Label8 = Label(GB_Protection, QString(), 186, 28, 160);
    Label8->setObjectName(QStringLiteral("Label8"));
    Btn_Write_Protection =
        Button(GB_Protection, "Btn_Write_Protection", QStringLiteral("Write Protection"),
               QRect(16, 50, 160, 26), &TFMain::Btn_Write_ProtectionClick);
    // Prefilled with the word that a protection read is compared against in this edition.
    E_Protection = new QLineEdit(QStringLiteral("0x") + Q(can::Hex8(Edition.expected_protection)),
                                 GB_Protection);
    E_Protection->setObjectName(QStringLiteral("E_Protection"));
    E_Protection->setGeometry(186, 51, 160, 24);
    // The group is built in every edition and only hidden. Btn_Read_ProtectionClick writes to
    // Label8 after each successful device search, and TBusy switches the group on and off, so its
    // pointers must be valid even where nobody sees it.
    GB_Protection->setVisible(Edition.protection_group);
}

void TFMain::Build_Auto() {
    // Created after the groups, so it lies on top of them; the filled background keeps them from
    // showing through.
    Panel_Auto =
        new TStatus_Panel(this, QStringLiteral("Ver. 1.000"), QStringLiteral("ProgressBar1"));
    Panel_Auto->setObjectName(QStringLiteral("Panel_Auto"));
    Panel_Auto->setGeometry(0, 0, 401, TStatus_Panel::Panel_Height);
    Panel_Auto->setAutoFillBackground(true);
}

// ---- Start-up -----------------------------------------------------------------------

void TFMain::FormCreate() {
    // Call this before the window is shown: showEvent centres the window by the size it has then,
    // and the automatic mode changes that size here. Set_Backup has to come before the start timer
    // fires, as the flag is read there.
    parsed_ = can::Parse_Can_Arguments(args_);
    if (!parsed_.any) {
        Panel_Auto->hide();
        LStatusCOMPort->setText(QStringLiteral("Disconnect"));
        Btn_Search_COMPortClick();
        return;
    }
    if (parsed_.request.fw || parsed_.request.pw) {
        GB_Project->hide();
        GB_Firmware->hide();
        GB_Update->hide();
        GB_Protection->hide();
        Panel_Auto->show();
        setFixedSize(Auto_Width, Auto_Height);
        Panel_Auto->Show_Progress(0);
        // The sequence starts from the timer, not from here, so that FormCreate can return and the
        // event loop can show the window before the long run begins.
        T_Avvio_Auto->start();
    }
    // Arguments without FW or PW: the designed layout, nothing starts.
}

void TFMain::showEvent(QShowEvent* event) {
    setWindowTitle(Q(Edition.title));
    // Spontaneous show events come from the window system, for example on restoring a minimised
    // window; moving then would undo the place the user chose. Example: on a free area of 1920 x
    // 1040 the centre is (959, 519), so a window of 378 x 592 goes to (770, 223).
    if (!event->spontaneous() && screen()) {
        const QRect area = screen()->availableGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
    QWidget::showEvent(event);
}

// ---- Automatic mode ---------------------------------------------------------------------

void TFMain::T_Avvio_AutoTimer() {
    // Stopped first, because events are handled while the sequence runs: another tick would start
    // a second run and replace the Link the first is using.
    T_Avvio_Auto->stop();
    CB_COMPort_List->setEditText(Q(parsed_.port));
    Link = std::make_unique<can::TUSB_CAN>(parsed_.port, Link_Timing);
    // Bring_Up takes the rate from this field, so it is set before the run starts.
    Link->Rate_Index = parsed_.rate_index;
    bootlink::TUpdate_Params params = bootlink::TUpdate_Params::Can(Edition.expected_protection);
    params.timing = Sequence_Timing;
    params.program = can::Can_Program_Name;
    params.port = parsed_.port;
    parsed_.request.backup = backup_;
    // T_SearchTimer words its line from this index, so it is set before the timer starts.
    search_index_ = parsed_.rate_index;
    T_Search->start();
    Outcome = run_.Run_Automatic(*Link, *Panel_Auto, params, parsed_.request);
    T_Search->stop();
    Sequence_Done = true;
    // The port stays open until the program ends.
    Close_If_Asked();
}

void TFMain::closeEvent(QCloseEvent* event) {
    // The link may be null here, when nothing was ever connected. A non-zero busy_ says that a
    // manual action further up the call stack still needs the window and the link.
    run_.Close_Event(*this, *event, Link.get(), busy_ != 0);
}

void TFMain::Close_If_Asked() {
    run_.Close_If_Asked(*this, Link.get());
}

void TFMain::T_SearchTimer() {
    const int tried = Link ? Link->Rate_Tried.load() : 0;
    // isHidden asks whether the panel itself was hidden, as FormCreate does in manual mode.
    // isVisible would also be false while the whole window is not shown, and would then pick the
    // wrong line.
    QLabel* line = Panel_Auto->isHidden() ? Label7 : Panel_Auto->L_Message;
    if (tried == 0) {
        // No rate tried yet (the port is still being connected) or the
        // request has ended: only after it the automatic line is the
        // sequence's again; before it the timer waits for the first rate.
        if (line == Panel_Auto->L_Message &&
            line->text().startsWith(QStringLiteral("Searching... "))) {
            line->clear();
            T_Search->stop();
        }
        return;
    }
    line->setText(Q(can::Boot_Request_Text(search_index_, tried)));
}

void TFMain::T_AutoTimer() {
    if (!Link) {
        T_Auto->stop();
        return;
    }
    GPB->setValue(bootlink::Transfer_Percent(*Link));
    if (Link->Command == bootlink::cmd::Idle)
        T_Auto->stop();
}

// ---- Manual actions ---------------------------------------------------------------------

// While a manual action waits for the link with the window alive, the other
// actions stay disabled: none of them may start, disconnect or free the link.
class TFMain::TBusy {
  public:
    // `keep`: the one control that stays usable (the search's Stop).
    explicit TBusy(TFMain& w, QWidget* keep = nullptr) : w_(w), keep_(keep) {
        // The count outlives the enabling and disabling: closeEvent reads it to see whether an
        // action is still waiting.
        ++w_.busy_;
        Enable(false);
    }
    ~TBusy() {
        // Clicks the window system still holds from the wait meet the disabled actions.
        Read_Pending_Input();
        Enable(true);
        // Queued instead of called, because the action that owns this TBusy may still use Link
        // after the block ends, as Btn_ConnectClick does. The close then runs from the event loop.
        // With the window as context the call is dropped if the window is destroyed first.
        if (--w_.busy_ == 0 && w_.Stop_Asked()) // asked to close meanwhile
            QTimer::singleShot(0, &w_, &TFMain::Close_If_Asked);
    }

  private:
    void Enable(bool on) {
        for (QWidget* g :
             {static_cast<QWidget*>(w_.GB_Update), static_cast<QWidget*>(w_.GB_Project),
              static_cast<QWidget*>(w_.GB_Firmware), static_cast<QWidget*>(w_.GB_Protection)}) {
            // A Qt child cannot be enabled inside a disabled parent, so the group that holds the
            // kept control stays enabled and its other children are switched one by one. Example:
            // with BtnSearchDevice kept, the PROJECT, FIRMWARE and PROTECTION groups go off whole,
            // while UPDATE stays on with everything in it off but that button.
            if (!keep_ || !g->isAncestorOf(keep_)) {
                g->setEnabled(on);
                continue;
            }
            // Direct children are enough: the inner widgets of a combo box follow their parent's
            // state.
            for (QWidget* c : g->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                if (c != keep_)
                    c->setEnabled(on);
        }
    }
    TFMain& w_;
    QWidget* keep_;
};

// Keeps the window alive while the link waits: repaints, the close question
// and the search's Stop are handled; the actions that could start another
// operation are disabled by TBusy meanwhile.
class TFMain::TPump : public bootlink::TEvent_Pump {
  public:
    explicit TPump(TFMain& w) : w_(w) {}
    void Process_Messages() override { QApplication::processEvents(QEventLoop::AllEvents, 10); }
    bool Stop_Requested() const override { return w_.search_stop_ || w_.Stop_Asked(); }

  private:
    TFMain& w_;
};

bool TFMain::Wait_For(bootlink::milliseconds pause) {
    TPump pump(*this);
    return bootlink::TLink_Engine::Wait_Pumped(pause, pump);
}

// Callers dereference Link without a test of their own once this has returned true. The mark is
// set only after a connection was confirmed, so an existing Link alone is not enough.
bool TFMain::Guard_Connected() {
    if (Connected_Mark && Link)
        return true;
    Show_Error(this, QString::fromLatin1(Not_Connected));
    return false;
}

// Protection_Mark holds the verdict of the last successful protection read on the present
// connection; connecting and disconnecting clear it. The connection is tested first so that the
// user gets the message that fits.
bool TFMain::Guard_Protection() {
    if (!Guard_Connected())
        return false;
    if (Protection_Mark)
        return true;
    Show_Error(this, QString::fromLatin1(Protection_Wrong));
    return false;
}

void TFMain::Btn_Search_COMPortClick() {
    // Taken before the list is refilled, so that the user's choice can be selected again
    // afterwards.
    const QString chosen = Chosen_Port(CB_COMPort_List);
    // The probe runs off this thread; the window repaints meanwhile.
    const auto repaint = [] {
        // Input events are held back, not handled: a click during the probe would otherwise start
        // a second search or a connection while this list is still being made.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    const std::vector<std::string> ports = platform::List_Serial_Ports(repaint);
    // Describe_Ports can be replaced from outside and may be empty; calling an empty std::function
    // throws, so the ports are then listed without details.
    Fill_Port_List(CB_COMPort_List, ports,
                   Describe_Ports ? Describe_Ports(ports) : std::vector<kolvex::TPort_Details>(),
                   chosen);
}

void TFMain::Btn_ConnectClick() {
    // Both marks fall before anything can fail, so a failed attempt never leaves the approval of
    // an earlier converter in force.
    Protection_Mark = false;
    Connected_Mark = false;
    // The assignment below builds the new link while the old one still exists and destroys the old
    // one afterwards. Closing the port first keeps the two from holding the same one.
    if (Link)
        Link->Close_Port();
    Link = std::make_unique<can::TUSB_CAN>(Chosen_Port(CB_COMPort_List).toStdString(), Link_Timing);
    if (!TUpdate_Run::Open_Manual(*this, Link, *LStatusCOMPort, QStringLiteral("Error!!")))
        return;
    {
        TBusy busy(*this);
        Wait_For(Link_Timing.connect_wait);
    }
    // Connected is read only after the wait, which gives the link's worker the time to open the
    // port and report it.
    if (Link->Connected == 1) {
        LStatusCOMPort->setText(QStringLiteral("COM Port Connected"));
        Connected_Mark = true;
    } else {
        LStatusCOMPort->setText(QStringLiteral("Error!!"));
    }
}

void TFMain::Btn_DisconnectClick() {
    if (Link)
        Link->Close_Port();
    // From here on a null Link is the sign for not connected, which the guards and the timer
    // handlers test for.
    Link.reset();
    LStatusCOMPort->setText(QStringLiteral("Disconnect"));
    Connected_Mark = false;
    Protection_Mark = false;
}

// Runs the boot request with the window alive. The click that stops it arrives as a nested call of
// this same handler, from inside Enter_Boot's event handling on the same thread, so searching_ and
// search_stop_ can be plain bools.
void TFMain::BtnSearchDeviceClick() {
    // A click while the search runs is its Stop, never a second search.
    if (searching_) {
        search_stop_ = true;
        return;
    }
    // Without a link there is nothing to search with.
    if (!Link) {
        Show_Error(this, QString::fromLatin1(Not_Connected));
        return;
    }
    Label7->setText(QStringLiteral("Searching..."));
    // Drawn at once, without waiting for the event loop to come round to it.
    Label7->repaint();
    search_index_ = CB_CAN_Search->currentData().toInt();
    can::TBoot_Result result;
    {
        TBusy busy(*this, BtnSearchDevice);
        searching_ = true;
        // Cleared before Enter_Boot, since the pump reports it as a stop and the request would
        // otherwise end at its first poll.
        search_stop_ = false;
        BtnSearchDevice->setText(QStringLiteral("Stop"));
        T_Search->start();
        TPump pump(*this);
        result = Link->Enter_Boot(search_index_, &pump);
        T_Search->stop();
        BtnSearchDevice->setText(QStringLiteral("Search Device"));
        searching_ = false;
    }
    // A stop takes precedence over the result: even if an index was found at the last moment, it
    // is not shown and no protection read follows.
    if (search_stop_ || Stop_Asked()) {
        Label7->setText(QStringLiteral("Search stopped"));
        return;
    }
    // A serial failure is shown with its reason in addition to the line below, because the index
    // is then also without an answer.
    if (!result.port)
        Show_Error(this, Q(result.port.reason));
    if (result.index < 1) {
        Label7->setText(QStringLiteral("Error! Device Not Found"));
        return;
    }
    // The rate the converter answered at, also when it was searched for.
    Label7->setText(QStringLiteral("Device Found (@ ") +
                    QString::number(can::Rate_Of_Index(result.index)) + QStringLiteral(")"));
    // Goes straight on to the protection read, whose verdict sets the mark that the project,
    // firmware and jump actions ask for.
    Btn_Read_ProtectionClick();
}

void TFMain::Btn_Read_ProtectionClick() {
    if (!Guard_Connected())
        return;
    // A refused start, for instance while another command is running, leaves the label and the
    // mark as they were. Nothing may be waited for then, as no pass was begun.
    if (!Link->Read_Protection().ok())
        return;
    {
        // The word counts once the read has ended (bounded by the answer time-out).
        TBusy busy(*this);
        Wait_For(bootlink::Can_Protection_Wait);
        Wait_Small_Pass();
    }
    if (Link->Error_Flag)
        return; // a failed read changes nothing
    // Copied once, so that the word judged and the word shown are the same.
    const std::uint32_t word = Link->Protection_Word;
    if (bootlink::Protection_Accepted(word, Edition.expected_protection)) {
        Label8->setText(QStringLiteral("OK ") + Q(can::Hex8(word)));
        Protection_Mark = true;
    } else {
        Label8->setText(QStringLiteral("NO"));
        Protection_Mark = false;
    }
}

void TFMain::CreateBinClick() {
    if (!Guard_Protection())
        return;
    // No answer is awaited after the jump message, so a good status means that the lines were
    // sent, not that the application has started.
    kolvex::Status jumped;
    {
        TBusy busy(*this);
        TPump pump(*this);
        jumped = Link->Jump_To_Application(&pump);
    }
    if (!jumped)
        Show_Error(this, Q(jumped.reason));
}

void TFMain::Btn_Write_ProjectClick() {
    if (!Guard_Protection())
        return;
    Label9->clear();
    const auto block = can::Project_Block_From_Texts(CB_BR_C0->currentText().toStdString(),
                                                     CB_BR_C1->currentText().toStdString(),
                                                     E_ID_Board->text().toStdString());
    // No block could be formed from the texts, so nothing is sent.
    if (!block)
        return;
    TBusy busy(*this);
    // The buffer is shared with the protection write, so old bytes are wiped before the block is
    // copied to its start. The worker reads it during the pass; it must not change again until
    // Done_Flag is set.
    Link->Small_Block.fill(0xFF);
    std::copy(block->begin(), block->end(), Link->Small_Block.begin());
    // The order of the two tests matters: the wait is reached only if the pass was started,
    // because its loop ends on nothing but Done_Flag.
    if (!Link->Write_Small(static_cast<int>(block->size()), 0, 1).ok() || !Wait_Small_Pass())
        Label9->setText(QStringLiteral("Error on Write Project data"));
}

bool TFMain::Wait_Small_Pass() {
    // The pass is bounded by the link's answer time-out.
    while (!Link->Done_Flag) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(10);
    }
    return !Link->Error_Flag;
}

void TFMain::Btn_Read_ProjectClick() {
    if (!Guard_Protection())
        return;
    Label9->clear();
    Label9->setText(QStringLiteral("Reading project..."));
    // Held to the end of the function, so the project fields cannot be edited or written while
    // they are being filled from the read.
    TBusy busy(*this);
    const auto started_at = std::chrono::steady_clock::now();
    const bool read = Link->Read_Project_Block().ok() && Wait_Small_Pass();
    const auto shown = std::chrono::steady_clock::now() - started_at;
    // Keeps "Reading project..." readable when the read, good or failed, ends quickly. The rest is
    // rounded up to whole milliseconds: with a minimum of 500 ms and a read of 120.4 ms, the 379.6
    // ms left become 380, so the minimum is never undercut.
    if (shown < bootlink::Can_Project_Read_Min)
        Wait_For(std::chrono::ceil<bootlink::milliseconds>(bootlink::Can_Project_Read_Min - shown));
    if (!read) {
        Label9->setText(QStringLiteral("Error on Read Project data"));
        return;
    }
    const can::TProject_View view = can::Decode_Project_Block(Link->Project_Bytes());
    // A negative item leaves the box as it is. The board ID and whichever rate was recognised are
    // filled in even when the block as a whole is reported with an error.
    if (view.rate0_item >= 0)
        CB_BR_C0->setCurrentIndex(view.rate0_item);
    if (view.rate1_item >= 0)
        CB_BR_C1->setCurrentIndex(view.rate1_item);
    E_ID_Board->setText(Q(view.board_id_text));
    Label9->setText(view.error_text.empty()
                        ? QStringLiteral("Project readed correctly")
                        : QStringLiteral("Project error - ") + Q(view.error_text));
}

void TFMain::Btn_Write_FirmwareClick() {
    if (!Guard_Protection())
        return;
    if (!Ask_Yes(this, QStringLiteral("Do you really want to update the firmware?")))
        return;
    namespace fs = std::filesystem;
    const fs::path master = kolvex::Path_From_Utf8(Program_Folder) / "master";
    const std::string firmware = kolvex::Utf8_From_Path(master / "Sim93xxx.sim");
    // The same check as before an automatic update: the message names a
    // missing image, or the size of one that is empty or too large.
    const kolvex::Status fits = bootlink::Check_File_For_Region(firmware, TRegion_Kind::Firmware);
    if (!fits) {
        Label11->setText(QStringLiteral("Error in Write Firmware"));
        Show_Error(this, Q(fits.reason));
        return;
    }
    // Declared before the sink and the step, so it is destroyed after them: the actions come back
    // only when nothing of this run is left on the stack.
    TBusy busy(*this);
    GPB->setValue(0);
    // The automatic update's firmware step: write, information block,
    // read-back and comparison; its FIRMWARE line in this window's words.
    TManual_Firmware_Sink sink(*Label11, *GPB);
    bootlink::TUpdate_Params params = bootlink::TUpdate_Params::Can(Edition.expected_protection);
    params.timing = Sequence_Timing;
    // Set in the parameters alone; Sequence_Timing keeps its pause for the automatic run.
    params.timing.step_pause = bootlink::milliseconds(0); // the manual write goes straight on
    params.firmware_readback_prefix = "Sim93xxx";
    bootlink::TAutomatic_Update step(*Link, sink, params);
    bootlink::TUpdate_Request request;
    request.fw = true;
    request.fr = CB_Read->isChecked();
    request.firmware_file = firmware;
    // Going through run_ makes the step known to the close handling, which can then ask about it
    // and stop it. The lambda refers to locals of this function, so it has to have finished when
    // Run_Step returns.
    run_.Run_Step(step, [&] { step.Run_Firmware_Step(request); });
}

void TFMain::Btn_Write_ProtectionClick() {
    // Only the connection is required here, not an accepted protection word, so a word can also be
    // written to a converter whose present one was judged wrong.
    if (!Guard_Connected())
        return;
    const auto word = kolvex::Parse_Int64(E_Protection->text().toStdString());
    // Parsed as 64 bits so that negative and too large values are still recognisable; a 32-bit
    // value would have wrapped before this test. 0xFFFFFFFF is the largest word accepted.
    if (!word || *word < 0 || *word > 0xFFFFFFFFll)
        return;
    // The word is stored with its highest byte first. Example: 0x12345678 is shifted by 24, 16, 8
    // and 0, and the cast keeps the low byte each time, giving 12 34 56 78.
    for (int i = 0; i < 4; ++i)
        Link->Small_Block[static_cast<std::size_t>(i)] =
            static_cast<std::uint8_t>(*word >> (24 - 8 * i));
    Link->Write_Small(4, 0, 0);
}
