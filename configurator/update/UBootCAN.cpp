/*
 * Runs the two-page CAN update dialog: port, rate and adapter first, then what to send. The
 * update, compare and restore buttons go through Run_Asking_To_Search, and their actions start the
 * updater by way of Learning_Start and Start_And_Learn. After a run, Start_And_Learn either stores
 * and selects a rate that a search found, or notes in silent_rate_ that a found rate got no
 * answer. Run_Asking_To_Search then offers to repeat the action as a search. The found mark is
 * read from the project's update memory whenever it is needed, not kept in the dialog.
 */
#include "UBootCAN.h"

#include "CanFraming.h"
#include "CanRates.h"
#include "CmdLine.h"
#include "Platform.h"
#include "UComon.h"
#include "UCompare_With_Converter.h"
#include "UFound_Rate.h"
#include "UMessage.h"
#include "UPicture_Button.h"
#include "UPort_List.h"
#include "UState.h"
#include "UText.h"
#include "UTitle_Band.h"
#include "UUpdate_Memory.h"
#include "can/Slcan.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <algorithm>
#include <utility>

namespace {
constexpr int Width = 350, Height = 285;
// 285 - 40 = 245, so a page between band and bar is 245 - 69 = 176 high.
constexpr int Bar_Top = Height - 40;
constexpr int Page_Top = 69;
// Rate index 3, for example, is labelled with text 1008. The texts must stay in index order,
// including those of rates that are not offered.
constexpr int First_Rate_Text = 1005; // then one text per rate index
} // namespace

TFBootCAN::TFBootCAN(QWidget* parent) : QDialog(parent) {
    FormCreate();
}

void TFBootCAN::FormCreate() {
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);
    Apply_Window_Style(this);
    setFixedSize(Width, Height);
    P_Title = new TTitle_Band(this);
    P_Title->setGeometry(0, 0, Width, 69);

    // Pages fill the space between the title band and the button bar;
    // positions below are the window's, shifted by the band.
    Page_1 = new QWidget(this);
    Page_1->setGeometry(0, Page_Top, Width, Bar_Top - Page_Top);
    // Window position 75 becomes 75 - 69 = 6 inside the page.
    L_Com = new QLabel(Page_1);
    L_Com->setGeometry(16, 75 - Page_Top, Width - 32, 16);
    CB_Com = new QComboBox(Page_1);
    // Wide enough for a whole port name (with what the system says is behind it).
    CB_Com->setGeometry(36, 97 - Page_Top, 260, 24);
    Btn_COM_List = new TPicture_Button(Page_1, QStringLiteral("refresh"), 20);
    Btn_COM_List->setGeometry(304, 94 - Page_Top, 28, 28);
    L_CAN_Search = new QLabel(Page_1);
    L_CAN_Search->setGeometry(16, 136 - Page_Top, Width - 32, 16);
    CB_CAN_Search = new QComboBox(Page_1);
    CB_CAN_Search->setGeometry(36, 158 - Page_Top, 145, 24);
    CB_Adapter = new QComboBox(Page_1);
    CB_Adapter->setGeometry(189, 158 - Page_Top, Width - 16 - 189, 24);
    L_Found = new QLabel(Page_1);
    L_Found->setGeometry(36, 188 - Page_Top, Width - 52, 34);
    L_Found->setWordWrap(true);
    L_Found->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    L_Found->hide();

    Page_2 = new QWidget(this);
    Page_2->setGeometry(0, Page_Top, Width, Bar_Top - Page_Top);
    L_Options = new QLabel(Page_2);
    L_Options->setGeometry(16, 75 - Page_Top, Width - 32, 16);
    CB_Firmware = new QCheckBox(Page_2);
    CB_Firmware->setGeometry(36, 96 - Page_Top, Width - 52, 18);
    CB_Read_Firm = new QCheckBox(Page_2);
    CB_Read_Firm->setGeometry(56, 119 - Page_Top, Width - 72, 18);
    CB_Conf = new QCheckBox(Page_2);
    CB_Conf->setGeometry(36, 142 - Page_Top, Width - 52, 18);
    CB_Read_Conf = new QCheckBox(Page_2);
    CB_Read_Conf->setGeometry(56, 165 - Page_Top, Width - 72, 18);
    // Created here because the controls need Page_2 as their parent; Set_Lang uses them and must
    // not run earlier.
    Backup = std::make_unique<TBackup_Controls>(Page_2);
    Backup->Box->setGeometry(36, 192 - Page_Top, Width - 52, 18);
    Backup->Restore->setGeometry(36, 214 - Page_Top, 200, 26);
    for (QCheckBox* box : {CB_Firmware, CB_Read_Firm, CB_Conf, CB_Read_Conf})
        box->setChecked(true);

    Btn_Cancel = new TPicture_Button(this, QStringLiteral("cancel"));
    Btn_Cancel->setGeometry(16, Bar_Top + 6, 110, 28);
    Btn_Next = new TPicture_Button(this, QStringLiteral("next"));
    Btn_Next->setGeometry(Width - 16 - 110, Bar_Top + 6, 110, 28);
    Btn_Update = new TPicture_Button(this, QStringLiteral("update_can"));
    // Shares its place in the bar with Btn_Cancel and overlaps Btn_Next, so the buttons of only
    // one page may be visible at a time.
    Btn_Update->setGeometry(16, Bar_Top + 6, 220, 28);
    Btn_Compare = new QPushButton(this);
    Btn_Compare->setGeometry(244, Bar_Top + 6, Width - 16 - 244, 28);

    connect(Btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(Btn_Next, &QPushButton::clicked, this, &TFBootCAN::Btn_NextClick);
    // The action is passed as a member pointer so that Run_Asking_To_Search can run the very same
    // one a second time.
    connect(Btn_Update, &QPushButton::clicked, this,
            [this] { Run_Asking_To_Search(&TFBootCAN::Btn_UpdateClick); });
    connect(Btn_COM_List, &QPushButton::clicked, this, &TFBootCAN::Btn_COM_ListClick);
    connect(Btn_Compare, &QPushButton::clicked, this,
            [this] { Run_Asking_To_Search(&TFBootCAN::Btn_CompareClick); });
    connect(Backup->Restore, &QPushButton::clicked, this,
            [this] { Run_Asking_To_Search(&TFBootCAN::Btn_RestoreClick); });
    // Connected before Set_Lang fills the rate list, so Show_Found_Note already runs during that
    // filling; both boxes and L_Found must exist by now.
    for (QComboBox* box : {CB_Com, CB_CAN_Search})
        connect(box, &QComboBox::currentIndexChanged, this, &TFBootCAN::Show_Found_Note);

    Set_Lang();
}

