/*
 * Shows the project's registers in a table and copies a polling thread's results into it on a
 * timer. Load fills rows_ and the table together, and Start hands the addresses to a new
 * TModbus_Poller in the same order, so index i means the same register in rows_, in the table and
 * in the poller's states. poller_ is the running state itself: it exists from Start to Stop, and
 * Refresh and Write_Register do nothing without it. A write is only queued here, and its outcome
 * comes back through a later Refresh. Reloading, closing and destroying the window go through Stop
 * first, which joins the thread.
 */
#include "UModbus_Monitor.h"

#include "Desktop.h"
#include "IntText.h"
#include "UGateway_Map.h"
#include "UMessage.h"
#include "UPort_List.h"
#include "UProjectFiles.h"
#include "UState.h"
#include "UText.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int Refresh_Ms = 250;
// The baud box is not editable, so setCurrentText in Load can select only a rate listed here.
const int Bauds[] = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
// The order matters twice: Load uses the project's parity number as an index into this list, and
// Start uses the index to pick a letter from "NOE".
const char* const Parities[] = {"NONE", "ODD", "EVEN"};

// The order must match the header labels in Set_Lang and the sample texts in Fit_Columns, which
// are both given by position.
enum TColumn {
    Col_Address,
    Col_Number,
    Col_Map,
    Col_Frame,
    Col_Bytes,
    Col_Value,
    Col_Hex,
    Col_Age,
    Col_State,
    Col_Count
};

// Fixed-width hexadecimal: 4 digits for a register value, 3 or 8 for a CAN identifier.
QString Hex(std::uint32_t v, int digits) {
    return QString::fromStdString(kolvex::Hex_0x(v, digits));
}

} // namespace

TFModbus_Monitor::TFModbus_Monitor(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FModbus_Monitor"));
    auto* top = new QGridLayout;
    RB_Serial = new QRadioButton(this);
    RB_Tcp = new QRadioButton(this);
    RB_Serial->setChecked(true);
    CB_Port = new QComboBox(this);
    CB_Port->setEditable(true);
    CB_Port->setMinimumWidth(160);
    CB_Baud = new QComboBox(this);
    for (int b : Bauds)
        CB_Baud->addItem(QString::number(b));
    CB_Parity = new QComboBox(this);
    for (const char* p : Parities)
        CB_Parity->addItem(QString::fromLatin1(p));
    E_Slave = new QLineEdit(this);
    E_Slave->setMaximumWidth(50);
    E_Tcp = new QLineEdit(QStringLiteral("127.0.0.1:1502"), this);
    CB_Input = new QCheckBox(this);
    Btn_Start = new QPushButton(this);
    Btn_Write = new QPushButton(this);
    Btn_Write->setEnabled(false);
    L_Link = new QLabel(this);
    L_Link->setWordWrap(true);
    top->addWidget(RB_Serial, 0, 0);
    top->addWidget(CB_Port, 0, 1);
    top->addWidget(CB_Baud, 0, 2);
    top->addWidget(CB_Parity, 0, 3);
    top->addWidget(E_Slave, 0, 4);
    top->addWidget(RB_Tcp, 1, 0);
    top->addWidget(E_Tcp, 1, 1, 1, 2);
    top->addWidget(CB_Input, 1, 3, 1, 2);
    top->addWidget(Btn_Start, 0, 5);
    top->addWidget(Btn_Write, 1, 5);
    Grid = new QTableWidget(0, Col_Count, this);
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid->verticalHeader()->hide();
    Grid->horizontalHeader()->setStretchLastSection(true);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(L_Link);
    layout->addWidget(Grid);
    resize(820, 520);
    // Created idle: Start and Stop switch it, so no refresh runs without a poller.
    timer_ = new QTimer(this);
    timer_->setInterval(Refresh_Ms);
    connect(timer_, &QTimer::timeout, this, &TFModbus_Monitor::Refresh);
    connect(Btn_Start, &QPushButton::clicked, this, [this] { Running() ? Stop() : Start(); });
    connect(Btn_Write, &QPushButton::clicked, this, &TFModbus_Monitor::Write_Register);
    // Only a transmit register can be written, and only while polling. The current row is -1 when
    // there is none, so its sign is tested before the cast to an unsigned index.
    connect(Grid, &QTableWidget::itemSelectionChanged, this, [this] {
        const int r = Grid->currentRow();
        Btn_Write->setEnabled(Running() && r >= 0 && std::size_t(r) < rows_.size() &&
                              rows_[std::size_t(r)].transmit);
    });
    // Comes last because it sets texts on the widgets made above and measures the grid's columns.
    Set_Lang();
}

