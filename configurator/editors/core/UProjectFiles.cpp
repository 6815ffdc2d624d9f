/*
 * Turns the project files into plain structs of text and back again through pugixml. Each reader
 * goes through Load_Xml_File, which settles state, reason and stamp; after a failed load the
 * document is empty, so the readers find nothing and leave defaults or an empty list. Each writer
 * builds its complete text in memory and hands it to Save_Project_File, which alone decides about
 * the ".bad" copy. The order of the append calls in the builders is the order in the file. The
 * communication settings are reached by index through constant tables that must stay in step with
 * each other.
 */
#include "UProjectFiles.h"

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <sstream>

#include <pugixml.hpp>

#include "IntText.h"
#include "XmlRoot.h"

namespace fs = std::filesystem;

TProject_Files Project_Files(const std::string& dir_project) {
    auto in = [&](const char* name) {
        return kolvex::Utf8_From_Path(kolvex::Path_From_Utf8(dir_project) / name);
    };
    // Filled by position, so this order must match the field order of TProject_Files; all five are
    // strings and a swap would still compile.
    return {in(Name_ParGen), in(Name_RCobDef), in(Name_TCobDef), in(Name_RInfoCob),
            in(Name_TInfoCob)};
}

// ---------------------------------------------------------------------------

namespace {

std::string Line_Column(const std::string& bytes, std::ptrdiff_t offset) {
    std::size_t end =
        std::min<std::size_t>(std::size_t(std::max<std::ptrdiff_t>(offset, 0)), bytes.size());
    std::size_t line = 1 + std::size_t(std::count(bytes.begin(), bytes.begin() + end, '\n'));
    // Starts one byte before the position, so a newline at the position itself still belongs to
    // the line it ends.
    std::size_t line_start = bytes.rfind('\n', end == 0 ? 0 : end - 1);
    std::size_t column = (line_start == std::string::npos || end == 0) ? end + 1 : end - line_start;
    return "line " + std::to_string(line) + ", column " + std::to_string(column) + " (offset " +
           std::to_string(offset) + ")";
}

// XML cannot carry a NUL; a text holding one keeps the rest of its bytes.
std::string Without_Nul(std::string_view s) {
    std::string out(s);
    out.erase(std::remove(out.begin(), out.end(), '\0'), out.end());
    return out;
}

// Appends without looking for an attribute of that name, so call it once per name and node. An
// empty value still writes the attribute.
void Set_Attr(pugi::xml_node node, const char* name, std::string_view value) {
    std::string v = Without_Nul(value);
    node.append_attribute(name).set_value(v.data(), v.size());
}

// Empty text adds no text node; the element is still written and reads back as present but empty.
void Set_Text(pugi::xml_node node, std::string_view value) {
    std::string v = Without_Nul(value);
    if (!v.empty())
        node.text().set(v.data(), v.size());
}

void Add_Version_Comment(pugi::xml_document& doc) {
    doc.append_child(pugi::node_comment).set_value(Version_Comment);
}

// pugixml gives "" for an absent attribute, so absent and empty look the same here; Attr_Opt keeps
// them apart.
std::string Attr_Text(pugi::xml_node node, const char* name) {
    return node.attribute(name).value();
}

std::optional<std::string> Attr_Opt(pugi::xml_node node, const char* name) {
    pugi::xml_attribute a = node.attribute(name);
    if (!a)
        return std::nullopt;
    return std::string(a.value());
}

// Loads `path`; the root is the document's first element.
TRead_Result Load_Root(const std::string& path, pugi::xml_document& doc, pugi::xml_node& root) {
    TRead_Result r = Load_Xml_File(path, doc);
    // In every state but Read the root is a null node. pugixml lets a null node be searched and
    // iterated as if empty, so callers need no error branch.
    root = r.State == TFile_State::Read ? kolvex::Xml_Root(doc) : pugi::xml_node();
    return r;
}

} // namespace

