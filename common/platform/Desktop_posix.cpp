// Linux side of the desktop seam: Qt knows the system's serial ports and the
// user's browser.
#include "Desktop.h"
#include "Platform.h"

#include <QDesktopServices>
#include <QSerialPortInfo>
#include <QUrl>

#include <algorithm>
#include <filesystem>

namespace platform {

// The probe finishes and sorts the whole list before it reports the first port, so a time-out
// during the enumeration yields an empty list, not a partial one.
std::vector<std::string> List_Serial_Ports(const std::function<void()>& idle) {
    auto probe = [](const std::function<void(const std::string&)>& found) {
        std::vector<std::string> ports;
        for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
            ports.push_back(info.systemLocation().toStdString());
        // Pseudo-terminals (the simulator, serial-over-network bridges) are not
        // enumerated by the system; they publish a link here instead.
        std::error_code ec;
        // With the error code given, a missing folder makes an empty loop instead of an exception.
        for (const auto& entry : std::filesystem::directory_iterator(Virtual_Ports_Folder(), ec)) {
            std::error_code target_ec;
            if (std::filesystem::exists(entry.path(), target_ec)) // a dangling link is no port
                ports.push_back(entry.path().string());
        }
        std::sort(ports.begin(), ports.end());
        for (const std::string& port : ports)
            found(port);
    };
    return Probe_Bounded(probe, Port_Probe_Limit_Ms, idle);
}

std::vector<kolvex::TPort_Details> Describe_Serial_Ports(const std::vector<std::string>& ports) {
    // One snapshot of the system's ports serves all the names, and each result keeps the index of
    // its name in `ports`.
    const QList<QSerialPortInfo> known = QSerialPortInfo::availablePorts();
    std::vector<kolvex::TPort_Details> result(ports.size());
    for (std::size_t i = 0; i < ports.size(); ++i)
        for (const QSerialPortInfo& info : known) {
            // Names must match exactly, so a pseudo-terminal's link, which the system does not
            // enumerate, keeps its empty details.
            if (info.systemLocation().toStdString() != ports[i])
                continue;
            kolvex::TPort_Details& d = result[i];
            d.description = info.description().toStdString();
            d.manufacturer = info.manufacturer().toStdString();
            d.serial_number = info.serialNumber().toStdString();
            // The ids are taken only as a pair; with either one missing, both fields keep their
            // defaults.
            if (info.hasVendorIdentifier() && info.hasProductIdentifier()) {
                d.vendor_id = info.vendorIdentifier();
                d.product_id = info.productIdentifier();
            }
            break;
        }
    return result;
}

bool Open_Url(const std::string& url) {
    // QString::fromStdString reads the bytes as UTF-8.
    return QDesktopServices::openUrl(QUrl(QString::fromStdString(url)));
}

} // namespace platform