// Stop still updates buttons, labels and cells. That works here because the child widgets are
// deleted later, by the base class's destructor.
TFModbus_Monitor::~TFModbus_Monitor() {
    Stop();
}

// Can run again while polling, so the start button's text follows Running() instead of going back
// to the idle one.
void TFModbus_Monitor::Set_Lang() {
    setWindowTitle(Txt(75));
    RB_Serial->setText(Txt(77));
    RB_Tcp->setText(Txt(81));
    CB_Input->setText(Txt(95));
    Btn_Start->setText(Txt(Running() ? 83 : 82));
    Btn_Write->setText(Txt(92));
    CB_Baud->setToolTip(Txt(78));
    CB_Parity->setToolTip(Txt(79));
    E_Slave->setToolTip(Txt(80));
    Grid->setHorizontalHeaderLabels(
        {Txt(84), Txt(85), Txt(1390), Txt(86), Txt(87), Txt(88), Txt(89), Txt(90), Txt(91)});
    Fit_Columns();
}

void TFModbus_Monitor::Fit_Columns() {
    // Wide enough for the title and for what polling will write in.
    const QFontMetrics header = Grid->horizontalHeader()->fontMetrics();
    const QFontMetrics cell = Grid->fontMetrics();
    // One sample per column, in TColumn order. An empty sample leaves the column to its title
    // here; Load also sizes columns to their contents.
    const QString widest[Col_Count] = {QStringLiteral("65535"),
                                       QStringLiteral("465536 / 365536"),
                                       QString(),
                                       QString(),
                                       QStringLiteral("8/8"),
                                       QStringLiteral("65535"),
                                       QStringLiteral("0x0000"),
                                       Txt(98).arg(999999),
                                       QString()};
    for (int c = 0; c < Col_Count; ++c) {
        const QTableWidgetItem* title = Grid->horizontalHeaderItem(c);
        const int need = std::max(header.horizontalAdvance(title ? title->text() : QString()),
                                  cell.horizontalAdvance(widest[c])) +
                         24;
        // Columns only grow here: a width that is already larger, from the contents or set by the
        // user, is kept.
        Grid->setColumnWidth(c, std::max(Grid->columnWidth(c), need));
    }
}

