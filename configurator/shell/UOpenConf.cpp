/*
 * Lets the user pick one of the existing projects and leaves the choice in Name_Conf for the
 * caller to read after the dialog is accepted. Each showing reloads the names into SL and fills
 * the list in the same order, so a row number is also an index into SL. Selection changes then
 * keep Name_Conf in step, and an empty name means that nothing is selected.
 */
#include "UOpenConf.h"

#include "UPicture_Button.h"
#include "UProjects.h"
#include "UState.h"
#include "UText.h"
#include "UTitle_Band.h"

#include <QLabel>
#include <QListWidget>

namespace {
constexpr int Button_Width = 96;
constexpr int Button_Height = 30;
constexpr int Margin = 12;
constexpr int List_Top = 92;
} // namespace

TFOpenConf::TFOpenConf(QWidget* parent) : QDialog(parent) {
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    Apply_Window_Style(this);
    resize(377, 351);
    setMinimumSize(300, 220);

    P_Title = new TTitle_Band(this);
    Label1 = new QLabel(this);
    Label1->move(16, 72);
    ListBox1 = new QListWidget(this);
    Btn_OK = new TPicture_Button(this, QStringLiteral("ok"), 20);
    Btn_Cancel = new TPicture_Button(this, QStringLiteral("cancel"), 20);

    // The selection, not the keyboard's current row, names the project: the
    // list makes its first row current when it takes the focus.
    connect(ListBox1, &QListWidget::itemSelectionChanged, this, [this] { ListBox1Click(); });
    // Name_Conf is refreshed before accept(), so the caller reads the row that was double-clicked.
    connect(ListBox1, &QListWidget::itemDoubleClicked, this, [this] {
        ListBox1Click();
        accept();
    });
    connect(Btn_OK, &QPushButton::clicked, this, &QDialog::accept);
    connect(Btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    Btn_OK->setDefault(true);

    Set_Lang();
}

void TFOpenConf::Set_Lang() {
    setWindowTitle(Txt(200));
    P_Title->Set_Texts(QString::fromStdString(Kolvex.SW_Code), Txt(201));
    Label1->setText(Txt(202));
    Label1->adjustSize();
    Btn_OK->setText(Txt(203));
    Btn_OK->setToolTip(Txt(206));
    Btn_Cancel->setText(Txt(204));
    Btn_Cancel->setToolTip(Txt(207));
    ListBox1->setToolTip(Txt(205));
}

void TFOpenConf::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    const int w = width();
    const int h = height();
    P_Title->setGeometry(0, 0, w, 69);
    // At the initial width of 377 the buttons start at 377 - 12 - 96 = 269 and the list is 269 -
    // 12 - 16 = 241 wide. Extra width goes to the list, while the buttons keep their size.
    const int buttons_left = w - Margin - Button_Width;
    ListBox1->setGeometry(16, List_Top, buttons_left - Margin - 16, h - List_Top - Margin);
    Btn_OK->setGeometry(buttons_left, List_Top, Button_Width, Button_Height);
    Btn_Cancel->setGeometry(buttons_left, List_Top + Button_Height + 8, Button_Width,
                            Button_Height);
}

void TFOpenConf::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void TFOpenConf::Load_Existing_Configuration() {
    SL = ::Load_Existing_Configuration(Kolvex.Dir_Projects);
}

int TFOpenConf::Search_Open_Conf(const std::string& snc) const {
    return ::Search_Open_Conf(SL, snc);
}

void TFOpenConf::FormShow() {
    Load_Existing_Configuration();
    // Refilling could otherwise emit itemSelectionChanged and run ListBox1Click on a half-built
    // list; Name_Conf is set directly below instead.
    const QSignalBlocker quiet(ListBox1);
    ListBox1->clear();
    for (const std::string& name : SL)
        ListBox1->addItem(QString::fromStdString(name));
    // Only the open project is preselected: with none, Enter must not open
    // whichever folder happens to come first.
    const int found = Search_Open_Conf(Active_Project_Name(Kolvex));
    // setCurrentRow also selects the row, and -1 leaves no current row. Clearing and then
    // selecting explicitly makes the selection depend on found alone.
    ListBox1->setCurrentRow(found);
    ListBox1->clearSelection();
    if (found >= 0)
        ListBox1->item(found)->setSelected(true);
    Name_Conf = found < 0 ? std::string() : SL[std::size_t(found)];
    ListBox1->setFocus();
}

void TFOpenConf::ListBox1Click() {
    const QList<QListWidgetItem*> chosen = ListBox1->selectedItems();
    const int row = chosen.isEmpty() ? -1 : ListBox1->row(chosen.first());
    // An emptied selection gives row -1 and so an empty name.
    Name_Conf = row >= 0 && row < int(SL.size()) ? SL[std::size_t(row)] : std::string();
}
