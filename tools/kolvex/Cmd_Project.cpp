/*
 * Compiles a project folder into bank files, checks it, and moves its register maps to and from
 * CSV files. Each command starts with Front, which handles help, the argument count and the
 * folder, and goes on only when Front returns no exit code. Later steps work on the paths from
 * Project_Files and mostly report through a kolvex::Status, whose reason is printed when it fails.
 * The import changes the map in memory first and saves it only once at least one line has been
 * taken.
 */
#include "Cmd_Project.h"

#include <filesystem>
#include <optional>

#include "Cmd_Args.h"
#include "ULanguage.h"
#include "UProjectCheck.h"
#include "UProjectFiles.h"
#include "URegisterMap.h"
#include "URegister_Csv.h"
#include "USavebincc.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* Compile_Usage = R"(Usage: kolvex compile PROJECT_DIR

Compiles the project in PROJECT_DIR exactly as the configurator's update
buttons do and writes PROJECT_DIR/bin/bank_ParGen.bin, bank_CAN.bin and
bank_REG.bin (creating bin when it is missing). When the project cannot be
compiled the reason is printed and no bank file is touched.
)";

constexpr const char* Check_Usage = R"(Usage: kolvex check PROJECT_DIR

Checks the project the way the editors check it before saving and lists every
problem with its file and row: communication settings out of range, frame rows
with a wrong type, CobID or dimension, register addresses out of range or used
twice in one direction, byte numbers beyond the frame's dimension, map rows that
name no frame, and what the compiler would refuse. Warnings (not failures):
the same CobID twice in one direction, two transmit registers writing the same
byte of a frame, a register with no high and no low byte, and items that read
as defaults. Exit status 0 only when there is no error.
)";

constexpr const char* Export_Usage = R"(Usage: kolvex export-csv PROJECT_DIR receive|transmit [FILE]

Writes the receive (RInfoCob.xml) or transmit (TInfoCob.xml) register map as a
semicolon-separated file, CR LF line ends: a header line, then one line per
register (address as stored; frame number; high byte; low byte; and, for
transmit, the send flag). FILE defaults to PROJECT_DIR/RInfoCob.csv or
PROJECT_DIR/TInfoCob.csv.
)";

constexpr const char* Import_Usage = R"(Usage: kolvex import-csv PROJECT_DIR receive|transmit FILE

Replaces the receive or transmit register map of the project with the lines of
FILE, parsed exactly as the register-map editor's import does (first line
skipped, addresses written in decimal; fields separated by ";", or by "," or a
tab in a file that holds no ";"), and writes RInfoCob.xml or TInfoCob.xml.
Every line that is skipped (no such frame, not a number, byte outside 0..15,
address outside 0..65535 or given twice) is listed on standard error with its
line number. When no line can be imported, or the file is larger than 16 MiB
or 100000 lines, the map is left as it was and the exit status is 1. A map
file that was not well-formed is kept beside the new one as <name>.bad.
)";

// Common front of every project command: help, arguments, the folder.
struct TCommand {
    std::string name;
    const char* usage;
    // Both limits count the project folder as well. min has to be at least 1, because Front reads
    // pos[0] right after the count is checked.
    std::size_t min, max;
};

// A result that holds a value is the exit status to return at once, Exit_Ok after help included;
// std::nullopt means the command may go on. Callers test whether there is a value, not what it is.
std::optional<int> Front(const TCommand& c, const TArgs& args, TArgs& pos, std::ostream& out,
                         std::ostream& err) {
    if (Wants_Help(args)) {
        out << c.usage;
        return Exit_Ok;
    }
    if (kolvex::Status s = Positionals(args, c.min, c.max, pos); !s)
        return Usage_Error(c.name, s.reason, err);
    std::error_code ec;
    // The error_code form gives false instead of throwing when the path cannot be examined.
    if (!fs::is_directory(kolvex::Path_From_Utf8(pos[0]), ec))
        return Failed(c.name, "no project folder " + pos[0], err);
    return std::nullopt;
}

