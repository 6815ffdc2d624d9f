/*
 * Edits language, internet and table settings on three tabs, holding the choices in the check
 * boxes and Language_In_Use until OK copies them to the shared Kolvex settings. Each showing
 * starts again from Kolvex, so ticks from a cancelled visit are dropped. Languages are browsed
 * page by page: Show_Page and a slot number together index SL_Languages. Picking one reloads the
 * text table at once, although the stored name waits for OK. Version answers, from the button or
 * from the shared event object, end in Show_Version_Answer.
 */
#include "USoftOptions.h"

#include "Desktop.h"
#include "UCheck_Version.h"
#include "ULanguage.h"
#include "ULanguage_List.h"
#include "UMessage.h"
#include "UPicture_Button.h"
#include "UState.h"
#include "UText.h"
#include "UTitle_Band.h"
#include "UVersion.h"
#include "UWait_State.h"

#include <QCheckBox>
#include <QImageReader>
#include <QLabel>
#include <QPixmap>
#include <QTabWidget>

namespace {

constexpr int Flag_Size = 48;

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

// The flag drawn unscaled from its top-left corner, cut to 48 x 48; null when
// the file cannot be read as a picture.
QPixmap Flag_Pixmap(const std::string& path) {
    QImageReader reader(Q(path));
    const QImage image = reader.read();
    if (image.isNull())
        return {};
    // QImage::copy pads whatever lies outside the source, so the size is capped at the picture's
    // own: a 32 x 20 flag stays 32 x 20.
    return QPixmap::fromImage(
        image.copy(0, 0, std::min(image.width(), Flag_Size), std::min(image.height(), Flag_Size)));
}

} // namespace

TFSoftOptions::TFSoftOptions(QWidget* parent) : QDialog(parent), Web_Base(Q(Default_Web_Base())) {
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    Apply_Window_Style(this);
    setFixedSize(509, 373);

    P_Title = new TTitle_Band(this);
    P_Title->setGeometry(0, 0, 509, 69);
    PC_Options = new QTabWidget(this);
    PC_Options->setGeometry(8, 70, 493, 252);
    TS_Language = new QWidget;
    TS_Con_Options = new QWidget;
    TS_Soft_Settings = new QWidget;
    PC_Options->addTab(TS_Language, QString());
    PC_Options->addTab(TS_Con_Options, QString());
    PC_Options->addTab(TS_Soft_Settings, QString());
    // The page must be built before the connections below, which use Btn_Prev and Btn_Next.
    Build_Language_Page();

    CB_En_Con = new QCheckBox(TS_Con_Options);
    CB_En_Con->setGeometry(16, 16, 460, 20);
    CB_Update = new QCheckBox(TS_Con_Options);
    CB_Update->setGeometry(40, 44, 436, 20);
    Btn_Check_Update = new TPicture_Button(TS_Con_Options, QStringLiteral("check_update"), 20);
    Btn_Check_Update->setGeometry(40, 74, 220, 32);
    LL_Check_Update = new QLabel(TS_Con_Options);
    LL_Check_Update->setGeometry(16, 122, 460, 20);
    LL_Check_Update->setTextFormat(Qt::RichText);
    LL_Check_Update->setCursor(Qt::PointingHandCursor);

    CB_Soft_Set_Jump_Table = new QCheckBox(TS_Soft_Settings);
    CB_Soft_Set_Jump_Table->setGeometry(16, 16, 460, 20);
    CB_DoubleClick_Auto_Size = new QCheckBox(TS_Soft_Settings);
    CB_DoubleClick_Auto_Size->setGeometry(16, 44, 460, 20);

    Btn_OK = new TPicture_Button(this, QStringLiteral("ok"), 20);
    Btn_OK->setGeometry(301, 333, 96, 30);
    Btn_Cancel = new TPicture_Button(this, QStringLiteral("cancel"), 20);
    Btn_Cancel->setGeometry(405, 333, 96, 30);

    for (QCheckBox* cb : {CB_En_Con, CB_Update, CB_Soft_Set_Jump_Table, CB_DoubleClick_Auto_Size})
        connect(cb, &QCheckBox::toggled, this, &TFSoftOptions::Update_CheckBox);
    connect(Btn_Prev, &QPushButton::clicked, this, [this] { Btn_NextClick(Btn_Prev); });
    connect(Btn_Next, &QPushButton::clicked, this, [this] { Btn_NextClick(Btn_Next); });
    connect(Btn_Check_Update, &QPushButton::clicked, this, &TFSoftOptions::Btn_Check_UpdateClick);
    connect(LL_Check_Update, &QLabel::linkActivated, this,
            &TFSoftOptions::LL_Check_UpdateLinkClick);
    // An answer announced through this shared object appears in the dialog too, even if the button
    // here was not pressed.
    connect(&Version_Check_Events(), &TVersion_Check_Events::Answered, this,
            &TFSoftOptions::Show_Version_Answer);
    connect(Btn_OK, &QPushButton::clicked, this, &TFSoftOptions::Btn_OKClick);
    connect(Btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);

    // Set_Lang writes to widgets on all three tabs, so it comes after they are created.
    // SL_Languages is still empty here, which is why Set_Lang has a fixed "1 of 1" style label for
    // that case.
    Set_Lang();
}

