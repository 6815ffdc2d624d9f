// The Windows serial port on a real COM port, run under Wine: with-com-port
// maps the port (named in KOLVEX_COM) to a pseudo-terminal whose other end is
// com-peer, and the test drives the peer through the port itself with its
// command lines (see com-peer).
//
// Where Wine (8.0, Debian 12) differs from Windows on this line:
//  - ReadFile with nothing waiting does not return at once despite the
//    time-outs (interval MAXDWORD, totals 0): it waits for the first byte. The
//    port reads only what ClearCommError reports waiting, so it never meets this.
//  - WaitCommEvent(EV_RXCHAR) never reports a received byte: each wait ends
//    within some tens of milliseconds as aborted (ERROR_OPERATION_ABORTED, no
//    event), and a cancelled wait may signal its event again later. The port
//    looks again after each such end, so here Wait_Readable finds bytes at
//    that pace rather than at once.
//  - EscapeCommFunction(SETDTR) fails with ERROR_NOT_SUPPORTED: a
//    pseudo-terminal has no modem lines (the port ignores it, as on Linux).
//  - When the peer closes the pseudo-terminal, ClearCommError and WriteFile
//    fail with ERROR_NOT_READY and a pending ReadFile ends with
//    ERROR_BROKEN_PIPE; Windows reports a removed USB device with other
//    codes. The port takes any failing call on an open port as the device gone.
//  - wineserver opens the device on the port's behalf and, being a session
//    leader without a terminal, makes a pseudo-terminal that is nobody's
//    controlling terminal its own; a hang-up then sends it SIGHUP, and
//    Debian's wineserver writes its whole object table to standard error
//    (noise only). com-peer makes the line its own controlling terminal first.
#include "BootTimeouts.h"
#include "SerialPort.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;
using bootlink::Close_Bound;
using bootlink::Port_Write_Timeout;
using bootlink::TPort_Settings;
using bootlink::TSerial_Port;
using clock_type = std::chrono::steady_clock;

// Only keeps a broken port from hanging the test: the peer answers within
// milliseconds, but Wine on a loaded machine may take far longer.
constexpr auto Arrival_Bound = 20s;

std::string Echo(std::string_view data) {
    return "echo " + std::to_string(data.size()) + "\n" + std::string(data);
}

std::chrono::milliseconds Since(clock_type::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(clock_type::now() - start);
}

class Serial_Port_Win : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* com = std::getenv("KOLVEX_COM");
        ASSERT_TRUE(com && *com) << "KOLVEX_COM names no port: run under tests/wine/with-com-port";
        name = com;
        port = bootlink::Make_Serial_Port();
        ASSERT_TRUE(port->Open(name, {})) << port->Error_Text();
        Sync();
    }

    bool Send(std::string_view bytes) { return port->Write(bytes, no_stop); }

    // What arrives until `done` holds for it, the port is gone or Arrival_Bound passed.
    template <typename Done> std::string Receive_Until(Done done) {
        std::string got;
        const auto until = clock_type::now() + Arrival_Bound;
        while (!done(got) && port->Is_Open() && clock_type::now() < until)
            if (port->Wait_Readable(100ms))
                got += port->Read_All();
        return got;
    }
    std::string Receive(std::size_t n) {
        return Receive_Until([n](const std::string& got) { return got.size() >= n; });
    }
    std::string Receive_Line() {
        return Receive_Until([](const std::string& got) { return got.ends_with('\n'); });
    }

    // Reads away what an earlier test may have left on the line: an echoed
    // marker comes back after it.
    void Sync() {
        const std::string marker = "\x01sync\x02";
        ASSERT_TRUE(Send(Echo(marker))) << port->Error_Text();
        const std::string got =
            Receive_Until([&](const std::string& got) { return got.ends_with(marker); });
        ASSERT_TRUE(got.ends_with(marker)) << "the peer does not answer: " << port->Error_Text();
    }

    std::string name;
    std::unique_ptr<TSerial_Port> port;
    std::atomic<bool> no_stop{false};
};