std::optional<TDirection> Parse_Direction(const std::string& s) {
    if (s == "receive")
        return TDirection::Receive;
    if (s == "transmit")
        return TDirection::Transmit;
    return std::nullopt;
}

// The register map of one direction. It is read together with the frame definitions from Cob_Path,
// so both must be asked for with the same direction.
std::string Map_Path(const TProject_Files& f, TDirection d) {
    return d == TDirection::Receive ? f.File_RInfoCob : f.File_TInfoCob;
}

std::string Cob_Path(const TProject_Files& f, TDirection d) {
    return d == TDirection::Receive ? f.File_RCobDef : f.File_TCobDef;
}

} // namespace

int Cmd_Compile(const TArgs& args, std::ostream& out, std::ostream& err) {
    TArgs pos;
    if (auto code = Front({"compile", Compile_Usage, 1, 1}, args, pos, out, err))
        return *code;
    TBank_Images images;
    kolvex::Status s = Compile_Banks(Project_Files(pos[0]), images);
    // Nothing is written until all the images exist in memory, so a project that does not compile
    // leaves the earlier bank files as they were.
    if (s)
        s = Write_Bank_Files(pos[0], images);
    if (!s)
        return Failed("compile", s.reason, err);
    fs::path bin = kolvex::Path_From_Utf8(Bank_Dir(pos[0]));
    // The CAN and REG images are rows of equal records, so their size divided by Record_Size is
    // the count: 80 bytes are 10 records of 8.
    out << "wrote " << kolvex::Utf8_From_Path(bin / Bank_ParGen_Name) << " ("
        << images.ParGen.size() << " bytes)\n"
        << "wrote " << kolvex::Utf8_From_Path(bin / Bank_CAN_Name) << " ("
        << images.CAN.size() / Record_Size << " frame records: " << images.Receive_Count
        << " receive, " << images.Transmit_Count << " transmit)\n"
        << "wrote " << kolvex::Utf8_From_Path(bin / Bank_REG_Name) << " ("
        << images.REG.size() / Record_Size << " register records)\n";
    return Exit_Ok;
}

int Cmd_Check(const TArgs& args, std::ostream& out, std::ostream& err) {
    TArgs pos;
    if (auto code = Front({"check", Check_Usage, 1, 1}, args, pos, out, err))
        return *code;
    TProject_Files files = Project_Files(pos[0]);
    std::vector<TProblem> problems = Check_Project(files);
    std::size_t errors = 0;
    for (const TProblem& p : problems)
        errors += p.Warning ? 0 : 1;
    // What only the compiler knows (its capacity) is reported when nothing
    // else already stops it.
    if (errors == 0) {
        // The images are thrown away; the compile is run only for its Status, and no bank file is
        // written.
        TBank_Images images;
        kolvex::Status s = Compile_Banks(files, images);
        if (!s) {
            // Added as an error, not a warning, and errors is raised with it: the summary takes
            // the warnings as the rest of the list, so 5 problems with 2 errors make 3 warnings.
            problems.push_back({false, "project", 0, s.reason, "", "", 0, {}});
            ++errors;
        }
    }
    for (const TProblem& p : problems)
        out << Problem_Text(p) << "\n";
    out << errors << " error(s), " << problems.size() - errors << " warning(s)\n";
    return errors == 0 ? Exit_Ok : Exit_Failed;
}