TRead_Result Load_Xml_File(const std::string& path, pugi::xml_document& doc) {
    doc.reset();
    TRead_Result r;
    // Only "no such file" reads as missing: a folder, a pipe, a device or a
    // link loop is a file the user has and that cannot be read.
    if (kolvex::Path_Kind(kolvex::Path_From_Utf8(path)) == kolvex::TPath_Kind::Missing)
        return r; // its stamp says missing
    std::string bytes;
    kolvex::Status s = kolvex::Read_File(kolvex::Path_From_Utf8(path), bytes);
    if (!s) {
        r.State = TFile_State::Unreadable;
        r.Reason = s.reason;
        r.Stamp = kolvex::Unreadable_Stamp();
        return r;
    }
    // The stamp is taken from the same bytes that are parsed, so it cannot describe other contents
    // than the values read.
    r.Stamp = kolvex::Stamp_Of_Bytes(bytes);
    // parse_default drops the declaration, comments, processing instructions and doctype; the
    // added flags keep them as nodes. The row readers depend on this, since they count every child
    // node.
    const unsigned flags = pugi::parse_default | pugi::parse_declaration | pugi::parse_comments |
                           pugi::parse_pi | pugi::parse_doctype;
    pugi::xml_parse_result p = doc.load_buffer(bytes.data(), bytes.size(), flags);
    if (!p) {
        // pugixml can leave the part parsed before the error in the document; dropping it keeps
        // half a file from being taken for a whole one.
        doc.reset();
        r.State = TFile_State::Not_Well_Formed;
        r.Reason =
            path + ": not well-formed: " + p.description() + " at " + Line_Column(bytes, p.offset);
        return r;
    }
    r.State = TFile_State::Read;
    return r;
}

TRead_Result Read_Root_Name(const std::string& path, std::string& name) {
    pugi::xml_document doc;
    pugi::xml_node root;
    TRead_Result r = Load_Root(path, doc, root);
    // Declarations and processing instructions have names in pugixml too, hence the test of the
    // type. A null root fails it as well.
    name = root.type() == pugi::node_element ? root.name() : "";
    return r;
}

