// converter-sim gateway end to end, with programs no one here wrote on the
// other side: Debian's mbpoll as the Modbus master (TCP, and RTU over two
// pseudo-terminals joined back to back) and python-can's slcan interface as
// the CAN node. The slcan host side is tried against a small adapter stand-in.
#include <gtest/gtest.h>

#include "../projectfiles/WorkedExample.h"
#include "Gateway_Process.h"
#include "Slcan_Adapter_Steps.h"
#include "UGateway_Map.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

#include <fcntl.h>
#include <fstream>
#include <map>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

const QString Python = QStringLiteral("/usr/bin/python3");
const QString Script_Dir = QStringLiteral(KOLVEX_SOURCE_DIR "/tests/gateway/");

// A program that talks in lines on its standard input and output.
class TLine_Program {
  public:
    TLine_Program(const QString& program, const QStringList& args) {
        p_.setProgram(program);
        p_.setArguments(args);
        p_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p_.start();
        p_.waitForStarted(Start_Ms);
    }
    ~TLine_Program() {
        p_.closeWriteChannel();
        if (!p_.waitForFinished(5000)) {
            p_.kill();
            p_.waitForFinished(2000);
        }
    }
    std::string Line(int ms = Answer_Ms) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!p_.canReadLine() && std::chrono::steady_clock::now() < until &&
               p_.state() == QProcess::Running)
            p_.waitForReadyRead(50);
        return p_.canReadLine() ? p_.readLine().trimmed().toStdString() : std::string("(nothing)");
    }
    std::string Ask(const std::string& command, int ms = Answer_Ms) {
        p_.write(QByteArray::fromStdString(command + "\n"));
        p_.waitForBytesWritten(1000);
        return Line(ms);
    }

  private:
    QProcess p_;
};

struct TMbpoll {
    int code = -1;
    std::map<int, int> values; // the master's reference (address + 1) -> value
    std::string err;
};

// mbpoll once; `target`: "127.0.0.1" (with -p PORT in args) or a serial device.
TMbpoll Mbpoll(QStringList args) {
    QProcess p;
    p.start(QStringLiteral("mbpoll"), args);
    TMbpoll r;
    if (!p.waitForFinished(Start_Ms)) {
        p.kill();
        p.waitForFinished(2000);
        r.err = "mbpoll did not end";
        return r;
    }
    r.code = p.exitCode();
    r.err = p.readAllStandardError().toStdString();
    const QRegularExpression value(QStringLiteral("\\[(\\d+)\\]:\\s+0x([0-9A-Fa-f]+)"));
    auto it = value.globalMatch(QString::fromUtf8(p.readAllStandardOutput()));
    while (it.hasNext()) {
        const auto m = it.next();
        r.values[m.captured(1).toInt()] = m.captured(2).toInt(nullptr, 16);
    }
    return r;
}

QStringList Tcp(const QString& port, int slave = 5) {
    return {"-m", "tcp", "-p", port, "-a", QString::number(slave), "-1", "-o", "5"};
}

// mbpoll's reference is the address + 1; hex output so values read unsigned.
TMbpoll Read(QStringList how, const QString& target, int address, int count, bool input = false) {
    how << "-r" << QString::number(address + 1) << "-c" << QString::number(count) << "-t"
        << (input ? "3:hex" : "4:hex") << target;
    return Mbpoll(how);
}

TMbpoll Write(QStringList how, const QString& target, int address,
              std::initializer_list<int> values) {
    how << "-r" << QString::number(address + 1) << "-t"
        << "4:hex" << target;
    for (int v : values)
        how << QString::number(v);
    return Mbpoll(how);
}

