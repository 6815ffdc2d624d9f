/*
 * Builds the text for one port by cleaning each reported detail first and joining only those that
 * are left, so a missing one leaves no stray comma, dash or empty brackets.
 */
#include "PortLabel.h"

#include <cstdio>
#include <vector>

namespace kolvex {

namespace {

std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    // All-blank text counts as nothing reported; without this return, substr would get npos as its
    // start and throw.
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

std::string Usb_Ids(int vendor_id, int product_id) {
    // Both ids must fit 16 bits; a -1 in either drops the pair, and four digits each keep the text
    // within the buffer.
    if (vendor_id < 0 || vendor_id > 0xFFFF || product_id < 0 || product_id > 0xFFFF)
        return {};
    char text[16];
    std::snprintf(text, sizeof text, "USB %04x:%04x", unsigned(vendor_id), unsigned(product_id));
    return text;
}

} // namespace

std::string Port_Label(const std::string& port, const TPort_Details& details) {
    const std::string description = Trimmed(details.description);
    std::vector<std::string> extras;
    for (const std::string& part : {Trimmed(details.manufacturer), Trimmed(details.serial_number),
                                    Usb_Ids(details.vendor_id, details.product_id)})
        if (!part.empty())
            extras.push_back(part);
    std::string joined;
    for (const std::string& part : extras)
        joined += (joined.empty() ? "" : ", ") + part;
    if (description.empty() && joined.empty())
        return port;
    std::string label = port + " \xE2\x80\x94 "; // an em dash
    if (description.empty())
        return label + joined;
    label += description;
    if (!joined.empty())
        label += " (" + joined + ")";
    return label;
}

} // namespace kolvex