// Polling ends before the rows go, since the poller's states are matched to them by index. When
// the mapping cannot be read, the table stays empty and the line settings keep their values.
bool TFModbus_Monitor::Load(const std::string& dir) {
    Stop();
    rows_.clear();
    Grid->setRowCount(0);
    TBank_Content banks;
    const kolvex::Status s = Load_Mapping(dir, banks);
    if (!s) {
        Show_Error(this, Txt(1388).arg(QString::fromStdString(s.reason)));
        return false;
    }
    // Mnemonics live only in the project's frame files.
    const TProject_Files files = Project_Files(dir);
    std::vector<TCob_Row> receive, transmit;
    Read_Cob_File(files.File_RCobDef, receive);
    Read_Cob_File(files.File_TCobDef, transmit);
    for (const TBank_Register& r : banks.Registers) {
        QString frame;
        // A register whose frame index is out of range still gets its row, with the frame text
        // left empty.
        if (r.Frame < banks.Frames.size()) {
            const TBank_Frame& f = banks.Frames[r.Frame];
            // A 29-bit identifier takes 8 hexadecimal digits, an 11-bit one 3.
            frame = Hex(f.CobID, f.Bits_29 ? 8 : 3);
            // Receive frames come first in banks.Frames, while the two project files are separate
            // lists. With a Receive_Count of 3, transmit frame 5 is entry 2 of the transmit list.
            // An entry past the list's end leaves the identifier without a mnemonic.
            const std::size_t at = f.Receive ? r.Frame : r.Frame - banks.Receive_Count;
            const auto& list = f.Receive ? receive : transmit;
            if (at < list.size() && !list[at].Mnemonic.empty())
                frame += QStringLiteral(" ") + QString::fromStdString(list[at].Mnemonic);
        }
        rows_.push_back(
            {r.Address, !r.Receive, frame, QString::fromStdString(Bytes_Text(r.High, r.Low))});
    }
    CB_Baud->setCurrentText(QString::number(banks.Serial_Rate));
    // A parity number outside the list (banks of an earlier compiler) is the
    // list's default, as for every other reader.
    CB_Parity->setCurrentIndex(banks.Parity < std::uint32_t(Par_Ser_List.Count)
                                   ? int(banks.Parity)
                                   : Par_Ser_List.Default);
    E_Slave->setText(QString::number(banks.Device_Address));
    Grid->setRowCount(int(rows_.size()));
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const TRow& r = rows_[i];
        const int row = int(i);
        auto set = [&](int col, const QString& text) {
            Grid->setItem(row, col, new QTableWidgetItem(text));
        };
        set(Col_Address, QString::number(r.address));
        set(Col_Number, QString::fromStdString(Master_Number(r.address, false) + " / " +
                                               Master_Number(r.address, true)));
        set(Col_Map, Txt(r.transmit ? 1387 : 1386));
        set(Col_Frame, r.frame);
        set(Col_Bytes, r.bytes);
        // The polled columns get empty items now because Refresh calls setText on item() without
        // testing for null.
        for (int col : {Col_Value, Col_Hex, Col_Age, Col_State})
            set(col, QString());
    }
    // Fitting to the contents comes first, as it may narrow columns whose cells are still empty.
    // Fit_Columns then widens them for the values to come.
    Grid->resizeColumnsToContents();
    Fit_Columns();
    return true;
}

// Checks all the settings before it changes anything: a bad entry shows a message and leaves the
// window idle and editable.
void TFModbus_Monitor::Start() {
    if (Running())
        return;
    TMonitor_Link link;
    link.tcp = RB_Tcp->isChecked();
    link.input_registers = CB_Input->isChecked();
    if (link.tcp) {
        const QString text = E_Tcp->text().trimmed();
        const int colon = text.lastIndexOf(QLatin1Char(':'));
        link.host = text.left(colon).toStdString();
        const auto port = kolvex::Parse_Int(text.mid(colon + 1).toStdString());
        if (colon <= 0 || !port || *port < 1 || *port > 65535) {
            Show_Error(this, Txt(97).arg(Txt(81) + QStringLiteral(": HOST:PORT")));
            return;
        }
        link.port = *port;
    } else {
        link.serial_port = Chosen_Port(CB_Port).toStdString();
        link.baud = CB_Baud->currentText().toInt();
        // Index 0, 1 or 2 gives 'N', 'O' or 'E'. No selection is index -1, which is raised to 0
        // and so means no parity.
        link.parity = "NOE"[std::max(0, CB_Parity->currentIndex())];
    }
    const auto slave = kolvex::Parse_Int(E_Slave->text().toStdString());
    // 1 to 247 are the addresses of single Modbus slaves; 0 is the broadcast, which gets no answer
    // to read. The slave number is checked for TCP too, the port name only for a serial link.
    if (!slave || *slave < 1 || *slave > 247 || (!link.tcp && link.serial_port.empty())) {
        Show_Error(this, Txt(97).arg(Txt(80) + QStringLiteral(" 1..247")));
        return;
    }
    link.slave = *slave;
    // Duplicates stay in the list, so the poller returns one state per table row.
    std::vector<std::uint16_t> addresses;
    for (const TRow& r : rows_)
        addresses.push_back(r.address);
    poller_ = std::make_unique<TModbus_Poller>(link, std::move(addresses));
    poller_->Start();
    timer_->start();
    Btn_Start->setText(Txt(83));
    // The poller works on its own copy of the settings, so a change made now would have no effect
    // until the next start.
    for (QWidget* w : std::initializer_list<QWidget*>{RB_Serial, RB_Tcp, CB_Port, CB_Baud,
                                                      CB_Parity, E_Slave, E_Tcp, CB_Input})
        w->setEnabled(false);
}