TEST_F(Serial_Port_Win, OpensWithEightDataBitsNoParityOneStopBitAndNoFlowControl) {
    const struct {
        TPort_Settings settings;
        const char* line;
    } cases[] = {
        {{115200, true}, "115200 8N1 rtscts=0 ixon=0 ixoff=0\n"},    // the converter's USB port
        {{3000000, false}, "3000000 8N1 rtscts=0 ixon=0 ixoff=0\n"}, // the CAN adapter
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings.bit_rate);
        ASSERT_TRUE(port->Open(name, c.settings)) << port->Error_Text();
        EXPECT_TRUE(port->Is_Open()) << port->Error_Text();
        ASSERT_TRUE(Send("settings\n")) << port->Error_Text();
        EXPECT_EQ(Receive_Line(), c.line);
    }
}

TEST_F(Serial_Port_Win, TheDeviceFormOfTheNameOpensTheSamePort) {
    ASSERT_TRUE(port->Open("\\\\.\\" + name, {})) << port->Error_Text();
    ASSERT_TRUE(Send(Echo("same")));
    EXPECT_EQ(Receive(4), "same");
}

TEST_F(Serial_Port_Win, EveryByteValueMakesTheRoundTripUnchanged) {
    std::string data;
    for (int i = 0; i < 600; ++i)
        data += char((i * 7) % 256); // CR, LF, XON, XOFF, NUL and 0xFF among them
    ASSERT_TRUE(Send(Echo(data))) << port->Error_Text();
    EXPECT_EQ(Receive(data.size()), data);
    EXPECT_EQ(port->Bytes_Waiting(), 0u);
}

TEST_F(Serial_Port_Win, AReadWithNothingWaitingReturnsShortWithinItsBound) {
    auto start = clock_type::now();
    EXPECT_EQ(port->Bytes_Waiting(), 0u);
    EXPECT_EQ(port->Read_All(), "");
    EXPECT_LT(Since(start), 1s) << "a read waits for nothing";

    start = clock_type::now();
    EXPECT_FALSE(port->Wait_Readable(300ms));
    const auto waited = Since(start);
    EXPECT_GE(waited, 250ms); // the timer's granularity aside
    EXPECT_LT(waited, 5s);
    // A time-out is no failure: the port goes on.
    EXPECT_TRUE(port->Is_Open()) << port->Error_Text();
    ASSERT_TRUE(Send(Echo("on")));
    EXPECT_EQ(Receive(2), "on");
}

TEST_F(Serial_Port_Win, WaitReadableWakesWhenBytesArrive) {
    ASSERT_TRUE(Send("later 500 3\n"));
    const auto start = clock_type::now();
    ASSERT_TRUE(port->Wait_Readable(Arrival_Bound));
    const auto waited = Since(start);
    EXPECT_GE(waited, 400ms) << "the bytes cannot have been there before the peer sent them";
    EXPECT_LT(waited, Arrival_Bound / 2) << "woke at the bound, not at the bytes";
    EXPECT_EQ(Receive(3), std::string("\x00\x01\x02", 3));
}

TEST_F(Serial_Port_Win, WaitReadableInSlicesOfOnePollSeesBytesArrive) {
    // As the link waits: one poll at a time, the wait for input going on
    // from one slice to the next.
    ASSERT_TRUE(Send("later 300 3\n"));
    int slices = 1;
    const auto until = clock_type::now() + Arrival_Bound;
    while (!port->Wait_Readable(bootlink::Poll_Interval) && clock_type::now() < until)
        ++slices;
    EXPECT_GT(slices, 1);
    EXPECT_EQ(Receive(3), std::string("\x00\x01\x02", 3)) << port->Error_Text();
    EXPECT_TRUE(port->Is_Open()) << port->Error_Text();
}

TEST_F(Serial_Port_Win, DiscardInputDropsWhatArrivedButNotWhatIsBeingSent) {
    ASSERT_TRUE(Send("later 0 200\n"));
    const auto until = clock_type::now() + Arrival_Bound;
    while (port->Bytes_Waiting() < 200 && clock_type::now() < until)
        port->Wait_Readable(100ms);
    ASSERT_EQ(port->Bytes_Waiting(), 200u);
    port->Discard_Input();
    EXPECT_EQ(port->Bytes_Waiting(), 0u);
    EXPECT_EQ(port->Read_All(), "");

    // A discard right after a write leaves the written line alone: the peer
    // still gets it and answers after its pause.
    ASSERT_TRUE(Send("later 1500 2\n"));
    port->Discard_Input();
    EXPECT_EQ(Receive(2), std::string("\x00\x01", 2)) << port->Error_Text();
    EXPECT_TRUE(port->Is_Open()) << port->Error_Text();
}

