#include "UCAN_Frames_Table.h"

#include "UComon.h"
#include "UEditor_Texts.h"
#include "UEditor_Widgets.h"
#include "UMessage.h"
#include "UProjectCheck.h"
#include "UText.h"
#include "UTitle_Band.h"

#include <QAbstractButton>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QShowEvent>
#include <QStyleOptionHeader>
#include <QStylePainter>
#include <QVBoxLayout>

// ---- the table ----

TFrame_Grid::TFrame_Grid(QWidget* parent) : QTableWidget(parent) {
    if (auto* corner = findChild<QAbstractButton*>())
        corner->installEventFilter(this);
}

void TFrame_Grid::Set_Corner_Text(const QString& text) {
    Corner_Text = text;
    if (auto* corner = findChild<QAbstractButton*>())
        corner->update();
}

void TFrame_Grid::keyPressEvent(QKeyEvent* event) {
    int key = event->key();
    Grid_Enter_Next_Field(*this, key);
    if (key == 0) {
        event->accept();
        return;
    }
    QTableWidget::keyPressEvent(event);
}

bool TFrame_Grid::eventFilter(QObject* watched, QEvent* event) {
    auto* corner = qobject_cast<QAbstractButton*>(watched);
    if (corner && event->type() == QEvent::Paint) {
        // The corner button draws no text of its own.
        QStyleOptionHeader opt;
        opt.initFrom(corner);
        opt.rect = corner->rect();
        opt.text = Corner_Text;
        opt.textAlignment = Qt::AlignCenter;
        opt.position = QStyleOptionHeader::OnlyOneSection;
        QStylePainter painter(corner);
        painter.drawControl(QStyle::CE_Header, opt);
        return true;
    }
    return QTableWidget::eventFilter(watched, event);
}

// ---- the window ----

TCAN_Frames_Table::TCAN_Frames_Table(const TFrames_Table_Params& params, QWidget* parent)
    : TEditor_Dialog(parent), Params(params) {
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);
    Apply_Window_Style(this);

    P_Title = new TTitle_Band(this);

    ASG = new TFrame_Grid(this);
    ASG->setColumnCount(5);
    ASG->setRowCount(Row_Count);
    ASG->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                         QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    ASG->verticalHeader()->setFixedWidth(40);
    ASG->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    ASG->verticalHeader()->setDefaultSectionSize(ASG->fontMetrics().height() + 6);
    ASG->verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    ASG->horizontalHeader()->setStretchLastSection(true);
    const QStringList types{QString::fromLatin1(Type_11_Bits), QString::fromLatin1(Type_29_Bits)};
    for (int c = 0; c < 5; ++c) {
        const TFrame_Column& col = Params.Columns[c];
        switch (col.Kind) {
        case TFrame_Column_Kind::Text:
            ASG->setItemDelegateForColumn(c, new TText_Delegate(ASG));
            break;
        case TFrame_Column_Kind::Type_List:
            ASG->setItemDelegateForColumn(c, new TList_Delegate(ASG, types));
            break;
        case TFrame_Column_Kind::Check_Box:
            ASG->setItemDelegateForColumn(c, new TCheck_Box_Delegate(ASG));
            break;
        }
        ASG->setColumnWidth(c, col.Width);
        ASG->setHorizontalHeaderItem(c, new QTableWidgetItem);
        for (int r = 0; r < Row_Count; ++r) {
            auto* item = new QTableWidgetItem;
            item->setBackground(col.Colour);
            ASG->setItem(r, c, item);
        }
    }
    connect(ASG->horizontalHeader(), &QHeaderView::sectionDoubleClicked, this,
            [this](int column) { Grid_Auto_Size_Column(*ASG, Grid_Title_Row, column); });

    P_Buttons = new QWidget(this);
    P_Buttons->setFixedHeight(40);
    Btn_OK = Make_Button(P_Buttons, 16, 6, 110, 28, "ok");
    Btn_Cancel = Make_Button(P_Buttons, 134, 6, 110, 28, "cancel");
    Btn_DelRow = Make_Button(P_Buttons, 252, 6, 110, 28);
    Btn_InsRow = Make_Button(P_Buttons, 370, 6, 110, 28);
    Btn_CopyRow = Make_Button(P_Buttons, 488, 6, 110, 28);
    Btn_PasteRow = Make_Button(P_Buttons, 606, 6, 110, 28);
    for (QPushButton* b : {Btn_OK, Btn_Cancel, Btn_DelRow, Btn_InsRow, Btn_CopyRow, Btn_PasteRow})
        b->setAutoDefault(false); // Enter belongs to the table
    connect(Btn_OK, &QPushButton::clicked, this, &TCAN_Frames_Table::Btn_OKClick);
    connect(Btn_Cancel, &QPushButton::clicked, this, &TCAN_Frames_Table::reject);
    connect(Btn_DelRow, &QPushButton::clicked, this, &TCAN_Frames_Table::Btn_DelRowClick);
    connect(Btn_InsRow, &QPushButton::clicked, this, &TCAN_Frames_Table::Btn_InsRowClick);
    connect(Btn_CopyRow, &QPushButton::clicked, this, &TCAN_Frames_Table::Btn_CopyRowClick);
    connect(Btn_PasteRow, &QPushButton::clicked, this, &TCAN_Frames_Table::Btn_PasteRowClick);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(P_Title);
    layout->addWidget(ASG, 1);
    layout->addWidget(P_Buttons);

    setMinimumSize(730, 69 + 40 + 120);
    resize(800, 337);
    Set_Lang();
}

