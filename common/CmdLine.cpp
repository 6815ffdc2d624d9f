#include "CmdLine.h"

namespace kolvex {

std::string Option_Words(bool fw, bool fr, bool pw, bool pr) {
    std::string s;
    s += fw ? "FW " : "NO ";
    s += fr ? "FR " : "NO ";
    s += pw ? "PW " : "NO ";
    s += pr ? "PR " : "NO ";
    return s;
}

std::string Update_Options(int item, bool read_back) {
    switch (item) {
    case 0:
        return Option_Words(true, read_back, true, read_back);
    case 1:
        return Option_Words(true, read_back, false, false);
    case 2:
        return Option_Words(false, false, true, read_back);
    default:
        return {};
    }
}

namespace {

// A port text that would not survive splitting as one argument (none chosen,
// or a device path with a blank) is quoted, so the later arguments keep their places.
std::string Port_Argument(std::string_view port) {
    if (port.empty() || port.find_first_of(" \t") != std::string_view::npos)
        return '"' + std::string(port) + '"';
    return std::string(port);
}

std::string Quoted_Paths(std::string_view dir_master, std::string_view dir_project, char sep) {
    std::string s;
    s += '"';
    s += dir_master;
    s += sep;
    s += "sim93817.sim\" \"";
    s += dir_project;
    s += sep;
    s += "bin";
    s += sep;
    s += '"';
    return s;
}

} // namespace

std::string Build_Usb_Command_Line(std::string_view port_device, int option_item, bool read_back,
                                   std::string_view dir_master, std::string_view dir_project,
                                   char sep) {
    std::string s = Port_Argument(port_device);
    s += ' ';
    s += Update_Options(option_item, read_back);
    s += Quoted_Paths(dir_master, dir_project, sep);
    return s;
}

std::string Build_Can_Command_Line(std::string_view port, int rate_index, bool fw, bool fr, bool pw,
                                   bool pr, std::string_view dir_master,
                                   std::string_view dir_project, char sep) {
    std::string s = Port_Argument(port);
    s += ' ';
    s += std::to_string(rate_index);
    s += ' ';
    s += Option_Words(fw, fr, pw, pr);
    s += Quoted_Paths(dir_master, dir_project, sep);
    return s;
}

namespace {

std::string Quoted(std::string_view text) {
    return '"' + std::string(text) + '"';
}

} // namespace

namespace {

std::string Restore_Paths(std::string_view dir_master, std::string_view bank_folder, char sep) {
    std::string s =
        "\"" + std::string(dir_master) + sep + "sim93817.sim\" \"" + std::string(bank_folder);
    if (bank_folder.empty() || (bank_folder.back() != sep && bank_folder.back() != '/'))
        s += sep;
    return s + '"';
}

} // namespace

std::string Build_Usb_Restore_Command_Line(std::string_view port_device,
                                           std::string_view dir_master,
                                           std::string_view bank_folder, char sep) {
    return Port_Argument(port_device) + ' ' + Option_Words(false, false, true, true) +
           Restore_Paths(dir_master, bank_folder, sep);
}

std::string Build_Can_Restore_Command_Line(std::string_view port, int rate_index,
                                           std::string_view dir_master,
                                           std::string_view bank_folder, char sep) {
    return Port_Argument(port) + ' ' + std::to_string(rate_index) + ' ' +
           Option_Words(false, false, true, true) + Restore_Paths(dir_master, bank_folder, sep);
}

std::string Backup_Flag(bool backup) {
    return backup ? std::string() : std::string("--no-backup ");
}

std::string Build_Usb_Read_Banks_Command_Line(std::string_view port_device,
                                              std::string_view folder) {
    return "--read-banks " + Quoted(port_device) + ' ' + Quoted(folder);
}

std::string Build_Can_Read_Banks_Command_Line(std::string_view port, int rate_index,
                                              std::string_view folder) {
    return "--read-banks " + Quoted(port) + ' ' + std::to_string(rate_index) + ' ' + Quoted(folder);
}

std::vector<std::string> Split_Command_Line(std::string_view line) {
    std::vector<std::string> args;
    std::string current;
    bool in_arg = false;
    bool quoted = false;
    for (char c : line) {
        if (c == '"') {
            quoted = !quoted;
            in_arg = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (in_arg)
                args.push_back(current);
            current.clear();
            in_arg = false;
        } else {
            current += c;
            in_arg = true;
        }
    }
    if (in_arg)
        args.push_back(current);
    return args;
}

std::string Join_Command_Line(const std::vector<std::string>& args) {
    std::string s;
    for (const auto& a : args) {
        if (!s.empty())
            s += ' ';
        if (a.empty() || a.find_first_of(" \t") != std::string::npos)
            s += '"' + a + '"';
        else
            s += a;
    }
    return s;
}

} // namespace kolvex
