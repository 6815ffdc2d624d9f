/*
 * Builds the main window in code and leads the user from a project to an updated converter.
 * Construction ends in a single start-up pass that resets the shared Kolvex state and the text
 * table, creates the widgets, and then reads settings, language and project before any caption is
 * set. Clicks on steps and tools meet in Btn_Click, which acts itself or runs the dialog
 * registered for a TWindow_Id. An update passes through check, compile and bank files before its
 * boot dialog opens. A timer asks for newer versions, and answers also arrive through the shared
 * Version_Check_Events object, so checks made elsewhere steer the same link.
 */
#include "UKolvexeFirmWare.h"

#include "AtomicFile.h"
#include "Desktop.h"
#include "FileStamp.h"
#include "Platform.h"
#include "UAbout.h"
#include "UApplication.h"
#include "UCheck_Version.h"
#include "UEarlier_Projects.h"
#include "UMessage.h"
#include "UOpenConf.h"
#include "UPicture_Button.h"
#include "UProjects.h"
#include "UReport_Button.h"
#include "USettings.h"
#include "USoftOptions.h"
#include "UState.h"
#include "UText.h"
#include "UTitle_Band.h"
#include "UUpdate_Common.h"
#include "UVersion.h"
#include "UWait_State.h"
#include "UWorkspace.h"

#include "UEditor_Texts.h"
#include "UProjectCheck.h"
#include "USavebincc.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QScreen>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>

