// usb mode: the converter's USB port as a pseudo-terminal. The application
// answers only the boot-entry text; the port then drops off and comes back
// (a new pseudo-terminal behind the same link) with the boot loader running.
#include "SimModes.h"
#include "SimPty.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <poll.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

using namespace bootlink;

namespace sim {

namespace {

using clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr std::string_view Boot_Entry_Text = "GO_TO_BOOTO";
constexpr std::string_view Refusal_Answer = "ERR\r\n";
// No hexadecimal digit, NUL, CR or LF: junk the decoder is built to skip.
constexpr std::string_view Junk = "#*~?%&!";
constexpr milliseconds Quiet_Line{30};
constexpr milliseconds Loop_Poll{20};
constexpr std::size_t Max_Line_Bytes = 64 * 1024;

class TUsb_Server {
  public:
    explicit TUsb_Server(const TSim_Options& o) : o_(o), core_(o.protection, o.faults) {}

    int Run() {
        if (!Bring_Up_Port())
            return 2;
        int rc = Serve();
        Dump_If_Asked(core_, o_);
        pty_.Close();
        Remove_Link(o_.link);
        return rc;
    }

  private:
    bool Bring_Up_Port() {
        kolvex::Status s = pty_.Open();
        if (s)
            s = Publish_Link(o_.link, pty_.path());
        if (!s) {
            std::cerr << "converter-sim: " << s.reason << "\n";
            return false;
        }
        std::cout << "converter-sim usb: " << o_.link << " -> " << pty_.path()
                  << (core_.In_Boot_Loader() ? " (boot loader)" : " (application)") << std::endl;
        return true;
    }

    // Sleeps in small steps so a signal still ends the program soon.
    void Sleep(milliseconds ms) {
        const auto until = clock::now() + ms;
        while (!Stop_Requested() && clock::now() < until)
            std::this_thread::sleep_for(std::min(Loop_Poll, milliseconds(1) + ms / 10));
    }

    int Serve() {
        while (!Stop_Requested()) {
            pollfd p{pty_.fd(), POLLIN, 0};
            const int r = poll(&p, 1, int(Loop_Poll.count()));
            if (r > 0 && (p.revents & POLLIN)) {
                char buf[4096];
                const ssize_t n = read(pty_.fd(), buf, sizeof buf);
                if (n > 0)
                    pending_.append(buf, std::size_t(n));
                else
                    std::this_thread::sleep_for(Loop_Poll); // hung up: do not spin
            } else if (r > 0) {
                std::this_thread::sleep_for(Loop_Poll);
            }
            // A line never ends: the host is not speaking the protocol.
            if (pending_.size() > Max_Line_Bytes)
                pending_.clear();
            std::size_t cr;
            while ((cr = pending_.find('\r')) != std::string::npos) {
                const std::string line = pending_.substr(0, cr);
                pending_.erase(0, cr + 1);
                if (!Handle_Line(line))
                    return 0;
            }
            Junk_On_Quiet_Line();
        }
        return 0;
    }

    // False when the program is to end (--once after the jump, or a signal).
    bool Handle_Line(const std::string& line) {
        if (!core_.In_Boot_Loader()) {
            if (line.ends_with(Boot_Entry_Text) && core_.Boot_Entry())
                return Drop_And_Return();
            return true; // the application speaks no boot protocol
        }
        Answer(core_.Handle_Text(line));
        if (core_.Jumped_Since_Last_Call()) {
            std::cout << "converter-sim usb: jump to the application" << std::endl;
            Dump_If_Asked(core_, o_);
            if (o_.once)
                return false;
        }
        return true;
    }

    bool Drop_And_Return() {
        pty_.Drop();
        Remove_Link(o_.link);
        pending_.clear();
        std::cout << "converter-sim usb: port dropped for the boot entry" << std::endl;
        if (core_.Has_Fault(TFault_Kind::Port_Gone)) {
            while (!Stop_Requested())
                Sleep(milliseconds(200));
            return false;
        }
        Sleep(milliseconds(o_.drop_ms));
        return !Stop_Requested() && Bring_Up_Port();
    }

    void Answer(const TCore_Reply& reply) {
        const bool junk = core_.Has_Fault(TFault_Kind::Garbage);
        std::string out;
        switch (reply.kind) {
        case TCore_Reply::None:
            if (reply.withheld) // the host now waits for its bound; tests wait for this line
                std::cout << "converter-sim usb: answer withheld (fault)" << std::endl;
            return;
        case TCore_Reply::Ack:
            out = Ack_Answer;
            break;
        case TCore_Reply::Refusal:
            out = Refusal_Answer;
            break;
        case TCore_Reply::Data:
            out = Encode_Data_Answer(reply.data);
            if (reply.corrupt_checksum)
                out[out.size() - 2] = out[out.size() - 2] == '0' ? '1' : '0';
            break;
        }
        if (junk)
            out.insert(0, Junk);
        pty_.Send(out);
        last_answer_ = clock::now();
        junk_due_ = junk;
    }

    void Junk_On_Quiet_Line() {
        if (junk_due_ && pending_.empty() && clock::now() - last_answer_ > Quiet_Line) {
            pty_.Send(Junk);
            junk_due_ = false;
        }
    }

    const TSim_Options& o_;
    TConverter_Core core_;
    TPty pty_;
    std::string pending_;
    clock::time_point last_answer_{};
    bool junk_due_ = false;
};

int Run_Usb(const TSim_Options& o) {
    if (!o.extra.empty()) {
        std::cerr << "converter-sim: unknown option " << o.extra.front() << "\n";
        return 2;
    }
    return TUsb_Server(o).Run();
}

const TSim_Mode_Registration usb_mode{
    {"usb",
     "      the converter's USB port: application answering the boot-entry text,\n"
     "      then the boot loader with 512 KiB program memory and external memory\n",
     &Run_Usb}};

} // namespace

} // namespace sim