// Does nothing when idle, so the several ways of closing the window may each call it.
void TFModbus_Monitor::Stop() {
    if (!poller_)
        return;
    timer_->stop();
    // Joins the thread, so this call can wait for a request in progress. The Refresh after it
    // shows the final states and must come before the reset, because it returns at once without a
    // poller.
    poller_->Stop();
    Refresh();
    poller_.reset();
    Btn_Start->setText(Txt(82));
    Btn_Write->setEnabled(false);
    for (QWidget* w : std::initializer_list<QWidget*>{RB_Serial, RB_Tcp, CB_Port, CB_Baud,
                                                      CB_Parity, E_Slave, E_Tcp, CB_Input})
        w->setEnabled(true);
}

void TFModbus_Monitor::Refresh() {
    if (!poller_)
        return;
    const auto states = poller_->States();
    const auto now = std::chrono::steady_clock::now();
    // States() returned a copy, so the cells are filled without holding the poller's lock.
    for (std::size_t i = 0; i < states.size() && i < rows_.size(); ++i) {
        const TRegister_State& s = states[i];
        const int row = int(i);
        Grid->item(row, Col_Value)->setText(s.value ? QString::number(*s.value) : QString());
        Grid->item(row, Col_Hex)->setText(s.value ? Hex(*s.value, 4) : QString());
        // The age counts from the last change of the value, not from the last read. A register not
        // read yet has no value and no meaningful time, so its cell stays empty.
        const auto age = std::chrono::duration_cast<std::chrono::seconds>(now - s.changed);
        Grid->item(row, Col_Age)->setText(s.value ? Txt(98).arg(age.count()) : QString());
        // A failed read leaves the value in place, so a row can show its last known value beside
        // the current error.
        Grid->item(row, Col_State)->setText(QString::fromStdString(s.error));
    }
    const std::string link = poller_->Link_Error();
    L_Link->setText(link.empty() ? QString() : Txt(97).arg(QString::fromStdString(link)));
    // Taking the result also clears it, so a failure is reported once. An empty text means the
    // write succeeded, and nothing is shown.
    if (const auto written = poller_->Take_Write_Result(); written && !written->empty())
        Show_Error(this, Txt(96).arg(QString::fromStdString(*written)));
}

// Tests the row again instead of relying on the button's state, then asks for a value and for
// confirmation. Cancelling either question writes nothing.
void TFModbus_Monitor::Write_Register() {
    const int r = Grid->currentRow();
    if (!poller_ || r < 0 || std::size_t(r) >= rows_.size() || !rows_[std::size_t(r)].transmit)
        return;
    const TRow& row = rows_[std::size_t(r)];
    bool ok = false;
    const QString text = QInputDialog::getText(this, Txt(75), Txt(94).arg(row.address),
                                               QLineEdit::Normal, QString(), &ok);
    if (!ok)
        return;
    const auto value = kolvex::Parse_Int(text.trimmed().toStdString());
    // A register holds 16 bits: 65535 is accepted, while 65536 would become 0 in the cast below.
    if (!value || *value < 0 || *value > 65535) {
        Show_Error(this, Txt(1389));
        return;
    }
    if (!Ask_Yes(
            this,
            Txt(93).arg(*value).arg(Hex(std::uint32_t(*value), 4)).arg(row.address).arg(row.frame)))
        return;
    // Returns before anything is sent. The table changes only when a later read brings the new
    // value.
    poller_->Write(row.address, std::uint16_t(*value));
}

// The port list is read anew at each showing, with the chosen port carried over. Load is skipped
// while polling because it would stop it. When idle, it also puts the project's parity and slave
// number back over edited ones.
void TFModbus_Monitor::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    const QString keep = Chosen_Port(CB_Port);
    const auto ports = platform::List_Serial_Ports();
    Fill_Port_List(CB_Port, ports, platform::Describe_Serial_Ports(ports), keep);
    if (!Kolvex.Dir_Project.empty() && !Running())
        Load(Kolvex.Dir_Project);
}

void TFModbus_Monitor::closeEvent(QCloseEvent* event) {
    Stop();
    QDialog::closeEvent(event);
}

// Escape ends a dialog through here without a close event, so polling has to stop in both places.
void TFModbus_Monitor::done(int result) {
    Stop();
    QDialog::done(result);
}
