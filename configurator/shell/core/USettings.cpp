/*
 * Loads and saves the program's settings as a small XML file. Two tables tie each group and
 * element name to a member of TKolvex_State, and defaults, reading and writing all loop over them,
 * so a new setting is mainly a new row. Reading sets the defaults first and then overwrites what
 * the file holds; writing builds the whole document in memory before handing it to
 * Write_File_Atomic.
 */
#include "USettings.h"
#include "Utf8Path.h"
#include "XmlRoot.h"

#include <pugixml.hpp>

#include <filesystem>
#include <optional>
#include <sstream>
#include <system_error>

namespace {

namespace fs = std::filesystem;

// `field` is a pointer to member, applied as s.*field, so one constant table serves any state
// object. Each row needs a group of its own: the writer opens a new group element per row, while
// the reader looks into the first of that name.
struct TText_Setting {
    const char* group;
    const char* value;
    std::string TKolvex_State::*field;
    const char* def;
};

struct TFlag_Setting {
    const char* group;
    const char* value;
    bool TKolvex_State::*field;
};

// In the order of the file.
constexpr TText_Setting Text_Settings[] = {
    {"lastproj", "projectname", &TKolvex_State::Project_Name, ""},
    {"lastipadd", "ipaddress", &TKolvex_State::IP_Address, "192.168.2.205"},
    {"lastlang", "language", &TKolvex_State::Language_Name, "English"},
};
// Shared by all flag rows, because the writer puts every flag below this one group whatever the
// row's `group` says.
constexpr const char* Flag_Group = "lastinternet";
constexpr TFlag_Setting Flag_Settings[] = {
    {Flag_Group, "enable_internet", &TKolvex_State::Enable_Internet},
    {Flag_Group, "enable_update", &TKolvex_State::Enable_Update},
    {Flag_Group, "enable_jump_field_tables", &TKolvex_State::Enable_Jump_Field},
    {Flag_Group, "Double_Click_Auto_Size", &TKolvex_State::Enable_Auto_Size},
};

void Set_Defaults(TKolvex_State& s) {
    for (const auto& t : Text_Settings)
        s.*t.field = t.def;
    for (const auto& f : Flag_Settings)
        s.*f.field = false;
}

// The value element's text; nullopt when its group or the element is missing.
std::optional<std::string> Find_Value(pugi::xml_node root, const char* group, const char* value) {
    pugi::xml_node g = root.child(group);
    if (!g)
        return std::nullopt;
    pugi::xml_node v = g.child(value);
    if (!v)
        return std::nullopt;
    // An element without text gives an empty string, not nullopt, so an emptied IP address stays
    // empty instead of returning to the default.
    return std::string(v.text().get());
}

} // namespace

kolvex::Status Read_Settings(const std::string& file, TKolvex_State& s) {
    // Done before anything can fail: with a missing, unreadable or malformed file the state holds
    // the defaults, not its former values.
    Set_Defaults(s);
    const fs::path path = kolvex::Path_From_Utf8(file);
    // Anything but "no such file" is read, so a folder, a pipe or a link loop
    // is reported by Read_File instead of passing for a missing file.
    if (kolvex::Path_Kind(path) == kolvex::TPath_Kind::Missing)
        return kolvex::Status::Ok();

    std::string bytes;
    if (kolvex::Status st = kolvex::Read_File(path, bytes); !st)
        return st;
    pugi::xml_document doc;
    // Whitespace alone in a value element is the value.
    const unsigned flags = pugi::parse_default | pugi::parse_declaration | pugi::parse_comments |
                           pugi::parse_pi | pugi::parse_doctype | pugi::parse_ws_pcdata_single;
    pugi::xml_parse_result r = doc.load_buffer(bytes.data(), bytes.size(), flags);
    if (!r)
        return kolvex::Status::Fail(file + " is not readable XML (" + r.description() +
                                    " at byte " + std::to_string(r.offset) + ")");

    pugi::xml_node root = kolvex::Xml_Root(doc);
    for (const auto& t : Text_Settings)
        if (auto v = Find_Value(root, t.group, t.value))
            s.*t.field = *v;
    // Exactly "1" switches a flag on; "true" or " 1" switches it off, and a missing element keeps
    // the default false.
    for (const auto& f : Flag_Settings)
        if (auto v = Find_Value(root, f.group, f.value))
            s.*f.field = *v == "1";
    return kolvex::Status::Ok();
}

std::string Settings_Document(const TKolvex_State& s) {
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("Conf_Settings");
    auto add = [](pugi::xml_node group, const char* name, const std::string& text) {
        pugi::xml_node v = group.append_child(name);
        // An empty value leaves a bare element, which Find_Value reads back as an empty string.
        if (!text.empty())
            v.text().set(text.c_str(), text.size());
    };
    for (const auto& t : Text_Settings)
        add(root.append_child(t.group), t.value, s.*t.field);
    pugi::xml_node flags = root.append_child(Flag_Group);
    for (const auto& f : Flag_Settings)
        add(flags, f.value, s.*f.field ? "1" : "0");

    std::ostringstream out;
    // Raw format adds no indentation or line breaks between the elements.
    doc.save(out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return out.str();
}

kolvex::Status Write_Settings(const std::string& file, const TKolvex_State& s) {
    return kolvex::Write_File_Atomic(kolvex::Path_From_Utf8(file), Settings_Document(s));
}
