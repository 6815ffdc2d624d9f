// Windows side of the desktop seam: the COM ports probed, the device
// installer's records, the shell's browser.
#include "Desktop.h"

#include "Windows_Api.h"
// setupapi.h and shellapi.h need the types of windows.h.
#include <setupapi.h>
#include <shellapi.h>

#include <cstdlib>
#include <string>
#include <vector>

#ifdef _MSC_VER
#pragma comment(lib, "shell32.lib")
#pragma comment(lib, "setupapi.lib")
#pragma comment(lib, "advapi32.lib")
#endif

namespace platform {

std::vector<std::string> List_Serial_Ports(const std::function<void()>& idle) {
    auto probe = [](const std::function<void(const std::string&)>& found) {
        for (int n = 1; n <= 256; ++n) {
            const std::wstring device = L"\\\\.\\COM" + std::to_wstring(n);
            // Serial ports cannot be shared, so the share mode must be 0; a port that is open
            // elsewhere fails here and is sorted out by its error below.
            HANDLE h = CreateFileW(device.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                   OPEN_EXISTING, 0, nullptr);
            if (h != INVALID_HANDLE_VALUE) {
                CloseHandle(h);
                // Each port is reported as soon as it is known, so if COM7 blocks past the limit,
                // the ports found among COM1 to COM6 are still returned.
                found("COM" + std::to_string(n));
                continue;
            }
            // Only "no such device" means absent: a port held by another
            // program (access denied) or one that fails to open exists.
            const DWORD err = GetLastError();
            if (err != ERROR_FILE_NOT_FOUND && err != ERROR_PATH_NOT_FOUND)
                found("COM" + std::to_string(n));
        }
    };
    return Probe_Bounded(probe, Port_Probe_Limit_Ms, idle);
}

namespace {

// Empty when the device lacks the property or its text does not fit. The buffer starts as zeros
// and the call is told of 2 bytes fewer (1022 of 1024), so the text always ends in a null.
std::string Device_Property(HDEVINFO set, SP_DEVINFO_DATA& device, DWORD property) {
    wchar_t buffer[512] = {};
    if (!SetupDiGetDeviceRegistryPropertyW(set, &device, property, nullptr,
                                           reinterpret_cast<BYTE*>(buffer), sizeof buffer - 2,
                                           nullptr))
        return {};
    return Utf8(buffer);
}

// The name, such as COM3, stands in the device's own registry key. Devices that are not ports
// usually have no such value and give an empty string, which the caller skips.
std::string Device_Port_Name(HDEVINFO set, SP_DEVINFO_DATA& device) {
    HKEY key = SetupDiOpenDevRegKey(set, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_QUERY_VALUE);
    if (key == INVALID_HANDLE_VALUE)
        return {};
    wchar_t name[64] = {};
    // As in Device_Property, the last wide character is held back as the terminator, since
    // registry text may be stored without one.
    DWORD size = sizeof name - 2, type = 0;
    const LONG got =
        RegQueryValueExW(key, L"PortName", nullptr, &type, reinterpret_cast<BYTE*>(name), &size);
    RegCloseKey(key);
    return got == ERROR_SUCCESS && type == REG_SZ ? Utf8(name) : std::string();
}

// Reads exactly four hex digits after `tag`: "VID_0403" with "VID_" gives 0x0403, which is 1027. A
// missing tag, fewer than four characters or a character that is no hex digit gives -1.
int Hex_After(const std::string& id, const char* tag) {
    const auto at = id.find(tag);
    if (at == std::string::npos)
        return -1;
    const std::string digits = id.substr(at + std::char_traits<char>::length(tag), 4);
    if (digits.size() != 4 ||
        digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return -1;
    return int(std::strtol(digits.c_str(), nullptr, 16));
}

// USB\VID_0403&PID_6001\A50285BI: the ids, and the last part as the serial
// number unless the system made it up (such parts hold an ampersand).
void Fill_From_Instance_Id(const std::string& id, kolvex::TPort_Details& d) {
    d.vendor_id = Hex_After(id, "VID_");
    d.product_id = Hex_After(id, "PID_");
    const auto slash = id.find_last_of('\\');
    // In USB\VID_0403&PID_6001\A50285BI no ampersand follows the last backslash, so A50285BI is
    // kept; a last part such as 5&2C1 leaves the serial number unset, as does an id that does not
    // begin with USB.
    if (id.rfind("USB\\", 0) == 0 && slash != std::string::npos &&
        id.find('&', slash) == std::string::npos)
        d.serial_number = id.substr(slash + 1);
}

} // namespace

std::vector<kolvex::TPort_Details> Describe_Serial_Ports(const std::vector<std::string>& ports) {
    std::vector<kolvex::TPort_Details> result(ports.size());
    // All device classes that are present are searched, as a port is recognised by its PortName
    // value and not by its class.
    HDEVINFO set =
        SetupDiGetClassDevsW(nullptr, nullptr, nullptr, DIGCF_ALLCLASSES | DIGCF_PRESENT);
    if (set == INVALID_HANDLE_VALUE)
        return result;
    SP_DEVINFO_DATA device{};
    // The system checks this size and refuses the structure when it is not set.
    device.cbSize = sizeof device;
    for (DWORD i = 0; SetupDiEnumDeviceInfo(set, i, &device); ++i) {
        const std::string name = Device_Port_Name(set, device);
        if (name.empty())
            continue;
        for (std::size_t p = 0; p < ports.size(); ++p) {
            // Case is ignored, so "com3" matches "COM3". The loop does not stop at a match, so a
            // name listed twice is filled in both places.
            if (_stricmp(ports[p].c_str(), name.c_str()) != 0)
                continue;
            kolvex::TPort_Details& d = result[p];
            d.description = Device_Property(set, device, SPDRP_DEVICEDESC);
            d.manufacturer = Device_Property(set, device, SPDRP_MFG);
            wchar_t id[512] = {};
            // 511 of the 512 characters are offered, which leaves a terminator; on failure the ids
            // and the serial number keep their defaults.
            if (SetupDiGetDeviceInstanceIdW(set, &device, id, 511, nullptr))
                Fill_From_Instance_Id(Utf8(id), d);
        }
    }
    SetupDiDestroyDeviceInfoList(set);
    return result;
}

bool Open_Url(const std::string& url) {
    const std::wstring target = Wide(url);
    const HINSTANCE r =
        ShellExecuteW(nullptr, L"open", target.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    // ShellExecuteW returns a number dressed as a handle: above 32 means success, anything lower
    // is an error code.
    return reinterpret_cast<INT_PTR>(r) > 32;
}

} // namespace platform