void TFSoftOptions::Build_Language_Page() {
    L_Sel_Lang = new QLabel(TS_Language);
    L_Sel_Lang->setGeometry(12, 8, 460, 18);
    for (int k = 0; k < Langs_Per_Page; ++k) {
        // Slots run down two columns of three: k = 4 gives left 250 and top 32 + 1 * 52 = 84, the
        // middle of the right column.
        const int left = k < 3 ? 16 : 250;
        const int top = 32 + (k % 3) * 52;
        I_L[k] = new TClick_Label(TS_Language);
        I_L[k]->setGeometry(left, top, Flag_Size, Flag_Size);
        I_L[k]->setAlignment(Qt::AlignLeft | Qt::AlignVCenter); // level with the name
        L_L[k] = new TClick_Label(TS_Language);
        L_L[k]->setGeometry(left + Flag_Size + 10, top, 164, Flag_Size);
        L_L[k]->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        for (TClick_Label* c : {I_L[k], L_L[k]}) {
            c->setCursor(Qt::PointingHandCursor);
            // The flag and the name of a slot act alike. k is captured by value because the loop
            // variable is gone when a click arrives, and slots are passed on counted from 1.
            connect(c, &TClick_Label::clicked, this, [this, k] { LangClick(k + 1); });
        }
    }
    Btn_Prev = new TPicture_Button(TS_Language, QStringLiteral("previous"), 16);
    Btn_Prev->setGeometry(12, 192, 110, 28);
    L_Page_Lang = new QLabel(TS_Language);
    L_Page_Lang->setGeometry(130, 192, 229, 28);
    L_Page_Lang->setAlignment(Qt::AlignCenter);
    Btn_Next = new TPicture_Button(TS_Language, QStringLiteral("next"), 16);
    Btn_Next->setGeometry(367, 192, 110, 28);
    Btn_Next->setLayoutDirection(Qt::RightToLeft); // picture after the caption
    for (TPicture_Button* b : {Btn_Prev, Btn_Next})
        b->setStyleSheet(b->styleSheet() + QStringLiteral("QPushButton { text-align: center; }"));
}

void TFSoftOptions::Set_Lang() {
    setWindowTitle(Txt(300));
    P_Title->Set_Texts(Q(Kolvex.SW_Code), Txt(301));
    PC_Options->setTabText(0, Txt(302));
    PC_Options->setTabText(1, Txt(303));
    PC_Options->setTabText(2, Txt(319));
    Show_Selected_Language();
    // After a language switch the page shown stays; its label keeps its numbers.
    if (SL_Languages.empty())
        L_Page_Lang->setText(Txt(305) + QStringLiteral("1") + Txt(306) + QStringLiteral("1"));
    else
        Update_Lang_Page(Show_Page);
    Btn_Prev->setText(Txt(307));
    Btn_Next->setText(Txt(308));
    CB_En_Con->setText(Txt(309));
    CB_Update->setText(Txt(310));
    Btn_Check_Update->setText(Txt(311));
    Btn_OK->setText(Txt(312));
    Btn_Cancel->setText(Txt(313));
    CB_Soft_Set_Jump_Table->setText(Txt(320));
    CB_DoubleClick_Auto_Size->setText(Txt(321));
}

void TFSoftOptions::Show_Selected_Language() {
    L_Sel_Lang->setText(Txt(304) + Q(Language_In_Use));
}

void TFSoftOptions::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void TFSoftOptions::FormShow() {
    // This must precede Create_Lang_List, which shows the name in its heading.
    Language_In_Use = Kolvex.Language_Name;
    Create_Lang_List();
    // toggled fires only on a change, so this direct call sets the enabled states even when the
    // stored values equal the ticks already shown.
    Update_CheckBox();
    // An answer from an earlier showing is not carried over.
    LL_Check_Update->hide();
    PC_Options->setCurrentWidget(TS_Language);
    CB_En_Con->setChecked(Kolvex.Enable_Internet);
    CB_Update->setChecked(Kolvex.Enable_Update);
    CB_Soft_Set_Jump_Table->setChecked(Kolvex.Enable_Jump_Field);
    CB_DoubleClick_Auto_Size->setChecked(Kolvex.Enable_Auto_Size);
}

void TFSoftOptions::Create_Lang_List() {
    SL_Languages = List_Language_Files(Kolvex.Dir_Language);
    Show_Page = 1;
    Update_Lang_Page(1);
}