void TFBootCAN::Set_Lang() {
    setWindowTitle(Txt(1000));
    P_Title->Set_Texts(QString::fromStdString(Kolvex.SW_Code), Txt(1001));
    Btn_COM_List->setToolTip(Txt(1002));
    L_Com->setText(Txt(1003));
    L_CAN_Search->setText(Txt(1004));
    // Clearing drops the selected rate; FormShow saves it beforehand and selects it again.
    CB_CAN_Search->clear();
    // Each item carries the index the command line passes; rates the CAN
    // updater cannot set are left out.
    for (int i = kolvex::updater::Can_Search_Index; i <= kolvex::updater::Can_Last_Search_Index;
         ++i)
        if (kolvex::updater::Can_Rate_Offered(i))
            CB_CAN_Search->addItem(Txt(First_Rate_Text + i), i);
    // Positions in this list can differ from rate indexes because some rates are left out. Read
    // the rate with currentData and select it with findData, not by position.
    CB_CAN_Search->setCurrentIndex(0);
    L_Options->setText(Txt(1017));
    CB_Firmware->setText(Txt(1018));
    CB_Read_Firm->setText(Txt(1019));
    CB_Conf->setText(Txt(1020));
    CB_Read_Conf->setText(Txt(1021));
    Btn_Cancel->setText(Txt(1022));
    Btn_Next->setText(Txt(1023));
    Btn_Update->setText(Txt(1024));
    Btn_Compare->setText(Txt(877));
    Btn_Compare->setToolTip(Txt(878));
    // Saved before the list is cleared. On the first call the list is empty and its index is -1,
    // which becomes 0, the first adapter.
    const int adapter = std::max(CB_Adapter->currentIndex(), 0);
    CB_Adapter->clear();
    CB_Adapter->addItems({Txt(1080), Txt(1081)});
    CB_Adapter->setCurrentIndex(adapter);
    CB_Adapter->setToolTip(Txt(1082));
    L_Found->setText(Txt(1083));
    Backup->Set_Lang();
}