void TCAN_Frames_Table::Set_Lang() {
    setWindowTitle(Txt(Txt_Index(0)));
    P_Title->Set_Texts(QString::fromStdString(Kolvex.SW_Code), Txt(Txt_Index(1)));
    QPushButton* buttons[] = {Btn_OK,     Btn_Cancel,  Btn_DelRow,
                              Btn_InsRow, Btn_CopyRow, Btn_PasteRow};
    for (int i = 0; i < 6; ++i) {
        buttons[i]->setText(Txt(Txt_Index(2 + i)));
        buttons[i]->setToolTip(Txt(Txt_Index(14 + i)));
    }
    ASG->Set_Corner_Text(Txt(Txt_Index(8)));
    Hint_Tab.clear();
    for (int c = 0; c < 5; ++c) {
        Hint_Tab << Txt(Txt_Index(20 + c));
        QTableWidgetItem* title = ASG->horizontalHeaderItem(c);
        title->setText(Txt(Txt_Index(9 + c)));
        title->setToolTip(Hint_Tab[c]);
    }
}

void TCAN_Frames_Table::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TCAN_Frames_Table::FormShow() {
    std::vector<TCob_Row> rows;
    TRead_Result r = Read_Cob_File(Kolvex.*Params.File, rows);
    // A file that could not be read is never replaced unseen: OK first keeps
    // it aside, and refuses when even that cannot be done.
    Bad_File = r.Failed();
    if (r.Failed())
        rows.clear();
    Load_Rows(rows);
    Row_Origins.Reset(Row_Count, int(rows.size()));
    Loaded_Rows = Table_Rows();
    Loaded_Origins = Row_Origins.Of_Rows();
    Do_Copy = false;
    ASG->setCurrentCell(0, 0);
    ASG->scrollToTop();
    Report_Read_Failure(
        this, r, r.State == TFile_State::Not_Well_Formed ? Kolvex.*Params.File : std::string());
    if (rows.size() > std::size_t(Row_Count))
        Show_Info(this, Txt(Text_File_Too_Many_Frames)
                            .arg(QString::fromStdString(Kolvex.*Params.File))
                            .arg(rows.size()));
}

bool TCAN_Frames_Table::Has_Changes() const {
    return Table_Rows() != Loaded_Rows || Row_Origins.Of_Rows() != Loaded_Origins;
}

void TCAN_Frames_Table::Load_Rows(const std::vector<TCob_Row>& rows) {
    static const TCob_Row empty;
    for (int r = 0; r < Row_Count; ++r) {
        const TCob_Row& row = std::size_t(r) < rows.size() ? rows[std::size_t(r)] : empty;
        for (int c = 0; c < 5; ++c)
            ASG->item(r, c)->setText(QString::fromStdString(row.*Params.Columns[c].Field));
    }
}