// The worked example's settings with a CAN time-out no test outlasts, so that
// a slow machine sees no register cleared by it; the time-out behaviour
// itself is the mapping's unit tests' part.
void Put_Long_Timeout(const TTemp_Project& p, const char* timeout_register) {
    p.Put(Name_ParGen,
          std::string("<GeneralParameter><BaudRateCAN>6</BaudRateCAN><TimeOut_Data>255"
                      "</TimeOut_Data><TO_ModReg>") +
              timeout_register +
              "</TO_ModReg><Write_CAN_on_Req>0</Write_CAN_on_Req>"
              "<Write_CAN_on_RTR>1</Write_CAN_on_RTR><Baud_Ser>7</Baud_Ser><Par_Ser>2</Par_Ser>"
              "<IDDev_Ser>5</IDDev_Ser><Cancel_Data>1</Cancel_Data><Can_Data_Inp_Reg>0"
              "</Can_Data_Inp_Reg></GeneralParameter>");
}

bool Has(const std::string& text, const std::string& words) {
    return text.find(words) != std::string::npos;
}

} // namespace

// The slcan adapter the gateway plays on its pseudo-terminal is CAN mode's:
// the same steps get the same answers (test_can_slcan sends them to CAN mode).
TEST(Gateway, PlayedSlcanAdapterAnswersAsCanModesDoes) {
    TTemp_Project p;
    Put_Worked_Example(p);
    Put_Long_Timeout(p, "100");
    TTemp_Project scratch;
    const std::string link = scratch.Path("can0");
    TGateway gw(p.Folder(),
                {"--modbus-tcp", "127.0.0.1:0", "--can-slcan-link", QString::fromStdString(link)});
    ASSERT_TRUE(gw.Ready()) << gw.Output();
    const int fd = ::open(link.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0) << link;
    termios raw{};
    ASSERT_EQ(::tcgetattr(fd, &raw), 0);
    ::cfmakeraw(&raw);
    ASSERT_EQ(::tcsetattr(fd, TCSANOW, &raw), 0);
    for (const TSlcan_Step& step : Slcan_Adapter_Steps()) {
        const std::string in = step.in, want = step.out;
        ASSERT_EQ(::write(fd, in.data(), in.size()), ssize_t(in.size()));
        std::string got;
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(Answer_Ms);
        while (got.size() < want.size() && std::chrono::steady_clock::now() < until) {
            pollfd w{fd, POLLIN, 0};
            if (::poll(&w, 1, 50) <= 0)
                continue;
            char chunk[64];
            const ssize_t n = ::read(fd, chunk, sizeof chunk);
            if (n > 0)
                got.append(chunk, std::size_t(n));
        }
        EXPECT_EQ(got, want) << step.in;
    }
    ::close(fd);
    EXPECT_EQ(gw.Stop(), 0);
}

TEST(Gateway, FramesRegistersAndWritesOverTcpWithPythonCan) {
    TTemp_Project p;
    Put_Worked_Example(p);
    Put_Long_Timeout(p, "100");
    TTemp_Project scratch;
    const std::string link = scratch.Path("can0");
    TGateway gw(p.Folder(),
                {"--modbus-tcp", "127.0.0.1:0", "--can-slcan-link", QString::fromStdString(link)});
    ASSERT_TRUE(gw.Ready()) << gw.Output();
    EXPECT_TRUE(Has(gw.Output(), "not the converter's firmware")) << gw.Output();
    TLine_Program node(Python, {Script_Dir + "can_node.py", QString::fromStdString(link),
                                QStringLiteral("250000")});
    ASSERT_EQ(node.Line(Start_Ms), "ready");
    const QString host = QStringLiteral("127.0.0.1");

    // A frame in: register 10 takes bytes 1 (high) and 2 (low).
    ASSERT_EQ(node.Ask("send 181 0 1122334455667788"), "sent");
    ASSERT_TRUE(gw.Wait_For_Output("register 10 (40011) = 4386 (0x1122)")) << gw.Output();
    TMbpoll r = Read(Tcp(gw.Port()), host, 10, 1);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.values[11], 0x1122);
    // "Cancel Data after Read" is on in this project.
    r = Read(Tcp(gw.Port()), host, 10, 1);
    EXPECT_EQ(r.values[11], 0);

    // A write out: register 20 is the low byte (byte 3) of 29-bit frame 0x201.
    r = Write(Tcp(gw.Port()), host, 20, {0x1234});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(node.Ask("recv 10000"), "frame 201 1 0 00003400");
    r = Read(Tcp(gw.Port()), host, 20, 1);
    EXPECT_EQ(r.values[21], 0x1234);

    // The remote request for 0x201 is answered ("Send CAN Frame on RTR" is on).
    ASSERT_EQ(node.Ask("rtr 201 1 4"), "sent");
    EXPECT_EQ(node.Ask("recv 10000"), "frame 201 1 0 00003400");

    // Unmapped addresses, reading and writing.
    for (int address : {11, 9, 100 /* the time-out register: answers */}) {
        r = Read(Tcp(gw.Port()), host, address, 1);
        if (address == 100)
            EXPECT_EQ(r.code, 0) << r.err;
        else
            EXPECT_TRUE(Has(r.err, "Illegal data address")) << address << ": " << r.err;
    }
    r = Write(Tcp(gw.Port()), host, 10, {1});
    EXPECT_TRUE(Has(r.err, "Illegal data address")) << r.err;

    EXPECT_EQ(gw.Stop(), 0);
    EXPECT_TRUE(Has(gw.Output(), "ended")) << gw.Output();
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)))
        << "the link is removed at the end";
}