void TFSoftOptions::Update_Lang_Page(int Num_Page) {
    Show_Selected_Language();
    const int count = int(SL_Languages.size());
    const int pages = Lang_Page_Count(count);
    L_Page_Lang->setText(Txt(305) + QString::number(Num_Page) + Txt(306) + QString::number(pages));
    Btn_Prev->setVisible(Num_Page != 1);
    Btn_Next->setVisible(Num_Page != pages);
    const int on_page = Langs_On_Page(count, Num_Page);
    for (int k = 0; k < Langs_Per_Page; ++k) {
        const bool filled = k < on_page;
        L_L[k]->setVisible(filled);
        I_L[k]->setVisible(filled);
        if (!filled)
            continue;
        // With six slots to a page, slot k = 0 of page 2 is entry (2 - 1) * 6 + 0 = 6, the seventh
        // language.
        const std::string name =
            Language_Of_File(SL_Languages[std::size_t((Num_Page - 1) * Langs_Per_Page + k)]);
        L_L[k]->setText(Q(name));
        const std::string flag = Flag_Picture(Kolvex.Dir_Language, name);
        const QPixmap picture = flag.empty() ? QPixmap() : Flag_Pixmap(flag);
        I_L[k]->setPixmap(picture);
        // Without a readable flag the picture label is hidden; the name beside it remains visible
        // and clickable.
        I_L[k]->setVisible(!picture.isNull());
    }
}

// Steps one page in the direction of the button passed as Sender. A step past the first or last
// page leaves Show_Page alone, and the current page is just drawn again.
void TFSoftOptions::Btn_NextClick(QObject* Sender) {
    const int pages = Lang_Page_Count(int(SL_Languages.size()));
    if (Sender == Btn_Next && pages >= Show_Page + 1)
        ++Show_Page;
    else if (Sender == Btn_Prev && Show_Page - 1 > 0)
        --Show_Page;
    Update_Lang_Page(Show_Page);
}

void TFSoftOptions::LangClick(int slot) {
    // Slots count from 1 here: slot 3 on page 2, with six to a page, is entry 6 + 3 - 1 = 8. The
    // check below covers a slot beyond the end of the list.
    const std::size_t entry = std::size_t((Show_Page - 1) * Langs_Per_Page + slot - 1);
    if (entry >= SL_Languages.size())
        return;
    const std::string name = Language_Of_File(SL_Languages[entry]);
    if (!Ask_Yes(this, Txt(316) + Q(Language_In_Use) + Txt(317) + Q(name) + Txt(318)))
        return;
    Language_In_Use = name;
    // The table follows the new language at once; the setting changes only on OK.
    const std::string remembered = Kolvex.Language_Name;
    // The shared name is changed only while the table loads and is put back before the windows are
    // updated, so Change_Language still sees the name from before the click.
    Kolvex.Language_Name = name;
    Load_Language(Kolvex.Language_Name, Kolvex.Dir_Language);
    Kolvex.Language_Name = remembered;
    if (Change_Language)
        Change_Language();
    else
        Set_Lang();
    Show_Selected_Language();
}

void TFSoftOptions::Update_CheckBox() {
    // The order matters, since the next line reads the enabled state set here. Turning internet
    // off greys out CB_Update and the button but keeps the tick, so OK can store Enable_Update as
    // true with Enable_Internet false.
    CB_Update->setEnabled(CB_En_Con->isChecked());
    Btn_Check_Update->setEnabled(CB_Update->isEnabled() && CB_Update->isChecked());
}

void TFSoftOptions::Btn_OKClick() {
    // The settings are written before accept(), so they are in place when the caller learns that
    // the dialog was accepted.
    Kolvex.Language_Name = Language_In_Use;
    Kolvex.Enable_Internet = CB_En_Con->isChecked();
    Kolvex.Enable_Update = CB_Update->isChecked();
    Kolvex.Enable_Jump_Field = CB_Soft_Set_Jump_Table->isChecked();
    Kolvex.Enable_Auto_Size = CB_DoubleClick_Auto_Size->isChecked();
    accept(); // the main window saves the settings and sets its timer
}

bool TFSoftOptions::Check_Version() const {
    return ::Check_Version(Web_Base);
}

void TFSoftOptions::Btn_Check_UpdateClick() {
    bool newer = false;
    {
        TWait_State wait(LL_Check_Update, Txt(322));
        newer = Check_Version();
    }
    // The wait put the label back as it was; the answer decides it now.
    Show_Version_Answer(newer);
}

void TFSoftOptions::Show_Version_Answer(bool newer) {
    if (newer) {
        // The two-argument arg() fills both places in one pass, so a percent sequence inside the
        // address is not taken for a place marker. Escaping keeps quotes and ampersands from
        // breaking the markup.
        LL_Check_Update->setText(QStringLiteral("<a href=\"%1\">%2</a>")
                                     .arg(Q(Download_Url(Web_Base.toStdString())).toHtmlEscaped(),
                                          Txt(314).toHtmlEscaped()));
    } else {
        // The label is set to rich text, so plain wording is escaped as well.
        LL_Check_Update->setText(Txt(315).toHtmlEscaped());
    }
    LL_Check_Update->show();
}

void TFSoftOptions::LL_Check_UpdateLinkClick(const QString& Link) {
    // QLabel does not open links itself unless told to; it emits linkActivated, and the address is
    // handed to the system here.
    platform::Open_Url(Link.toStdString());
}