std::string Xml_To_Text(const pugi::xml_document& doc) {
    std::ostringstream out;
    // format_no_declaration only stops pugixml from adding a declaration itself; one held as a
    // node in the document would still be written.
    doc.save(out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return out.str();
}

kolvex::Status Keep_Bad_Copy(const std::string& path) {
    return kolvex::Keep_Bad_Copy(kolvex::Path_From_Utf8(path));
}

kolvex::Status Save_Project_File(const std::string& path, std::string_view bytes, bool keep_bad) {
    std::error_code ec;
    // This overload returns false instead of throwing, so a path that does not exist yet goes
    // straight to the write.
    if (keep_bad && fs::is_regular_file(kolvex::Path_From_Utf8(path), ec)) {
        kolvex::Status s = Keep_Bad_Copy(path);
        if (!s)
            return s;
    }
    return kolvex::Write_File_Atomic(kolvex::Path_From_Utf8(path), bytes);
}

// ---------------------------------------------------------------------------
// ParGen.xml

const char* const ParGen_Element_Names[ParGen_Element_Count] = {
    "BaudRateCAN", "TimeOut_Data", "TO_ModReg", "Write_CAN_on_Req", "Write_CAN_on_RTR",
    "Baud_Ser",    "Par_Ser",      "IDDev_Ser", "Cancel_Data",      "Can_Data_Inp_Reg"};

// The file stores the position, not the text: "7" means "500K". Inserting or reordering entries
// changes the meaning of files already saved.
const char* const BaudRateCAN_Items[10] = {"10K",  "20K",  "50K",  "62.5 K", "100K",
                                           "125K", "250K", "500K", "800K",   "1000K"};
const char* const Baud_Ser_Items[8] = {"1200",  "2400",  "4800",  "9600",
                                       "19200", "38400", "57600", "115200"};
const char* const Par_Ser_Items[3] = {"NONE", "ODD", "EVEN"};

namespace {
// Entry i must be the member for ParGen_Element_Names[i], because reading and writing pair them by
// index. A forgotten last entry would compile and become a null member pointer.
constexpr std::string TParGen::*ParGen_Members[ParGen_Element_Count] = {
    &TParGen::BaudRateCAN,      &TParGen::TimeOut_Data,     &TParGen::TO_ModReg,
    &TParGen::Write_CAN_on_Req, &TParGen::Write_CAN_on_RTR, &TParGen::Baud_Ser,
    &TParGen::Par_Ser,          &TParGen::IDDev_Ser,        &TParGen::Cancel_Data,
    &TParGen::Can_Data_Inp_Reg};
} // namespace

// Compares members rather than index numbers, so reordering the tables does not disturb it. The
// index must be 0 to ParGen_Element_Count - 1, as for ParGen_Field.
bool ParGen_Is_Flag(int index) {
    std::string TParGen::*m = ParGen_Members[index];
    return m == &TParGen::Write_CAN_on_Req || m == &TParGen::Write_CAN_on_RTR ||
           m == &TParGen::Cancel_Data || m == &TParGen::Can_Data_Inp_Reg;
}

std::string& ParGen_Field(TParGen& p, int index) {
    return p.*ParGen_Members[index];
}
const std::string& ParGen_Field(const TParGen& p, int index) {
    return p.*ParGen_Members[index];
}

// The default positions of the three lists equal the initial texts in TParGen, so a missing
// element and an invalid position lead to the same entry.
const TParGen_List BaudRateCAN_List{"BaudRateCAN", &TParGen::BaudRateCAN, BaudRateCAN_Items,
                                    int(std::size(BaudRateCAN_Items)), 9};
const TParGen_List Baud_Ser_List{"Baud_Ser", &TParGen::Baud_Ser, Baud_Ser_Items,
                                 int(std::size(Baud_Ser_Items)), 3};
const TParGen_List Par_Ser_List{"Par_Ser", &TParGen::Par_Ser, Par_Ser_Items,
                                int(std::size(Par_Ser_Items)), 0};
const TParGen_List* const ParGen_Lists[ParGen_List_Count] = {&BaudRateCAN_List, &Baud_Ser_List,
                                                             &Par_Ser_List};

bool List_Pos_Valid(const TParGen_List& l, const TParGen& p) {
    const auto v = kolvex::Parse_Int(p.*l.Field);
    return v && *v >= 0 && *v < l.Count;
}

// Baud_Ser "8" fails the test against Count 8 and gives the default 3, "9600". The stored text is
// left as it is.
int List_Pos(const TParGen_List& l, const TParGen& p) {
    return List_Pos_Valid(l, p) ? *kolvex::Parse_Int(p.*l.Field) : l.Default;
}

const char* List_Item(const TParGen_List& l, const TParGen& p) {
    return l.Items[List_Pos(l, p)];
}

// Starts from the defaults and overwrites only what is present. An element that is there but empty
// replaces its default with empty text. The root's name is not checked.
TRead_Result Read_ParGen(const std::string& path, TParGen& out) {
    out = TParGen{};
    pugi::xml_document doc;
    pugi::xml_node root;
    TRead_Result r = Load_Root(path, doc, root);
    for (int i = 0; i < ParGen_Element_Count; ++i) {
        pugi::xml_node e = root.child(ParGen_Element_Names[i]);
        if (e)
            ParGen_Field(out, i) = e.text().get();
    }
    return r;
}

std::string Build_ParGen_Xml(const TParGen& p) {
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("GeneralParameter");
    for (int i = 0; i < ParGen_Element_Count; ++i)
        Set_Text(root.append_child(ParGen_Element_Names[i]), ParGen_Field(p, i));
    Add_Version_Comment(doc);
    return Xml_To_Text(doc);
}

kolvex::Status Write_ParGen(const std::string& path, const TParGen& p, bool keep_bad) {
    return Save_Project_File(path, Build_ParGen_Xml(p), keep_bad);
}

// Unlike Read_ParGen this insists on the root's name: under another root name, a "1" is seen there
// but reads as off here. Missing nodes pass through as null and end in empty text, which is not
// "1".
bool Read_Write_CAN_on_Req(const std::string& path, TRead_Result* result) {
    pugi::xml_document doc;
    TRead_Result r = Load_Xml_File(path, doc);
    if (result)
        *result = r;
    return Is_Flag_On(doc.child("GeneralParameter").child("Write_CAN_on_Req").text().get());
}

// ---------------------------------------------------------------------------
// Frame files

TRead_Result Read_Cob_File(const std::string& path, std::vector<TCob_Row>& rows) {
    // Cleared before loading, so a failed read leaves an empty list and not the caller's earlier
    // rows.
    rows.clear();
    pugi::xml_document doc;
    pugi::xml_node root;
    TRead_Result r = Load_Root(path, doc, root);
    // Visits nodes of every kind: a comment between two rows becomes a row of empty texts, which
    // keeps later frame numbers equal to their node positions.
    for (pugi::xml_node n : root.children()) {
        TCob_Row row;
        row.CobID = Attr_Text(n, "CobID");
        row.Dimensin = Attr_Text(n, "Dimensin");
        row.Type = Attr_Text(n, "Type");
        row.Cancel = Attr_Text(n, "Cancel");
        row.RTR = Attr_Text(n, "RTR");
        row.Mnemonic = Attr_Text(n, "Mnemonic");
        rows.push_back(std::move(row));
    }
    return r;
}

std::string Build_Cob_Xml(TDirection dir, const std::vector<TCob_Row>& rows) {
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("COBID");
    for (const TCob_Row& row : rows) {
        pugi::xml_node n = root.append_child("row");
        Set_Attr(n, "CobID", row.CobID);
        Set_Attr(n, "Dimensin", row.Dimensin);
        // Only the column of the given direction is written; RTR of a receive row and Cancel of a
        // transmit row are dropped.
        if (dir == TDirection::Receive) {
            Set_Attr(n, "Type", row.Type);
            Set_Attr(n, "Cancel", row.Cancel);
        } else {
            Set_Attr(n, "RTR", row.RTR);
            Set_Attr(n, "Type", row.Type);
        }
        Set_Attr(n, "Mnemonic", row.Mnemonic);
    }
    Add_Version_Comment(doc);
    return Xml_To_Text(doc);
}

kolvex::Status Write_Cob_File(const std::string& path, TDirection dir,
                              const std::vector<TCob_Row>& rows, bool keep_bad) {
    return Save_Project_File(path, Build_Cob_Xml(dir, rows), keep_bad);
}

// ---------------------------------------------------------------------------
// Register maps

TRead_Result Read_Info_File(const std::string& path, std::vector<TInfo_Row>& rows) {
    rows.clear();
    pugi::xml_document doc;
    pugi::xml_node root;
    TRead_Result r = Load_Root(path, doc, root);
    for (pugi::xml_node n : root.children()) {
        TInfo_Row row;
        // Kept optional, so that an absent attribute can be told from an empty one.
        row.Index = Attr_Opt(n, "Index");
        row.NrPdo = Attr_Opt(n, "NrPdo");
        row.PosComp = Attr_Opt(n, "PosComp");
        row.Write_CAN_Frame = Attr_Opt(n, "Write_CAN_Frame");
        rows.push_back(std::move(row));
    }
    return r;
}

std::string Build_Info_Xml(TDirection dir, const std::vector<TInfo_Row>& rows) {
    pugi::xml_document doc;
    const bool transmit = dir == TDirection::Transmit;
    pugi::xml_node root = doc.append_child(transmit ? "TInfoCob" : "RInfoCob");
    // Appended to the document, not to the root, so it follows the root element although the rows
    // are added later.
    if (!transmit)
        Add_Version_Comment(doc);
    for (const TInfo_Row& row : rows) {
        pugi::xml_node n = root.append_child("row");
        // Absence does not survive a save: the attribute reads back as present with empty text.
        Set_Attr(n, "Index", row.Index.value_or(""));
        Set_Attr(n, "NrPdo", row.NrPdo.value_or(""));
        Set_Attr(n, "PosComp", row.PosComp.value_or(""));
        if (transmit)
            Set_Attr(n, "Write_CAN_Frame", row.Write_CAN_Frame.value_or(""));
    }
    return Xml_To_Text(doc);
}

kolvex::Status Write_Info_File(const std::string& path, TDirection dir,
                               const std::vector<TInfo_Row>& rows, bool keep_bad) {
    return Save_Project_File(path, Build_Info_Xml(dir, rows), keep_bad);
}

// 291 is 0x123; the low byte 0x23 gives High 2 and Low 3. -1 becomes 255 and gives 15 and 15.
TPos_Comp Decode_PosComp(std::int64_t value) {
    const auto bits = std::uint8_t(value); // the lowest 8 bits, also of a negative value
    return {bits >> 4, bits & 0xF};
}

TPos_Comp PosComp_Of(const std::optional<std::string>& text) {
    return Decode_PosComp(text ? kolvex::Str_To_Int_Def(*text, 0) : 0);
}

// Undoes Decode_PosComp only while both parts are 0..15: {1, 2} gives 18 and decodes back, but {1,
// 16} gives 32, which decodes as {2, 0}.
std::int64_t Encode_PosComp(TPos_Comp pos) {
    return 16 * std::int64_t(pos.High) + pos.Low;
}

// ---------------------------------------------------------------------------

std::string_view Trim_Blanks(std::string_view s) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed and UTF-8
    // letters would be trimmed as blanks. The result points into the caller's text and must not
    // outlive it.
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ')
        s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ')
        s.remove_suffix(1);
    return s;
}

std::string Upper_Ascii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return out;
}
