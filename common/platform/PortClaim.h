#pragma once
// One program per serial port: an update program claims its port before it
// sends anything and holds it until the update has ended, across the boot
// entry's pause in which the port is closed and comes back. The claim is
// keyed on the device, not on the text that named it: "COM7" and "\\.\COM7",
// or a symbolic link and the device it points to, are one port. It ends with
// the program, also one that is killed. One implementation per platform
// (PortClaim_posix.cpp, PortClaim_win.cpp); no Qt.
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

// Claims `port` (as the updaters take it: "COM3", "\\.\COM3" or a path) into
// `claim`, which lets go of what it held before. Fails, holding nothing, with
// a readable reason when another program, or another claim of this one, holds
// the port. A claim that the system cannot record at all does not stop the
// update: the port's own opening still decides then.
kolvex::Status Claim_Port(const std::string& port, TPort_Claim& claim);

// Adds to a held claim the names that `port` has now: a device back from the
// boot entry may have another number than the one claimed before it went
// away. Fails with the same reason as Claim_Port when another program holds
// one of them; claims `port` afresh when `claim` holds nothing.
kolvex::Status Extend_Claim(const std::string& port, TPort_Claim& claim);

// The reason of a claim refused because the port is held.
inline std::string Port_In_Use_Text(const std::string& port) {
    return "Another update is using port " + port +
           ": nothing was sent. Start again once that update has ended.";
}

#ifdef _WIN32
// A COM port has no other names than its two forms.
inline constexpr bool Claim_Follows_Links = false;
#else
// A symbolic link and its device are one port.
inline constexpr bool Claim_Follows_Links = true;
// Where the claims are recorded (one small file per name of a held port,
// removed when the claim ends).
std::string Port_Claim_Folder();
#endif

} // namespace platform
