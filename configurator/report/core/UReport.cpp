/*
 * Builds the whole report model in one pass over a project folder, reading the project and its
 * bank files and writing nothing. Make_Report fills a TReport step by step through the Add_
 * helpers, and the steps share that object. The text table goes in first because every label and
 * True/False word is looked up in it. Compile_Failure and the compiled images must exist before
 * the banks on disk are compared. Project_Problems, Register_Notation and Report_Text also stand
 * alone for other callers.
 */
#include "UReport.h"

#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "IntText.h"
#include "LocalTime.h"
#include "Sha256.h"
#include "URegister_Addresses.h"
#include "Utf8Path.h"

namespace fs = std::filesystem;

namespace {

// Settings labels of the communication editor, reused as they are.
constexpr int Text_Group_CAN = 428;
constexpr int Text_CAN_Baud = 429;
constexpr int Text_TimeOut = 430;
constexpr int Text_TO_ModReg = 431;
constexpr int Text_Write_On_Req = 432;
constexpr int Text_Group_Modbus = 437;
constexpr int Text_Ser_Baud = 438;
constexpr int Text_Parity = 439;
constexpr int Text_Id_Device = 440;
constexpr int Text_Cancel_Data = 441;
constexpr int Text_Not_Cancel_Input = 442;
constexpr int Text_Write_On_RTR = 451;
// The transmit map's False/True.
constexpr int Text_False = 1413;
constexpr int Text_True = 1414;

std::string Trimmed(const std::string& s) {
    return std::string(Trim_Blanks(s));
}

// The words come from the report's own table, so r.Texts must already be filled; otherwise the
// value comes out empty.
std::string Yes_No(const TReport& r, bool on) {
    return Trimmed(Report_Text(r, on ? Text_True : Text_False));
}

std::string Flag_Value(const TReport& r, const std::string& stored) {
    return Yes_No(r, Is_Flag_On(stored));
}

// Adds the CAN group, then the Modbus group, which fixes their order in r.Settings. Time-outs and
// the device id go in as stored, while flags become the table's True/False words.
void Add_Settings(TReport& r, const TParGen& p) {
    auto t = [&](int i) { return Trimmed(Report_Text(r, i)); };
    TReport_Group can{t(Text_Group_CAN), {}};
    can.Fields.push_back({t(Text_CAN_Baud), List_Item(BaudRateCAN_List, p)});
    can.Fields.push_back({t(Text_TimeOut), p.TimeOut_Data});
    can.Fields.push_back({t(Text_TO_ModReg), p.TO_ModReg});
    can.Fields.push_back({t(Text_Write_On_Req), Flag_Value(r, p.Write_CAN_on_Req)});
    can.Fields.push_back({t(Text_Write_On_RTR), Flag_Value(r, p.Write_CAN_on_RTR)});
    TReport_Group mod{t(Text_Group_Modbus), {}};
    mod.Fields.push_back({t(Text_Ser_Baud), List_Item(Baud_Ser_List, p)});
    mod.Fields.push_back({t(Text_Parity), List_Item(Par_Ser_List, p)});
    mod.Fields.push_back({t(Text_Id_Device), p.IDDev_Ser});
    mod.Fields.push_back({t(Text_Cancel_Data), Flag_Value(r, p.Cancel_Data)});
    mod.Fields.push_back({t(Text_Not_Cancel_Input), Flag_Value(r, p.Can_Data_Inp_Reg)});
    r.Settings.push_back(std::move(can));
    r.Settings.push_back(std::move(mod));
}

// A CobID as the bus tools write it: hex, three digits for 11-bit, eight for 29-bit.
std::string CobID_Hex(const std::string& stored, int bits) {
    // Text that is not a number, or is negative, is handed back untouched, blanks included, so the
    // reader sees what the project holds. An id type that is neither 11 nor 29 bits also gets
    // three digits: a stored 385 gives 0x181.
    const auto v = kolvex::Parse_Int64(Trim_Blanks(stored));
    if (!v || *v < 0)
        return stored;
    return kolvex::Hex_0x(static_cast<std::uint64_t>(*v), bits == 29 ? 8 : 3);
}

// Rows and frames are matched by index throughout, so frame i must come from row i. Without frames
// the register map file is not read at all.
void Add_Direction(TReport& r, TReport_Direction& d, const std::string& cob_path,
                   const std::string& info_path, bool write_on_request) {
    std::vector<TCob_Row> rows;
    Read_Cob_File(cob_path, rows);
    TLista_CAN_Frame frames = Frames_From_Rows(rows);
    std::vector<std::vector<bool>> sends(frames.size());
    if (!frames.empty()) {
        std::vector<TInfo_Row> info;
        Read_Info_File(info_path, info);
        Attach_Map_Rows(d.Dir, info, frames);
        // The rows the frames took, in their order.
        for (const TInfo_Row& row : info) {
            const int nr = Map_Row_Frame_Number(row);
            // Map rows name their frame from 1, so frame 1 fills sends[0]. Numbers outside the
            // table are skipped, and receive frames keep an empty Sends.
            if (d.Dir == TDirection::Transmit && nr >= 1 && std::size_t(nr) <= frames.size())
                sends[std::size_t(nr - 1)].push_back(
                    Sends_Frame_On_Write(write_on_request, row.Write_CAN_Frame));
        }
    }
    d.Frames.reserve(frames.size());
    for (std::size_t i = 0; i < frames.size(); ++i) {
        TReport_Frame f;
        f.Number = int(i + 1);
        int bits = Frame_Id_Bits(rows[i]);
        f.Bits = bits ? std::to_string(bits) : std::string();
        f.CobID = CobID_Hex(rows[i].CobID, bits);
        // The one Flag field carries a different column per direction. Blanks and case are
        // ignored, so " y " counts as True and anything but Y as False.
        const std::string& flag = d.Dir == TDirection::Receive ? rows[i].Cancel : rows[i].RTR;
        f.Flag = Yes_No(r, Upper_Ascii(Trim_Blanks(flag)) == "Y");
        // The strip has to be made before the frame is moved out on the next line; after that only
        // f.Frame holds the registers, which is why the count below reads it there.
        f.Strip = Make_Byte_Strip(frames[i]);
        f.Frame = std::move(frames[i]);
        f.Sends = std::move(sends[i]);
        d.Registers += f.Frame.Lista_Mod_Reg.size();
        d.Frames.push_back(std::move(f));
    }
}

// Binary mode keeps the bytes as they are on disk, which the hash and the comparison depend on. An
// empty file is a success with no bytes.
bool Read_Whole(const fs::path& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

void Add_Banks(TReport& r, const std::string& dir_project, const TBank_Images& images) {
    const fs::path bin = kolvex::Path_From_Utf8(Bank_Dir(dir_project));
    const std::pair<const char*, const std::vector<std::uint8_t>*> banks[] = {
        {Bank_ParGen_Name, &images.ParGen},
        {Bank_CAN_Name, &images.CAN},
        {Bank_REG_Name, &images.REG}};
    bool any = false;
    std::vector<TReport_Bank> found;
    for (auto [name, image] : banks) {
        TReport_Bank b;
        b.File = name;
        std::string bytes;
        std::error_code ec;
        // The error_code overload turns a file system error into "not present" instead of an
        // exception.
        if (fs::is_regular_file(bin / name, ec) && Read_Whole(bin / name, bytes)) {
            b.Present = any = true;
            b.Sha256 = kolvex::Sha256_Hex(bytes);
            // An uncompilable project matches nothing.
            b.Matches = r.Compile_Failure.empty() &&
                        std::equal(bytes.begin(), bytes.end(), image->begin(), image->end(),
                                   [](char a, std::uint8_t c) { return std::uint8_t(a) == c; });
        }
        found.push_back(std::move(b));
    }
    if (any)
        r.Banks = std::move(found);
}

} // namespace

// Returns a reference into r.Texts, valid while that table is unchanged. An index out of range
// yields a static empty string, so a short table gives blank words rather than a bad read.
const std::string& Report_Text(const TReport& r, int index) {
    static const std::string none;
    return index >= 0 && std::size_t(index) < r.Texts.size() ? r.Texts[std::size_t(index)] : none;
}

std::string Register_Notation(const std::string& address, TDirection dir) {
    std::int64_t a = Mod_Address(address);
    if (a < 0)
        return {};
    // One-based; the five-digit form ends at 9999, past it six digits.
    std::string n = std::to_string(a + 1);
    // Address 0 becomes 0001 and so "40001", or "40001 / 30001" for receive; 9998 gives "49999"
    // and 9999 gives "410000".
    std::size_t width = a + 1 > 9999 ? 5 : 4;
    if (n.size() < width)
        n.insert(0, width - n.size(), '0');
    std::string text = "4" + n;
    if (dir == TDirection::Receive)
        text += " / 3" + n;
    return text;
}

std::vector<TProblem> Project_Problems(const TProject_Files& files, TBank_Images& images,
                                       std::string& compile_failure) {
    std::vector<TProblem> problems = Check_Project(files);
    // Images are cleared first so that nothing from an earlier call stays in them.
    images = {};
    kolvex::Status s = Compile_Banks(files, images);
    compile_failure = s ? std::string() : s.reason;
    // What only the compiler knows (its capacity) is reported when nothing
    // else already stops it.
    if (!s && !Has_Errors(problems))
        problems.push_back({false, "project", 0, s.reason, "", "", 0, {}});
    return problems;
}

TReport Make_Report(const std::string& dir_project, const std::string& date,
                    const std::string& version, const std::vector<std::string>& texts) {
    TReport r;
    r.Texts = texts;
    r.Date = date;
    r.Version = version;
    r.Project_Name = kolvex::Utf8_From_Path(kolvex::Path_From_Utf8(dir_project).filename());
    // For "a/b/" filename() is empty, while parent_path() is "a/b", whose filename is "b".
    if (r.Project_Name.empty()) // a folder given with a trailing separator
        r.Project_Name =
            kolvex::Utf8_From_Path(kolvex::Path_From_Utf8(dir_project).parent_path().filename());
    const TProject_Files files = Project_Files(dir_project);
    TParGen p;
    Read_ParGen(files.File_ParGen, p);
    Add_Settings(r, p);
    const bool on_request = Is_Flag_On(p.Write_CAN_on_Req);
    Add_Direction(r, r.Receive, files.File_RCobDef, files.File_RInfoCob, on_request);
    Add_Direction(r, r.Transmit, files.File_TCobDef, files.File_TInfoCob, on_request);
    TBank_Images images;
    // Project_Problems runs once, before the first pass of the loop, so images and Compile_Failure
    // are set even when the list is empty.
    for (const TProblem& pr : Project_Problems(files, images, r.Compile_Failure)) {
        r.Problems.push_back(Problem_Text(pr, &r.Texts));
        ++(pr.Warning ? r.Warnings : r.Errors);
    }
    Add_Banks(r, dir_project, images);
    return r;
}

std::string Report_Now() {
    // Local time, not UTC; the format takes 16 characters for a four-digit year, well within the
    // buffer.
    std::tm t = platform::Local_Time(std::time(nullptr));
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M", &t);
    return buf;
}