std::vector<TCob_Row> TCAN_Frames_Table::Table_Rows() const {
    std::vector<TCob_Row> rows(Row_Count);
    for (int r = 0; r < Row_Count; ++r)
        for (int c = 0; c < 5; ++c)
            rows[std::size_t(r)].*Params.Columns[c].Field = ASG->item(r, c)->text().toStdString();
    return rows;
}

bool TCAN_Frames_Table::Controllo_dati() {
    TFrame_Check check = Check_Frame_Rows(Table_Rows());
    if (check.Fault == TFrame_Fault::None)
        return true;
    TDirection dir = Params.Direction;
    Show_Error(this, Txt(Frame_Error_Row_Text(dir)) + QString::number(check.Row) +
                         Txt(Frame_Fault_Text(dir, check.Fault)));
    return false;
}

bool TCAN_Frames_Table::Close_Gap_Rows() {
    std::vector<TCob_Row> rows = Table_Rows();
    std::vector<int> below = Rows_Below_Gap(rows);
    if (below.empty())
        return true;
    if (!Ask_Yes(this, Txt(Text_Rows_Below_Gap).arg(QString::fromStdString(Row_List_Text(below)))))
        return false;
    std::vector<int> origins = Row_Origins.Of_Rows();
    Close_Gaps(rows, origins);
    Load_Rows(rows);
    Row_Origins.Set(std::move(origins));
    return true;
}

bool TCAN_Frames_Table::Accept_Dropped_File_Rows() {
    if (Row_Origins.File_Rows() <= Row_Count)
        return true;
    return Ask_Yes(this, Txt(Text_Ok_Drops_Frames).arg(Row_Origins.File_Rows()));
}

bool TCAN_Frames_Table::Save_With_Map() {
    std::vector<TCob_Row> rows = Table_Rows();
    rows.resize(Frame_Rows_Used(rows));
    std::vector<int> saved(Row_Origins.Of_Rows().begin(),
                           Row_Origins.Of_Rows().begin() + std::ptrdiff_t(rows.size()));
    const std::string& map_path = Kolvex.*Params.Map_File;
    TMap_Follow map = Follow_Frames(map_path, Frame_Renumbering(saved, Row_Origins.File_Rows()));
    if (map.Map_File.Failed()) {
        Show_Error(this, Txt(Text_Map_Cannot_Follow) + QLatin1Char('\n') +
                             QString::fromStdString(map.Map_File.Reason));
        return false;
    }
    if (map.Dropped > 0 && !Ask_Yes(this, Txt(Text_Registers_Of_Deleted_Frames)
                                              .arg(map.Dropped)
                                              .arg(QString::fromStdString(map_path))))
        return false;
    kolvex::Status s =
        Save_Frames_With_Map(Params.Direction, Kolvex.*Params.File, rows, Bad_File, map_path, map);
    if (!s) {
        Report_Write_Failure(this, s);
        return false;
    }
    Bad_File = false;
    return true;
}

void TCAN_Frames_Table::Btn_OKClick() {
    if (!Close_Gap_Rows() || !Accept_Dropped_File_Rows() || !Controllo_dati() || !Save_With_Map())
        return;
    accept();
}

void TCAN_Frames_Table::Btn_DelRowClick() {
    int row = ASG->currentRow();
    if (row < 0)
        return;
    if (Ask_Yes(this, Txt(Txt_Index(30)) + QString::number(row + 1))) {
        Grid_Delete_Row(row, *ASG);
        Row_Origins.Delete_Row(row);
    }
}

void TCAN_Frames_Table::Btn_InsRowClick() {
    int row = ASG->currentRow();
    if (row < 0)
        return;
    Grid_Insert_Row(row, *ASG);
    Row_Origins.Insert_Row(row);
}

void TCAN_Frames_Table::Btn_CopyRowClick() {
    if (ASG->currentRow() < 0)
        return;
    Grid_Copy_Row(*ASG, ASG->currentRow());
    Do_Copy = true;
}

void TCAN_Frames_Table::Btn_PasteRowClick() {
    int row = ASG->currentRow();
    std::vector<TCob_Row> before = Table_Rows();
    Grid_Paste_Row(*ASG, row, Do_Copy);
    // A row pasted over holds another frame now: the registers made for the
    // one it held do not belong to it.
    if (row >= 0 && Table_Rows()[std::size_t(row)] != before[std::size_t(row)])
        Row_Origins.Replace_Row(row);
}