TEST(Gateway, RtuOverAPseudoTerminalPair) {
    TTemp_Project p;
    Put_Worked_Example(p);
    TLine_Program pair(Python, {Script_Dir + "pty_pair.py"});
    const QStringList ends = QString::fromStdString(pair.Line(Start_Ms)).split(' ');
    ASSERT_EQ(ends.size(), 2);
    TGateway gw(p.Folder(), {"--modbus-rtu", ends[0]});
    ASSERT_TRUE(gw.Ready()) << gw.Output();
    // The banks' line: 115200 bit/s, even parity, slave 5.
    auto rtu = [&](int slave, const char* timeout = "5") {
        return QStringList{"-m", "rtu",  "-b",   "115200",
                           "-P", "even", "-a",   QString::number(slave),
                           "-1", "-o",   timeout};
    };
    TMbpoll r = Write(rtu(5), ends[1], 20, {0x0055});
    EXPECT_EQ(r.code, 0) << r.err;
    r = Read(rtu(5), ends[1], 20, 1, true);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.values[21], 0x55);
    // Another slave gets no answer, and the line goes on serving ours after it.
    r = Read(rtu(6, "0.5"), ends[1], 20, 1);
    EXPECT_NE(r.code, 0);
    EXPECT_TRUE(Has(r.err, "timed out")) << r.err;
    r = Read(rtu(5), ends[1], 21, 1);
    EXPECT_TRUE(Has(r.err, "Illegal data address")) << r.err;
    r = Write(rtu(5), ends[1], 20, {0x0102, 0x0304});
    EXPECT_TRUE(Has(r.err, "Illegal data address")) << r.err;
    r = Read(rtu(5), ends[1], 20, 1);
    EXPECT_EQ(r.values[21], 0x55) << r.err;
    EXPECT_EQ(gw.Stop(), 0);
}