// The second adapter entry is told to the updater by a prefix on the port name. The update memory
// uses the bare name from Chosen_Port instead, so do not pass this text to it.
std::string TFBootCAN::Port_Text() const {
    const std::string port = Chosen_Port(CB_Com).toStdString();
    return CB_Adapter->currentIndex() == 1 ? std::string(kolvex::slcan::Port_Prefix) + port : port;
}

QStringList TFBootCAN::EnumPorts() const {
    return List_COM_Ports();
}

void TFBootCAN::update_ComPort() {
    Update_Port_List(CB_Com);
}

void TFBootCAN::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A show event from the window system, such as the return from minimised, must not throw the
    // user back to the first page.
    if (!event->spontaneous())
        FormShow();
}

void TFBootCAN::FormShow() {
    // The language may have changed since the last opening; the rate stays.
    const QVariant rate = CB_CAN_Search->currentData();
    Set_Lang();
    // findData gives -1 for a rate no longer in the list; max turns that into the first item.
    CB_CAN_Search->setCurrentIndex(std::max(CB_CAN_Search->findData(rate), 0));
    update_ComPort();
    // Needs the filled port list, and comes after the old rate is put back so that a remembered
    // rate can replace it.
    Select_Remembered_Choice(CB_Com, CB_CAN_Search);
    // Called outright because the connected signal fires only when a selection really changes.
    Show_Found_Note();
    // Each opening starts on the first page, whichever page was showing when the dialog closed.
    Page_1->show();
    Page_2->hide();
    Btn_Cancel->show();
    Btn_Next->show();
    Btn_Update->hide();
    Btn_Compare->hide();
}

// isVisible is also false while the dialog itself is hidden, so this holds only for an open
// dialog.
bool TFBootCAN::On_Page_2() const {
    return Page_2->isVisible();
}

void TFBootCAN::Btn_NextClick() {
    // The second page is reached only with a port chosen, since its buttons build their command
    // lines from it.
    if (Chosen_Port(CB_Com).isEmpty()) {
        Show_Error(this, Txt(1025));
        return;
    }
    Page_1->hide();
    Btn_Cancel->hide();
    Btn_Next->hide();
    Page_2->show();
    Btn_Update->show();
    Btn_Compare->show();
}

void TFBootCAN::Btn_COM_ListClick() {
    Update_Port_List(CB_Com, true);
}

std::string TFBootCAN::Command_Line() const {
    // Passes the rate index stored with the item, not its position in the list.
    return kolvex::Build_Can_Command_Line(
        Port_Text(), CB_CAN_Search->currentData().toInt(), CB_Firmware->isChecked(),
        CB_Read_Firm->isChecked(), CB_Conf->isChecked(), CB_Read_Conf->isChecked(),
        Kolvex.Dir_Master, Kolvex.Dir_Project, platform::Path_Sep);
}

std::string TFBootCAN::Read_Banks_Command_Line(const std::string& folder) const {
    return kolvex::Build_Can_Read_Banks_Command_Line(Port_Text(),
                                                     CB_CAN_Search->currentData().toInt(), folder);
}

void TFBootCAN::Btn_CompareClick() {
    // Stored before the run, so a rate found during the run is recorded after this choice and not
    // overwritten by it.
    Remember_Choice(CB_Com, CB_CAN_Search);
    Compare_With_Converter(
        *this, P_Title->L_SW_Desc, Learning_Start(), Updater_Path("CAN_93817_Update"),
        [this](const std::string& folder) { return Read_Banks_Command_Line(folder); });
}

void TFBootCAN::Btn_UpdateClick() {
    Remember_Choice(CB_Com, CB_CAN_Search);
    // Only an update that sends the configuration needs the question about the banks.
    if (CB_Conf->isChecked() && !Confirm_Written_Banks(*this))
        return;
    if (Start_Program)
        Run_Updater(*this, P_Title->L_SW_Desc, Learning_Start(), Updater_Path("CAN_93817_Update"),
                    Backup->Flag() + Command_Line());
}