namespace {

// The first check comes 60000 ms, one minute, after the timer is armed. Once it has run,
// Timer_UpdateTimer lengthens the interval to 7200000 ms, two hours.
constexpr int First_Check_Ms = 60000;
constexpr int Next_Check_Ms = 7200000;
constexpr int Client_Width = 694;
constexpr int Step_Button_Width = 170;
constexpr int Step_Button_Height = 36;
constexpr int Tool_Button_Size = 50;
// Pixels from the window's top edge to the baseline of the code text. Start_Up subtracts the
// font's ascent to get the label's top: an ascent of 32 gives 40 - 32 = 8, and one above 40 is
// held at 0.
constexpr int Code_Baseline = 40;

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

// The label is moved but not sized. Whoever sets its text has to call adjustSize afterwards, or
// the text is cut at the default size.
QLabel* Grey_Label(QWidget* parent, int points, bool bold, int left, int top) {
    auto* l = new QLabel(parent);
    l->setFont(Kolvex_Font(points, bold));
    l->setStyleSheet(QStringLiteral("color: grey;"));
    l->move(left, top);
    return l;
}

QFrame* Line_Frame(QWidget* parent, int left, int top, int width, int height) {
    auto* f = new QFrame(parent);
    f->setGeometry(left, top, width, height);
    // A height of 1 means a plain rule, which is filled, because a border on both sides would need
    // at least 2 px. Shape1 (674 x 1) takes this branch, Shape2 (426 x 34) gets the outline.
    f->setStyleSheet(height == 1 ? QStringLiteral("background: silver; border: none;")
                                 : QStringLiteral("border: 1px solid silver;"));
    return f;
}

// The user's own application-data folder (Qt's standard location for the
// platform); empty when the platform names none.
std::string User_Data_Folder() {
    return QDir::toNativeSeparators(
               QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .toStdString();
}

// Captions and buttons of every message box in the user's language, read when
// a box is shown.
TMessage_Texts Message_Texts() {
    // A table of any other size, such as the one Start_Up has just cleared, gives empty captions
    // instead of a look-up of entries 903 to 909.
    if (Text_Table.size() != std::size_t(Text_Count))
        return {};
    return {Txt(903), Txt(904), Txt(905), Txt(906), Txt(907), Txt(908), Txt(909)};
}

} // namespace

TFKolvexeFirmWare::TFKolvexeFirmWare(QWidget* parent)
    : TFKolvexeFirmWare(platform::Program_Folder(), User_Data_Folder(), parent) {}

TFKolvexeFirmWare::TFKolvexeFirmWare(const std::string& dir_program, QWidget* parent)
    : TFKolvexeFirmWare(dir_program, std::string(), parent) {}

TFKolvexeFirmWare::TFKolvexeFirmWare(const std::string& dir_program, const std::string& dir_user,
                                     QWidget* parent)
    : QWidget(parent), Earlier_Workspace(Default_Install_Folder()),
      Web_Base_Url(Q(Default_Web_Base())) {
    // Passes the function, not its result, because Start_Up has not loaded the language yet. Boxes
    // shown later fetch whatever captions the table holds by then.
    Set_Message_Texts(Message_Texts);
    Start_Up(dir_program, dir_user);
    // Waits for the event loop, so that the constructor returns before a question appears.
    // Earlier_Workspace is read only when the call runs, which lets the creator of the window
    // change it first. With `this` as context the call is dropped if the window is destroyed
    // before that.
    QTimer::singleShot(0, this, [this] { Offer_Earlier_Projects(); });
}

void TFKolvexeFirmWare::Offer_Earlier_Projects() {
    const TEarlier_Projects e = Find_Earlier_Projects(Kolvex, Earlier_Workspace);
    if (!e.Offer())
        return;
    // Starts each name on a new line with four spaces, so the result can follow a heading
    // directly. An empty list gives an empty text.
    auto lines = [](const std::vector<std::string>& names) {
        QString text;
        for (const std::string& n : names)
            text += QStringLiteral("\n    ") + Q(n);
        return text;
    };
    const bool yes = Ask_Yes(this, Txt(58) + "\n" + Q(e.Dir_Projects) + lines(e.To_Bring) + "\n\n" +
                                       Txt(59) + "\n" + Q(Kolvex.Dir_Projects) + "\n\n" + Txt(60));
    // Stands before the test of the answer, so a No is remembered just as a Yes is.
    Remember_Earlier_Asked(Kolvex, e);
    if (!yes)
        return;
    const TBrought b = Bring_Earlier_Projects(Kolvex, e);
    // A mixed result goes into one box. With two projects copied and one failed, the text holds
    // the two names, a blank line and then the failed one, and is shown as an error. With nothing
    // copied, the failures stand alone.
    QString text = b.Copied.empty() ? QString() : Txt(61) + lines(b.Copied);
    if (b.Failed.empty()) {
        Show_Info(this, text);
        return;
    }
    if (!text.isEmpty())
        text += "\n\n";
    Show_Error(this, text + Txt(62) + lines(b.Failed));
}

void TFKolvexeFirmWare::Start_Up(const std::string& dir_program, const std::string& dir_user) {
    // The state and the texts are not members and outlive a window. Resetting them lets another
    // window in the same process start from the defaults instead of the previous window's project.
    Kolvex = TKolvex_State{};
    Text_Table.clear();
    // Has to come before the rest: the lines below write to the labels, and Set_Update_Timer uses
    // the timer created in there.
    Lay_Out();
    if (Prepare_Workspace(Kolvex, dir_program, dir_user)) {
        const QString where = Q(Kolvex.Dir_Workspace);
        // Txt is called inside the lambda, when the language has been loaded; called right here it
        // would meet the table cleared above. The path is copied into the lambda because the local
        // is gone by then.
        QTimer::singleShot(0, this, [this, where] { Show_Info(this, Txt(52) + "\n" + where); });
    }
    const std::string settings = Settings_File(Kolvex);
    const kolvex::Status read = Read_Settings(settings, Kolvex);
    if (!read) {
        // The program starts with the defaults all the same; the file is kept
        // before the next save replaces it, and the user learns why and where.
        const kolvex::Status kept = kolvex::Keep_Bad_Copy(kolvex::Path_From_Utf8(settings));
        const QString reason = Q(read.reason);
        const QString bad = Q(settings + ".bad");
        // The box names the reason, then either the path of the kept copy or, if copying failed, a
        // text saying so by way of Txt(49), and closes with Txt(50). The status is reduced to a
        // bool since only its success matters here.
        QTimer::singleShot(0, this, [this, reason, bad, kept = bool(kept)] {
            Show_Error(this, Txt(47) + "\n" + reason + "\n\n" +
                                 (kept ? Txt(48) + "\n" + bad : Txt(49)) + "\n\n" + Txt(50));
        });
    }
    // Must follow Read_Settings, because Version_Check_Wanted decides from the settings in Kolvex.
    Set_Update_Timer();
    setWindowTitle(Q(Kolvex.SW_Title));
    L_SW_Code->setText(Q(Kolvex.SW_Code));
    L_SW_Code->adjustSize();
    // Fonts differ in their space above the letters: keep the code's baseline
    // where Verdana puts it, clear of the description below.
    L_SW_Code->move(16, std::max(0, Code_Baseline - L_SW_Code->fontMetrics().ascent()));
    // A wider fallback font must not run the code into the update link.
    LL_Update->move(std::max(208, L_SW_Code->geometry().right() + 12), LL_Update->y());
    L_SW_Desc->setText(Q(Kolvex.SW_Desc));
    L_SW_Desc->adjustSize();
    // The order counts: Set_Lang fills the captions from the table and, through
    // Show_Project_Labels, picks the project labels from Dir_Project. Called before the language
    // is loaded or the project restored, it would show the wrong ones.
    Load_Language(Kolvex.Language_Name, Kolvex.Dir_Language);
    Restore_Project(Kolvex);
    Set_Lang();
    Set_Files(Kolvex);
    Kolvex.Row_Clipboard.clear();
}

TPicture_Button* TFKolvexeFirmWare::Step_Button(const QString& picture, int left, int top) {
    auto* b = new TPicture_Button(this, picture);
    b->setGeometry(left, top, Step_Button_Width, Step_Button_Height);
    // The button hands itself to Btn_Click, which tells the steps apart by comparing pointers. A
    // new step therefore needs a member that holds the button and a branch there.
    connect(b, &QPushButton::clicked, this, [this, b] { Btn_Click(b); });
    return b;
}

void TFKolvexeFirmWare::Lay_Out() {
    // Naming the hints one by one leaves out the minimise and maximise buttons, which suits the
    // fixed size set at the end of this method.
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    Apply_Window_Style(this);

    L_SW_Code = Grey_Label(this, 32, false, 16, 8);
    L_SW_Desc = Grey_Label(this, 8, true, 16, 42);
    LL_Update = new QLabel(this);
    LL_Update->setGeometry(208, 19, 300, 16);
    // Rich text makes the anchor from Set_Update_Link_Text a link; without it the markup would
    // show as text and linkActivated would not fire.
    LL_Update->setTextFormat(Qt::RichText);
    LL_Update->setCursor(Qt::PointingHandCursor);
    LL_Update->setWordWrap(true);
    LL_Update->hide();
    connect(LL_Update, &QLabel::linkActivated, this, &TFKolvexeFirmWare::LL_UpdateLinkClick);
    // The link shows what the latest check answered, the automatic one or the
    // options dialog's.
    connect(&Version_Check_Events(), &TVersion_Check_Events::Answered, this,
            &TFKolvexeFirmWare::Show_Version_Answer);

    // Holds the addresses of the member pointers, so the loop can create the buttons and fill the
    // members. The left edges come to 516, 574 and 632, and the last button ends at 682 in a
    // window 694 wide.
    const std::array<std::pair<TPicture_Button**, const char*>, 3> tools = {
        {{&Btn_Info, "info"}, {&Btn_Opz, "options"}, {&Btn_Close, "close"}}};
    int left = 516;
    for (auto [button, picture] : tools) {
        *button = new TPicture_Button(this, QString::fromLatin1(picture), 32);
        (*button)->setGeometry(left, 8, Tool_Button_Size, Tool_Button_Size);
        (*button)->setStyleSheet((*button)->styleSheet() +
                                 QStringLiteral("QPushButton { padding: 0px; }"));
        // A plain pointer for the lambda to copy, since before C++20 a structured binding cannot
        // be captured.
        TPicture_Button* b = *button;
        connect(b, &QPushButton::clicked, this, [this, b] { Btn_Click(b); });
        left += 58;
    }

    L_Begin = new QLabel(this);
    L_Begin->move(16, 84);
    Shape2 = Line_Frame(this, 80, 70, 426, 34);
    L_Name_Conf = new QLabel(this);
    L_Name_Conf->setGeometry(87, 73, 414, 15);
    L_Name_Conf_L2 = new QLabel(this);
    L_Name_Conf_L2->setGeometry(87, 87, 414, 15);
    QFont bold = L_Name_Conf_L2->font();
    bold.setBold(true);
    L_Name_Conf_L2->setFont(bold);

    // Rows lie 44 px apart like the step buttons, which start at 112, 156, 200, 244 and 288; the
    // label for i = 4 lands at 128 + 176 = 304. The last three labels stay hidden but do exist, so
    // Set_Lang can fill all eight without a null test.
    for (int i = 0; i < 8; ++i) {
        L_Step[std::size_t(i)] = new QLabel(this);
        L_Step[std::size_t(i)]->move(16, 128 + 44 * i);
        L_Step[std::size_t(i)]->setVisible(i < 5);
    }
    Btn_New = Step_Button(QStringLiteral("new"), 80, 112);
    Btn_Open = Step_Button(QStringLiteral("open"), 258, 112);
    Btn_Prm_Gen = Step_Button(QStringLiteral("parameters"), 80, 156);
    Btn_Receive_COB = Step_Button(QStringLiteral("receive"), 80, 200);
    Btn_Define_Receive_COB = Step_Button(QStringLiteral("define_receive"), 258, 200);
    Btn_Transmit_COB = Step_Button(QStringLiteral("transmit"), 80, 244);
    Btn_Define_Transmit_COB = Step_Button(QStringLiteral("define_transmit"), 258, 244);
    Btn_CreateBin = Step_Button(QStringLiteral("update_can"), 80, 288);
    Btn_CreateBin_USB = Step_Button(QStringLiteral("update_usb"), 258, 288);
    Btn_Monitor = Step_Button(QStringLiteral("refresh"), 436, 288);
    Btn_Monitor->hide();
    // Steps of a second converter variant: present, hidden, without function.
    Btn_Receive_Frames = Step_Button(QStringLiteral("receive"), 436, 200);
    Btn_Transmit_Frames = Step_Button(QStringLiteral("transmit"), 436, 244);
    Btn_PROFIBUS_GSD = Step_Button(QStringLiteral("parameters"), 436, 156);
    for (QWidget* hidden : {Btn_Receive_Frames, Btn_Transmit_Frames, Btn_PROFIBUS_GSD})
        hidden->hide();
    // Above the update steps: the document of what they put into the converter
    // (the monitor takes the place beside them).
    Btn_Report = new TReport_Button(this, 436, 244, Step_Button_Width, Step_Button_Height);

    L_Norvane = new TClick_Label(Q(Web_Host()), this);
    L_Norvane->setFont(Kolvex_Font(8, true));
    Style_Web_Label(L_Norvane, false);
    L_Norvane->adjustSize();
    L_Norvane->move(565, L_Step[4]->y());
    connect(L_Norvane, &TClick_Label::clicked, this, &TFKolvexeFirmWare::L_NorvaneClick);

    // The lowest row of steps, at 288, fixes what lies below: the rule goes to 339 and the window
    // becomes 694 x 440. Moving that row moves both.
    const int bottom = Btn_CreateBin->y();
    Shape1 = Line_Frame(this, 10, bottom + 51, 674, 1);
    setFixedSize(Client_Width, bottom + 152);

    // Created but not started. Start_Up arms it through Set_Update_Timer once the settings are
    // known.
    Timer_Update = new QTimer(this);
    Timer_Update->setInterval(First_Check_Ms);
    connect(Timer_Update, &QTimer::timeout, this, &TFKolvexeFirmWare::Timer_UpdateTimer);
}

void TFKolvexeFirmWare::Set_Lang() {
    L_Begin->setText(Txt(0));
    L_Begin->adjustSize();
    for (int i = 0; i < 8; ++i) {
        L_Step[std::size_t(i)]->setText(Txt(1 + i));
        L_Step[std::size_t(i)]->adjustSize();
    }
    // Each entry is a button, the number of its caption and the number of its hint in the text
    // table.
    const std::array<std::tuple<TPicture_Button*, int, int>, 10> steps = {{
        {Btn_New, 12, 24},
        {Btn_Open, 13, 25},
        {Btn_Prm_Gen, 14, 26},
        {Btn_Receive_COB, 31, 35},
        {Btn_Define_Receive_COB, 32, 36},
        {Btn_Transmit_COB, 33, 37},
        {Btn_Define_Transmit_COB, 34, 38},
        {Btn_CreateBin_USB, 39, 40},
        {Btn_CreateBin, 41, 42},
        {Btn_Monitor, 75, 76},
    }};
    for (auto [button, caption, hint] : steps) {
        button->setText(Txt(caption));
        button->setToolTip(Txt(hint));
    }
    Btn_Report->Set_Lang();
    Btn_Info->setToolTip(Txt(16));
    Btn_Opz->setToolTip(Txt(17));
    Btn_Close->setToolTip(Txt(18));
    Show_Project_Labels();
    Set_Update_Link_Text();
}

void TFKolvexeFirmWare::Set_Update_Link_Text() {
    // Both parts are escaped because the label reads its text as markup, where an & or < would be
    // misread. The two-argument form of arg replaces both markers in one pass, so a %20 within the
    // address is not taken for a marker.
    LL_Update->setText(QStringLiteral("<a href=\"%1\">%2</a>")
                           .arg(Q(Download_Url(Web_Base_Url.toStdString())).toHtmlEscaped(),
                                Txt(20).toHtmlEscaped()));
    // A long translation wraps onto a second line instead of running under
    // the tool buttons.
    const int width = Btn_Info->x() - 8 - LL_Update->x();
    // With the link at its leftmost place, 208, the width is 516 - 8 - 208 = 300; a link pushed
    // right by 40 px gets 260. The height depends on how the new text wraps, so this has to follow
    // setText.
    LL_Update->resize(width, LL_Update->heightForWidth(width));
}

void TFKolvexeFirmWare::Show_Project_Labels() {
    // An empty Dir_Project stands for no open project. Btn_Click tests the same field before it
    // runs a project step.
    if (Kolvex.Dir_Project.empty()) {
        L_Name_Conf->setText(Txt(9));
        L_Name_Conf_L2->setText(Txt(10));
    } else {
        L_Name_Conf->setText(Txt(11));
        L_Name_Conf_L2->setText(Q(Kolvex.Project_Name));
    }
}

void TFKolvexeFirmWare::Set_Window(TWindow_Id id, QDialog* window) {
    // The id is the index: the array has 12 places for the 12 values of TWindow_Id, so a further
    // value needs a longer array. The pointer is stored without taking ownership; register nullptr
    // before a dialog is destroyed.
    Windows[std::size_t(id)] = window;
    if (id == TWindow_Id::Modbus_Monitor)
        Btn_Monitor->setVisible(window != nullptr);
    // The dialog's type decides here, not its id. A nullptr fails both casts, so taking a window
    // out of the table needs no test of its own.
    if (auto* options = dynamic_cast<TFSoftOptions*>(window)) {
        options->Change_Language = [this] { Change_Language(); };
        options->Web_Base = Web_Base_Url;
    }
    if (auto* about = dynamic_cast<TFAbout*>(window))
        about->Web_Base = Web_Base_Url;
}

QDialog* TFKolvexeFirmWare::Window(TWindow_Id id) const {
    return Windows[std::size_t(id)];
}

void TFKolvexeFirmWare::Set_Web_Base(const QString& base) {
    Web_Base_Url = base;
    // Registering the same pointers again is what hands these two dialogs the new address. For an
    // id without a window, nullptr is simply stored once more.
    Set_Window(TWindow_Id::Soft_Options, Window(TWindow_Id::Soft_Options));
    Set_Window(TWindow_Id::About, Window(TWindow_Id::About));
}

void TFKolvexeFirmWare::Change_Language() {
    // The text table must hold the new language already, as nothing is loaded here. This window is
    // not in the list below and is done first; entries that are not registered or not TLocalized
    // are skipped by the cast.
    Set_Lang();
    // TFBoot applies its texts whenever it is shown. The CAN dialog keeps the
    // start-up language: its Set_Lang would also reset the chosen bit rate.
    for (TWindow_Id id :
         {TWindow_Id::New_Project, TWindow_Id::Open_Conf, TWindow_Id::ParGen,
          TWindow_Id::Soft_Options, TWindow_Id::Receive_Frames, TWindow_Id::Transmit_Frames,
          TWindow_Id::Define_Rec, TWindow_Id::Define_Tra, TWindow_Id::Modbus_Monitor})
        if (auto* localized = dynamic_cast<TLocalized*>(Window(id)))
            localized->Set_Lang();
}

void TFKolvexeFirmWare::Save_Setting() {
    const std::string file = Settings_File(Kolvex);
    const kolvex::Status written = Write_Settings(file, Kolvex);
    if (!written)
        Show_Error(this, Txt(51) + "\n" + Q(file) + "\n\n" + Q(written.reason));
}

int TFKolvexeFirmWare::Show_Window(TWindow_Id id) {
    QDialog* window = Window(id);
    // exec blocks until the dialog closes. A missing window counts as Rejected, so callers that
    // wait for Accepted do nothing.
    return window ? window->exec() : int(QDialog::Rejected);
}

void TFKolvexeFirmWare::Btn_Click(QObject* Sender) {
    // Qt does not support exceptions that leave a slot, so those derived from std::exception end
    // here as a message and the window keeps running.
    try {
        if (Sender == Btn_New) {
            Create_New_Project();
        } else if (Sender == Btn_Open) {
            Open_Project();
        } else if (Sender == Btn_Close) {
            close();
        } else if (Sender == Btn_Info) {
            Show_Window(TWindow_Id::About);
        } else if (Sender == Btn_Opz) {
            if (Show_Window(TWindow_Id::Soft_Options) == QDialog::Accepted) {
                // Only an accepted options dialog is saved. The timer follows at once, since the
                // choice about version checks may have changed.
                Save_Setting();
                Set_Update_Timer();
            }
        } else if (Kolvex.Dir_Project.empty()) {
            // The place of this branch is the rule: New, Open, Close, Info and Options are handled
            // above and work without a project, while the steps below are reached only with one
            // open.
            Show_Error(this, Txt(19));
        } else if (Sender == Btn_Prm_Gen) {
            Show_Window(TWindow_Id::ParGen);
        } else if (Sender == Btn_Receive_COB) {
            Show_Window(TWindow_Id::Receive_Frames);
        } else if (Sender == Btn_Transmit_COB) {
            Show_Window(TWindow_Id::Transmit_Frames);
        } else if (Sender == Btn_Define_Receive_COB) {
            Show_Window(TWindow_Id::Define_Rec);
        } else if (Sender == Btn_Define_Transmit_COB) {
            Show_Window(TWindow_Id::Define_Tra);
        } else if (Sender == Btn_CreateBin_USB) {
            Update_Device(1);
        } else if (Sender == Btn_CreateBin) {
            Update_Device(0);
        } else if (Sender == Btn_Monitor) {
            Show_Window(TWindow_Id::Modbus_Monitor);
        }
    } catch (const std::exception& e) {
        General_Error_Handler(QString::fromUtf8(e.what()));
    }
}

void TFKolvexeFirmWare::Create_New_Project() {
    // TFNew_Project creates the project itself and accepts only after that has worked, which
    // leaves just the labels to refresh.
    if (Show_Window(TWindow_Id::New_Project) == QDialog::Accepted)
        Show_Project_Labels();
}

void TFKolvexeFirmWare::Open_Project() {
    auto* dialog = dynamic_cast<TFOpenConf*>(Window(TWindow_Id::Open_Conf));
    if (!dialog || dialog->exec() != QDialog::Accepted)
        return;
    // Unlike the dialog for a new project, this one only delivers a name; the project is opened
    // here, after the dialog has closed.
    Open_Project_Name(Kolvex, dialog->Name_Conf);
    Show_Project_Labels();
}

namespace {

// The longest list one message box shows; the rest is counted.
constexpr std::size_t Check_Lines_Shown = 25;

QString Joined(const std::vector<std::string>& lines) {
    QStringList out;
    for (const std::string& l : lines)
        out << QString::fromStdString(l);
    return out.join(QLatin1Char('\n'));
}

} // namespace

bool TFKolvexeFirmWare::Check_Before_Update() {
    // The same rules as "kolvex check": nothing that the editors would refuse,
    // or that the compiler would build differently, reaches the converter.
    std::vector<TProblem> problems = Check_Project(Project_Files(Kolvex.Dir_Project));
    if (Has_Errors(problems)) {
        Show_Error(this, Txt(Text_Check_Errors) + QStringLiteral("\n\n") +
                             Joined(Problem_Lines(problems, false, Check_Lines_Shown, Text_Table)));
        return false;
    }
    if (problems.empty())
        return true;
    // No errors are left at this point, only lesser findings. A No returns false and stops the
    // update just as an error does.
    return Ask_Yes(this, Txt(Text_Check_Warnings) + QStringLiteral("\n\n") +
                             Joined(Problem_Lines(problems, true, Check_Lines_Shown, Text_Table)) +
                             QStringLiteral("\n\n") + Txt(Text_Check_Go_On));
}

void TFKolvexeFirmWare::Update_Device(int Type_Update) {
    // A folder gone since it was opened would compile to the defaults, and
    // writing the banks would make a new folder of them in its place.
    if (kolvex::Folder_Gone(kolvex::Path_From_Utf8(Kolvex.Dir_Project))) {
        Show_Error(this, Txt(Text_Project_Folder_Gone) + QLatin1Char('\n') + Q(Kolvex.Dir_Project));
        return;
    }
    if (!Check_Before_Update())
        return;
    // The bank files are written only after a successful compile. The status then holds the result
    // of the last step that ran, so the single test below covers both.
    TBank_Images images;
    kolvex::Status done = Compile_Banks(Project_Files(Kolvex.Dir_Project), images);
    if (done)
        done = Write_Bank_Files(Kolvex.Dir_Project, images);
    if (!done) {
        General_Error_Handler(Q(done.reason));
        return;
    }
    auto bytes = [](const std::vector<std::uint8_t>& image) {
        // Copies byte by byte. Zero bytes survive, since std::string keeps its length separately.
        return std::string(image.begin(), image.end());
    };
    const std::string bin = Bank_Dir(Kolvex.Dir_Project);
    // Pairs each path with the bytes held in memory, not read back from disk. It has to stand
    // between the successful write and Show_Window, which returns only when the boot dialog
    // closes.
    Remember_Written_Banks({{Path_Join(bin, Bank_ParGen_Name), bytes(images.ParGen)},
                            {Path_Join(bin, Bank_CAN_Name), bytes(images.CAN)},
                            {Path_Join(bin, Bank_REG_Name), bytes(images.REG)}});
    // TFBoot sets its own form type (USB) when shown.
    Show_Window(Type_Update == 1 ? TWindow_Id::Boot : TWindow_Id::BootCAN);
}

int TFKolvexeFirmWare::Start_Program(const QString& NomeSW, const QString& Parameter, bool tipo) {
    return Main_Start_Program(NomeSW.toStdString(), Parameter.toStdString(), tipo);
}

void TFKolvexeFirmWare::Set_Update_Timer() {
    // A running timer is left alone, because start() would begin its wait again. If the options
    // are accepted 50 s into the first minute, the check still comes 10 s later.
    if (!Version_Check_Wanted(Kolvex))
        Timer_Update->stop();
    else if (!Timer_Update->isActive())
        Timer_Update->start();
}

void TFKolvexeFirmWare::Timer_UpdateTimer() {
    // Check_Version processes events while it waits; with the timer stopped, no further time-out
    // can arrive during the check.
    Timer_Update->stop();
    bool newer = false;
    {
        // The block ends the wait before the answer is shown. If the wait lasted longer, its
        // restoring of the label would come last and undo the answer.
        TWait_State wait(LL_Update, Txt(43));
        newer = Check_Version(Web_Base_Url);
    }
    // The wait put the label back as it was; the answer decides it now.
    Show_Version_Answer(newer);
    Timer_Update->setInterval(Next_Check_Ms);
    Timer_Update->start();
}

// An automatic check comes here twice, by the Answered signal during the wait and by the direct
// call after it, so a repeated call must give the same result. The link text is built anew because
// Set_Web_Base may have changed the address.
void TFKolvexeFirmWare::Show_Version_Answer(bool newer) {
    if (newer)
        Set_Update_Link_Text();
    LL_Update->setVisible(newer);
}

void TFKolvexeFirmWare::LL_UpdateLinkClick(const QString& Link) {
    // Link is the href written by Set_Update_Link_Text. The label only reports the click, so the
    // address has to be opened here.
    platform::Open_Url(Link.toStdString());
}

void TFKolvexeFirmWare::L_NorvaneClick() {
    platform::Open_Url(Home_Url(Web_Base_Url.toStdString()));
}

void TFKolvexeFirmWare::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Centres on the first show only, so a window the user has moved keeps its place when it is
    // hidden and shown again. Without a screen the flag stays false and the next show tries again.
    if (!Centred && screen()) {
        Centred = true;
        // For an available area of 1920 x 1040 at the origin, the centre is (959, 519); less the
        // window's own centre (346, 219), that puts the top left corner at (613, 300).
        move(screen()->availableGeometry().center() - rect().center());
    }
}

void TFKolvexeFirmWare::closeEvent(QCloseEvent* event) {
    Save_Setting();
    // Accepted whatever came of the save, so a settings file that cannot be written does not keep
    // the window open.
    event->accept();
}