// 250 + 250 frames, 4096 registers: values over TCP, 125 registers a read,
// match what the mapping says; JSON lines.
TEST(Gateway, LargestProjectOverTcpWithJsonLines) {
    TTemp_Project p;
    Put_Largest_Project(p);
    // Its settings without the CAN time-out, which a slow machine could outlast.
    p.Put(Name_ParGen, "<GeneralParameter><BaudRateCAN>5</BaudRateCAN><TimeOut_Data>0"
                       "</TimeOut_Data><Write_CAN_on_Req>1</Write_CAN_on_Req><Cancel_Data>1"
                       "</Cancel_Data><Par_Ser>1</Par_Ser><IDDev_Ser>247</IDDev_Ser>"
                       "</GeneralParameter>");
    TBank_Content banks;
    ASSERT_TRUE(Load_Mapping(p.Folder(), banks));
    TGateway_Map expected(banks);
    TTemp_Project scratch;
    const std::string link = scratch.Path("can0");
    TGateway gw(p.Folder(), {"--modbus-tcp", "127.0.0.1:0", "--can-slcan-link",
                             QString::fromStdString(link), "--json"});
    ASSERT_TRUE(gw.Ready()) << gw.Output();
    EXPECT_TRUE(Has(gw.Output(), "{\"event\":\"start\"")) << gw.Output();
    TLine_Program node(Python, {Script_Dir + "can_node.py", QString::fromStdString(link),
                                QStringLiteral("125000")});
    ASSERT_EQ(node.Line(Start_Ms), "ready");
    // Frames 1, 2 and 4 of the receive table: 0x18FF0000 (29-bit), 0x101, 0x18FF0003.
    struct TSent {
        const char* id;
        bool ext;
        const char* hex;
    };
    TGateway_Map::Events ignored;
    int frames = 0;
    for (TSent s : {TSent{"18FF0000", true, "A1"}, TSent{"101", false, "B1B2"},
                    TSent{"18FF0003", true, "C1C2C3C4"}}) {
        ASSERT_EQ(node.Ask(std::string("send ") + s.id + (s.ext ? " 1 " : " 0 ") + s.hex), "sent");
        const TCan_Frame f =
            *kolvex::slcan::Data_Frame(std::uint32_t(std::stoul(s.id, nullptr, 16)), s.ext, [&] {
                std::vector<std::uint8_t> b;
                for (std::size_t i = 0; s.hex[i]; i += 2)
                    b.push_back(std::uint8_t(std::stoul(std::string(s.hex + i, 2), nullptr, 16)));
                return b;
            }());
        expected.Receive(f, TGateway_Map::Clock::now(), ignored);
        ASSERT_TRUE(gw.Wait_For_Output("\"direction\":\"in\"", Answer_Ms, ++frames));
    }
    // The receive registers 0..2047 in 125-register reads.
    for (int at = 0; at < 2048; at += 125) {
        const int count = std::min(125, 2048 - at);
        TMbpoll r = Read(Tcp(gw.Port(), 247), QStringLiteral("127.0.0.1"), at, count);
        ASSERT_EQ(r.code, 0) << at << ": " << r.err;
        ASSERT_EQ(int(r.values.size()), count);
        for (int i = 0; i < count; ++i)
            ASSERT_EQ(r.values[at + i + 1], expected.Value(std::uint16_t(at + i))) << at + i;
    }
    EXPECT_TRUE(Has(gw.Output(), "{\"event\":\"register\",\"address\":")) << gw.Output();
    EXPECT_EQ(gw.Stop(), 0);
}

// The host side of --can-slcan: the set-up lines, a frame from the bus, a frame out.
TEST(Gateway, SlcanAdapterOnASerialPort) {
    TTemp_Project p;
    Put_Worked_Example(p);
    TLine_Program adapter(Python, {Script_Dir + "slcan_adapter.py"});
    const std::string port = adapter.Line(Start_Ms);
    ASSERT_TRUE(port.starts_with("/dev/")) << port;
    TGateway gw(p.Folder(),
                {"--modbus-tcp", "127.0.0.1:0", "--can-slcan", QString::fromStdString(port)});
    ASSERT_TRUE(gw.Ready()) << gw.Output();
    // Closed first (a channel left open refuses the rate), 250000 bit/s, open.
    EXPECT_EQ(adapter.Line(), "host C");
    EXPECT_EQ(adapter.Line(), "host S5");
    EXPECT_EQ(adapter.Line(), "host O");
    adapter.Ask("inject t1818AABBCCDDEEFF0011", 0);
    ASSERT_TRUE(gw.Wait_For_Output("register 10 (40011) = 43707 (0xAABB)")) << gw.Output();
    TMbpoll r = Write(Tcp(gw.Port()), QStringLiteral("127.0.0.1"), 20, {0x0042});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(adapter.Line(), "host T00000201400004200");
    EXPECT_EQ(gw.Stop(), 0);
    EXPECT_EQ(adapter.Line(), "host C") << "the channel is closed at the end";
}