TEST_F(Serial_Port_Win, AWriteThatCannotLeaveEndsAtTheStopRequestOrTheWriteTimeout) {
    // While the peer reads nothing, the line backs up and a large write stays pending.
    constexpr auto hold = 8s;
    const auto held = clock_type::now();
    ASSERT_TRUE(Send("hold " + std::to_string(std::chrono::milliseconds(hold).count()) + "\n"));
    const std::string fill(4 << 20, '\n'); // empty lines, which the peer skips afterwards

    const std::atomic<bool> stop{true};
    auto start = clock_type::now();
    EXPECT_FALSE(port->Write(fill, stop));
    EXPECT_LT(Since(start), Close_Bound);
    EXPECT_NE(port->Error_Text().find("stopped"), std::string::npos) << port->Error_Text();

    start = clock_type::now();
    EXPECT_FALSE(port->Write(fill, no_stop));
    EXPECT_GE(Since(start), Port_Write_Timeout);
    EXPECT_LT(Since(start), Port_Write_Timeout + 5s);
    EXPECT_NE(port->Error_Text().find("timed out"), std::string::npos) << port->Error_Text();
    EXPECT_TRUE(port->Is_Open()) << "a time-out is no lost device";

    ASSERT_LT(Since(held), hold) << "too slow to see the time-out before the peer read again";
    std::this_thread::sleep_until(held + hold);
    ASSERT_TRUE(Send(Echo("back"))) << port->Error_Text();
    EXPECT_EQ(Receive(4), "back");
}

TEST_F(Serial_Port_Win, OpeningAPortThatDoesNotExistSaysWhy) {
    // with-com-port hands out COM20 to COM250 only.
    for (const std::string missing : {"COM251", "\\\\.\\COM252"}) {
        SCOPED_TRACE(missing);
        auto other = bootlink::Make_Serial_Port();
        EXPECT_FALSE(other->Open(missing, {}));
        EXPECT_FALSE(other->Is_Open());
        const std::string why = other->Error_Text();
        EXPECT_NE(why.find("COM25"), std::string::npos) << why;
        EXPECT_NE(why.find("cannot open"), std::string::npos) << why;
        EXPECT_NE(why.find("(error "), std::string::npos) << why;
        EXPECT_GT(why.size(), std::string("\\\\.\\COM251: cannot open: (error 2)").size())
            << "no text from the system: " << why;
        EXPECT_FALSE(other->Write("x", no_stop));
        EXPECT_EQ(other->Read_All(), "");
        EXPECT_EQ(other->Bytes_Waiting(), 0u);
    }
}

TEST_F(Serial_Port_Win, ThePeerGoingAwayClosesThePortAndItsReturnCanBeOpened) {
    ASSERT_TRUE(Send("hangup\n"));
    const auto until = clock_type::now() + Arrival_Bound;
    while (port->Is_Open() && clock_type::now() < until) {
        port->Wait_Readable(100ms);
        port->Read_All();
    }
    EXPECT_FALSE(port->Is_Open());
    EXPECT_FALSE(port->Error_Text().empty());
    EXPECT_FALSE(Send("x"));

    // As the converter's USB port after the boot entry: the same name opens
    // the device that came back, once the peer has pointed the link at it.
    bool reopened = false;
    for (const auto back = clock_type::now() + Arrival_Bound;
         !reopened && clock_type::now() < back;)
        if (!(reopened = port->Open(name, {})))
            std::this_thread::sleep_for(50ms);
    ASSERT_TRUE(reopened) << port->Error_Text();
    ASSERT_TRUE(Send(Echo("again")));
    EXPECT_EQ(Receive(5), "again");
}

} // namespace