void TFBootCAN::Btn_RestoreClick() {
    const std::string program = Updater_Path("CAN_93817_Update");
    // The read goes through Learning_Start, so it may move CB_CAN_Search from the search entry to
    // the rate it found. The restore command line must therefore be built after this call.
    const std::string folder = Choose_Backup_To_Restore(
        *this, P_Title->L_SW_Desc, Learning_Start(), program,
        [this](const std::string& f) { return Read_Banks_Command_Line(f); });
    if (folder.empty() || !Start_Program)
        return;
    // The rate the read found, if it searched, spares the write a second search.
    Run_Updater(*this, P_Title->L_SW_Desc, Learning_Start(), program,
                Backup->Flag() + kolvex::Build_Can_Restore_Command_Line(
                                     Port_Text(), CB_CAN_Search->currentData().toInt(),
                                     Kolvex.Dir_Master, folder, platform::Path_Sep));
}

// Wraps Start_Program so that each run is also examined for rate news. An empty Start_Program
// gives an empty result, since a wrapper around nothing would look startable to its callers. The
// wrapper holds `this` and must not outlive the dialog.
TStart_Program TFBootCAN::Learning_Start() {
    if (!Start_Program)
        return {};
    return [this](const std::string& program, const std::string& parameters, bool tipo) {
        return Start_And_Learn(program, parameters, tipo);
    };
}

// Runs the program and returns its exit code unchanged; what is learned goes into the update
// memory, the rate list and silent_rate_. Parameters that name no CAN target are simply run.
int TFBootCAN::Start_And_Learn(const std::string& program, const std::string& parameters,
                               bool tipo) {
    const std::optional<TCan_Run_Target> target = Can_Run_Target(parameters);
    const std::string port = Chosen_Port(CB_Com).toStdString();
    // Only what this run appends to its record counts.
    const std::size_t rows = target ? Update_Log_Rows(target->log_file) : 0;
    // Taken before the run, together with the row count, so that Rate_After_Run can judge the run
    // against the state it started from. A search, index 0, is not a found rate.
    const bool was_found =
        target && Is_Found_Rate(Read_Update_Memory(Kolvex.Dir_Project), port, target->rate_index);
    const int code = Start_Program(program, parameters, tipo);
    if (!target)
        return code;
    const TRate_Decision news = Rate_After_Run(*target, rows, was_found);
    if (news.news == TRate_News::Found) {
        // Written first, because Show_Found_Note reads the mark back from the file.
        Remember_Found_Rate(Kolvex.Dir_Project, port, news.rate_index);
        CB_CAN_Search->setCurrentIndex(std::max(CB_CAN_Search->findData(news.rate_index), 0));
        Show_Found_Note();
    } else if (news.news == TRate_News::Found_Rate_Silent) {
        // Only noted here, as the action is still under way; Run_Asking_To_Search asks once it has
        // returned.
        silent_rate_ = news.rate_index;
    }
    return code;
}

void TFBootCAN::Run_Asking_To_Search(void (TFBootCAN::*action)()) {
    // -1 means no silent rate; reset so that an earlier run cannot raise the question.
    silent_rate_ = -1;
    (this->*action)();
    // Takes the value and resets it in one step, before the question and a possible second run.
    const int rate = std::exchange(silent_rate_, -1);
    if (rate < 0)
        return;
    const QString text =
        Txt(1084).arg(Chosen_Port(CB_Com), QString::number(kolvex::can::Rate_Of_Index(rate))) +
        QStringLiteral("\n\n") + Txt(1085);
    if (!Ask_Yes(this, text))
        return;
    // A search never asks this again: it finds a rate or nothing.
    CB_CAN_Search->setCurrentIndex(std::max(CB_CAN_Search->findData(kolvex::can::Search_Index), 0));
    (this->*action)();
    // Drops anything the repeat may have left, so one click asks at most once.
    silent_rate_ = -1;
}

// Shows the note only while both the selected port and rate match the stored find. With 5 found on
// COM3, selecting COM4 or the search entry hides it.
void TFBootCAN::Show_Found_Note() {
    L_Found->setVisible(Is_Found_Rate(Read_Update_Memory(Kolvex.Dir_Project),
                                      Chosen_Port(CB_Com).toStdString(),
                                      CB_CAN_Search->currentData().toInt()));
}
