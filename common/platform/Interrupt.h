#pragma once
// Ctrl+C and the system's requests to end a program (SIGINT, SIGTERM and
// SIGHUP; on Windows the console's Ctrl+C, Ctrl+Break and close) while a
// watch lives only set a flag: the program then ends on its normal path,
// stopping its transfer, removing what it made and letting its port go. An
// output that was closed (SIGPIPE) ends nothing: writing to it fails. One
// implementation per platform (Interrupt_posix.cpp, Interrupt_win.cpp); no Qt.
namespace platform {

// On Windows a program started with its output into a file (Platform.h's
// Start_Process_Logged) finds here the name of the event its starter sets to
// ask it to end; the watch takes that as it takes Ctrl+C.
inline constexpr char Stop_Event_Variable[] = "KOLVEX_STOP_EVENT";

class TInterrupt_Watch {
  public:
    TInterrupt_Watch();
    // Puts back what was there before. On Windows a console that is being
    // closed waits until here (a few seconds at most) before it ends the program.
    ~TInterrupt_Watch();
    TInterrupt_Watch(const TInterrupt_Watch&) = delete;
    TInterrupt_Watch& operator=(const TInterrupt_Watch&) = delete;

    // A request to end arrived since the watch began.
    bool Requested() const;
};

} // namespace platform