int Cmd_Export_Csv(const TArgs& args, std::ostream& out, std::ostream& err) {
    TArgs pos;
    if (auto code = Front({"export-csv", Export_Usage, 2, 3}, args, pos, out, err))
        return *code;
    auto dir = Parse_Direction(pos[1]);
    if (!dir)
        return Usage_Error("export-csv", "say receive or transmit, not \"" + pos[1] + "\"", err);
    TProject_Files files = Project_Files(pos[0]);
    TRegister_Map_Load map = Load_Register_Map(*dir, Cob_Path(files, *dir), Map_Path(files, *dir));
    // Both the frame file and the map must have been read, otherwise the export would write a map
    // with parts missing.
    for (const TRead_Result* r : {&map.Frame_File, &map.Map_File})
        if (r->Failed())
            return Failed("export-csv", r->Reason, err);
    // A FILE argument is used as given, not relative to the project folder; only the default name
    // is placed there.
    std::string file =
        pos.size() == 3
            ? pos[2]
            : kolvex::Utf8_From_Path(kolvex::Path_From_Utf8(pos[0]) / Csv_File_Name(*dir));
    kolvex::Status s = Export_Csv(file, *dir, map.Frames);
    if (!s)
        return Failed("export-csv", s.reason, err);
    std::size_t n = 0;
    // Registers are stored under their frames, so the total is a sum: frames with 3 and 4
    // registers give 7.
    for (const TCAN_Frame& f : map.Frames)
        n += f.Lista_Mod_Reg.size();
    out << "wrote " << n << " register(s) to " << file << "\n";
    return Exit_Ok;
}

int Cmd_Import_Csv(const TArgs& args, std::ostream& out, std::ostream& err) {
    TArgs pos;
    if (auto code = Front({"import-csv", Import_Usage, 3, 3}, args, pos, out, err))
        return *code;
    auto dir = Parse_Direction(pos[1]);
    if (!dir)
        return Usage_Error("import-csv", "say receive or transmit, not \"" + pos[1] + "\"", err);
    // Only a missing path is caught here, for a plain message; other trouble with the file is
    // reported by Import_Csv.
    if (kolvex::Path_Kind(kolvex::Path_From_Utf8(pos[2])) == kolvex::TPath_Kind::Missing)
        return Failed("import-csv", "no such file " + pos[2], err);
    TProject_Files files = Project_Files(pos[0]);
    TRegister_Map_Load map = Load_Register_Map(*dir, Cob_Path(files, *dir), Map_Path(files, *dir));
    // Only the frame file has to be readable. The old map is about to be replaced, so a failure to
    // read it does not stop the import, unlike in the export.
    if (map.Frame_File.Failed())
        return Failed("import-csv", map.Frame_File.Reason, err);
    TCsv_Import_Report report;
    kolvex::Status s = Import_Csv(pos[2], *dir, map.Frames, &report);
    if (!s)
        return Failed("import-csv", s.reason, err);
    // The report goes to standard error in the configurator's own words.
    Load_Default_Texts();
    const std::vector<std::string> lines = Csv_Report_Lines(report, pos[2], Text_Table);
    // Starts at 1 because the first line is kept for the failure message further down. The skipped
    // lines are listed before the outcome is tested, so they are shown for a failed import too.
    for (std::size_t i = 1; i < lines.size(); ++i)
        err << "kolvex import-csv: " << lines[i] << "\n";
    // Without frames nothing can be imported either, so this case is tested first to name the real
    // cause instead of a count of zero.
    if (map.Frames.empty())
        return Failed("import-csv",
                      std::string("the project has no ") +
                          (*dir == TDirection::Receive ? "receive" : "transmit") +
                          " frames, so no line could be imported; the map is left as it was",
                      err);
    // Up to here only memory has changed, so returning leaves the map file as it was.
    if (report.Imported == 0)
        return Failed("import-csv", lines[0], err);
    // The map is read only when there are frames; a broken one is kept either way.
    std::vector<TInfo_Row> old_rows;
    // The old file's state has to be read before the save replaces it. The rows themselves are not
    // used; only whether the file was well-formed matters.
    const bool keep_bad =
        Read_Info_File(Map_Path(files, *dir), old_rows).State == TFile_State::Not_Well_Formed;
    s = Save_Register_Map(*dir, Map_Path(files, *dir), map.Frames, keep_bad);
    if (!s)
        return Failed("import-csv", s.reason, err);
    // Printed only after the save has succeeded, since a failed one returns above.
    if (keep_bad)
        out << "kept the old map as " << Map_Path(files, *dir) << ".bad\n";
    out << "imported " << report.Imported << " register(s) into " << Map_Path(files, *dir) << " ("
        << report.Skipped.size() << " line(s) skipped)\n";
    return Exit_Ok;
}
