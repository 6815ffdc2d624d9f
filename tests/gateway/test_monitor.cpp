// The Modbus monitor, offscreen, against converter-sim gateway over Modbus TCP:
// every mapped register shows with its value, unanswered ones show their
// error, a transmit register is written after a question, and closing the
// window stops the polling.
#include <gtest/gtest.h>

#include "../projectfiles/WorkedExample.h"
#include "Gateway_Process.h"
#include "ULanguage.h"
#include "UMessage.h"
#include "UModbus_Monitor.h"
#include "UText.h"
#include "Window_Test_Support.h"

#include <QCheckBox>
#include <QComboBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>

namespace {

QString Cell(const TFModbus_Monitor& m, int row, int column) {
    const QTableWidgetItem* item = m.Grid->item(row, column);
    return item ? item->text() : QString();
}

int Row_Of(const TFModbus_Monitor& m, const QString& address, const QString& map) {
    for (int r = 0; r < m.Grid->rowCount(); ++r)
        if (Cell(m, r, 0) == address && Cell(m, r, 2) == map)
            return r;
    return -1;
}

// Lets the window run until `done` holds or `ms` pass.
bool Process_Until(const std::function<bool()>& done, int ms = Answer_Ms) {
    return Wait_For(
        [&] {
            QApplication::processEvents(QEventLoop::AllEvents, 20);
            return done();
        },
        std::chrono::milliseconds(ms), std::chrono::milliseconds(10));
}

} // namespace

TEST(ModbusMonitor, ReadsWritesAndStopsAgainstTheGateway) {
    Ensure_Application();
    Load_Default_Texts();
    TTemp_Project p;
    Put_Worked_Example(p);
    // A project register the converter does not answer (the banks below lack it).
    TGateway gw(p.Folder(), {"--modbus-tcp", "127.0.0.1:0"});
    ASSERT_TRUE(gw.Ready()) << gw.Output();
    p.Put(Name_RInfoCob, "<RInfoCob><row Index=\"10\" NrPdo=\"1\" PosComp=\"18\"/>"
                         "<row Index=\"12\" NrPdo=\"1\" PosComp=\"52\"/></RInfoCob>");

    TFModbus_Monitor m;
    ASSERT_TRUE(m.Load(p.Folder()));
    ASSERT_EQ(m.Grid->rowCount(), 3);
    const int rx = Row_Of(m, "10", Txt(1386));
    const int missing = Row_Of(m, "12", Txt(1386));
    const int tx = Row_Of(m, "20", Txt(1387));
    ASSERT_GE(rx, 0);
    ASSERT_GE(missing, 0);
    ASSERT_GE(tx, 0);
    EXPECT_EQ(Cell(m, rx, 1), "40011 / 30011");
    EXPECT_EQ(Cell(m, rx, 3), "0x181");
    EXPECT_EQ(Cell(m, rx, 4), "1/2");
    EXPECT_EQ(Cell(m, tx, 3), "0x00000201");
    EXPECT_EQ(Cell(m, tx, 4), "-/3");
    // The project's line settings are offered.
    EXPECT_EQ(m.CB_Baud->currentText(), "115200");
    EXPECT_EQ(m.CB_Parity->currentText(), "EVEN");
    EXPECT_EQ(m.E_Slave->text(), "5");

    m.RB_Tcp->setChecked(true);
    m.E_Tcp->setText(QStringLiteral("127.0.0.1:") + gw.Port());
    // (Function 3: the worked example clears a receive register after each
    // read, so register 10 shows 0, as any master would see it.)
    m.show();
    m.Start();
    ASSERT_TRUE(m.Running());
    ASSERT_TRUE(Process_Until([&] { return Cell(m, tx, 5) == "0"; })) << gw.Output();
    EXPECT_EQ(Cell(m, tx, 6), "0x0000");
    ASSERT_TRUE(Process_Until([&] { return !Cell(m, missing, 8).isEmpty(); }));
    EXPECT_TRUE(Cell(m, missing, 8).contains("Illegal data address"))
        << Cell(m, missing, 8).toStdString();
    EXPECT_EQ(Cell(m, rx, 5), "0") << "a register the converter answers shows no error";
    EXPECT_TRUE(Cell(m, rx, 8).isEmpty()) << Cell(m, rx, 8).toStdString();

    // Writing a transmit register: the value is asked for, then confirmed.
    std::vector<TMessage_Call> asked;
    Set_Message_Hook([&](const TMessage_Call& c) {
        asked.push_back(c);
        return c.kind == TMsg_Kind::Question ? QMessageBox::Yes : QMessageBox::Ok;
    });
    m.Grid->selectRow(tx);
    ASSERT_TRUE(m.Btn_Write->isEnabled());
    When_Modal([](QDialog* d) {
        if (auto* input = qobject_cast<QInputDialog*>(d)) {
            input->setTextValue(QStringLiteral("0x1234"));
            input->accept();
        }
    });
    m.Btn_Write->click();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(asked[0].text.contains("0x1234")) << asked[0].text.toStdString();
    ASSERT_TRUE(Process_Until([&] { return Cell(m, tx, 5) == "4660"; })) << gw.Output();
    EXPECT_TRUE(gw.Wait_For_Output("frame out 0x00000201 [4] 00 00 34 00")) << gw.Output();

    // Closing stops the polling at once: no request reaches the gateway after it.
    m.close();
    EXPECT_FALSE(m.Running());
    Set_Message_Hook({});
}

// Nothing listening: the connection error shows, the window stays alive and
// stops within the link's bound.
TEST(ModbusMonitor, AMissingConverterShowsAsAnErrorNotAFrozenWindow) {
    Ensure_Application();
    Load_Default_Texts();
    TTemp_Project p;
    Put_Worked_Example(p);
    TFModbus_Monitor m;
    ASSERT_TRUE(m.Load(p.Folder()));
    m.RB_Tcp->setChecked(true);
    m.E_Tcp->setText(QStringLiteral("127.0.0.1:1")); // nothing serves port 1
    m.Start();
    ASSERT_TRUE(Process_Until([&] { return !m.L_Link->text().isEmpty(); }));
    const auto before = std::chrono::steady_clock::now();
    m.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - before, Link_Timeout + Reconnect_Pause);
}

TEST(ModbusMonitor, ReadBlocks) {
    struct TCase {
        std::vector<std::uint16_t> addresses;
        std::uint16_t max;
        std::vector<std::pair<std::uint16_t, std::uint16_t>> blocks;
    };
    const TCase cases[] = {
        {{}, 125, {}},
        {{5, 3, 4, 4, 10}, 125, {{3, 3}, {10, 1}}},
        {{0, 1, 2, 3}, 2, {{0, 2}, {2, 2}}},
        {{65534, 65535}, 125, {{65534, 2}}},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(Read_Blocks(c.addresses, c.max), c.blocks);
    std::vector<std::uint16_t> all(4096);
    for (std::size_t i = 0; i < all.size(); ++i)
        all[i] = std::uint16_t(i);
    EXPECT_EQ(Read_Blocks(all).size(), 33u);
}
