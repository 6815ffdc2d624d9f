#pragma once
// One program per serial port: an update program claims its port before it
// sends anything and holds it until the update has ended, across the boot
// entry's pause in which the port is closed and comes back. The claim is
// keyed on the device that is opened (platform::Port_Device_Form), not on the
// text that named it: "COM7" and "\\.\COM7", "ttyACM0" and "/dev/ttyACM0",
// or a symbolic link and the device it points to, are one port. It ends with
// the program, also one that is killed; no clean-up of files can end it
// early. A claim that cannot be checked is refused, never assumed. One
// implementation per platform (PortClaim_posix.cpp, PortClaim_win.cpp); no Qt.
#include "Status.h"

#include <memory>
#include <string>

namespace platform {

class TPort_Claim {
  public:
    TPort_Claim();
    ~TPort_Claim();
    TPort_Claim(TPort_Claim&&) noexcept;
    TPort_Claim& operator=(TPort_Claim&&) noexcept;

    bool Held() const;
    // Lets the port go; nothing of the claim is left behind.
    void Release();

    struct TState; // what the platform holds

  private:
    std::unique_ptr<TState> state_;
    friend kolvex::Status Claim_Port(const std::string& port, TPort_Claim& claim);
    friend kolvex::Status Extend_Claim(const std::string& port, TPort_Claim& claim);
};

// Claims `port` (as the updaters take it: "COM3", "\\.\COM3", a bare device
// name or a path) into `claim`, which lets go of what it held before. Fails,
// holding nothing, with a readable reason when another program, or another
// claim of this one, holds the port (Port_In_Use_Text), and when the claim
// cannot be checked (the reason says what could not be used).
kolvex::Status Claim_Port(const std::string& port, TPort_Claim& claim);

// Checks a held claim and adds to it the names that `port` has now: a device
// back from the boot entry may have another number than the one claimed
// before it went away, and a record of the claim may have been removed. Fails
// when another program took one of them meanwhile (Port_Taken_Text), or when
// the claim cannot be checked; what was held stays held. Claims `port` afresh
// when `claim` holds nothing.
kolvex::Status Extend_Claim(const std::string& port, TPort_Claim& claim);

// The reason of a claim refused because the port is held.
inline std::string Port_In_Use_Text(const std::string& port) {
    return "Another update is using port " + port +
           ": nothing was sent. Start again once that update has ended.";
}

// The reason of a port that another program holds open when an update
// comes to open it first.
inline std::string Port_Held_Text(const std::string& port) {
    return "Another program is using port " + port +
           ": nothing was sent. Start again once that program has ended.";
}

// The reason of a port that another program took while this update held it
// (in the boot entry's pause, when the port is closed), or held open when
// this update came to open it.
inline std::string Port_Taken_Text(const std::string& port) {
    return "Port " + port +
           " was taken by another program while this update was using it. The converter may "
           "stay in its boot loader: start again once that program has ended.";
}

#ifdef _WIN32
// A COM port has no other names than its two forms.
inline constexpr bool Claim_Follows_Links = false;
#else
// A symbolic link and its device are one port.
inline constexpr bool Claim_Follows_Links = true;
// Where the claims are recorded: the system's folder for device locks, which
// every user may write and no clean-up of temporary files empties (one small
// file per name of a held port, removed when the claim ends). Beside each
// file the claim holds a name in the system's abstract socket namespace,
// which no one can remove, so a removed file lets no second claim in.
std::string Port_Claim_Folder();
// Tests record their claims in a folder of their own.
void Set_Port_Claim_Folder(const std::string& folder);
// The USB interface (a path under `sys_root`/devices) that the character
// device `major`:`minor` hangs off, empty for one not on USB. A converter
// back from the boot entry on the same socket under another number
// (ttyACM0, then ttyACM1) has the same one, so it is one port; the two ports
// of a dual adapter have two.
std::string Usb_Interface_Of(const std::string& sys_root, unsigned major_number,
                             unsigned minor_number);
// True when the serial layer's lock file for `device` (a device form) names a
// running program other than this one: the port is held open elsewhere.
bool Port_Locked_Elsewhere(const std::string& device);
#endif

} // namespace platform
