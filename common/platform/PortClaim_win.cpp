#include "PortClaim.h"

#include "PortName.h"
#include "Windows_Api.h"

namespace platform {

// A named mutex per port, visible to every session: the port is exclusive
// while it is open anyway, but not in the boot entry's pause, when it is
// closed. The system closes the handle when the program ends in any way.
struct TPort_Claim::TState {
    HANDLE mutex = nullptr;

    ~TState() {
        if (mutex)
            CloseHandle(mutex);
    }
};

namespace {

// Named by the device that is opened: "COM7", "com7" and "\\.\COM7" are one
// port; a mutex name holds no backslash.
std::wstring Mutex_Name(const std::string& port) {
    std::wstring name = L"Global\\kolvex-port-";
    for (char c : Port_Device_Form(Port_Bare_Form(port))) {
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
        name += c == '\\' ? L'/' : wchar_t(static_cast<unsigned char>(c));
    }
    return name;
}

} // namespace

TPort_Claim::TPort_Claim() = default;
TPort_Claim::~TPort_Claim() = default;
TPort_Claim::TPort_Claim(TPort_Claim&&) noexcept = default;
TPort_Claim& TPort_Claim::operator=(TPort_Claim&&) noexcept = default;

bool TPort_Claim::Held() const {
    return state_ != nullptr;
}

void TPort_Claim::Release() {
    state_.reset();
}

kolvex::Status Claim_Port(const std::string& port, TPort_Claim& claim) {
    claim.Release();
    auto state = std::make_unique<TPort_Claim::TState>();
    state->mutex = CreateMutexW(nullptr, FALSE, Mutex_Name(port).c_str());
    const DWORD error = GetLastError();
    // Denied: another user's program made it, so it holds the port.
    if ((state->mutex && error == ERROR_ALREADY_EXISTS) ||
        (!state->mutex && error == ERROR_ACCESS_DENIED))
        return kolvex::Status::Fail(Port_In_Use_Text(port));
    if (!state->mutex) // not known whether another update holds it: not assumed free
        return kolvex::Status::Fail("The claim of port " + port + " cannot be checked (error " +
                                    std::to_string(error) +
                                    "), so nothing was sent: another update could be using it.");
    claim.state_ = std::move(state);
    return kolvex::Status::Ok();
}

// A COM port comes back from the boot entry under its own name: the mutex
// already covers it.
kolvex::Status Extend_Claim(const std::string& port, TPort_Claim& claim) {
    return claim.state_ ? kolvex::Status::Ok() : Claim_Port(port, claim);
}

} // namespace platform
