/*
 * Stores a project's last updater port and CAN rate as key=value lines in one small text file.
 * Both public Remember functions go through Remember, which reads the old record, changes a copy
 * and replaces the file when the record differs. Nothing is cached between calls. A found mark is
 * handed out only together with a rate above 0.
 */
#include "UUpdate_Memory.h"

#include "IntText.h"
#include "UState.h"
#include "Utf8Path.h"

#include <string_view>

namespace {

// A few lines; anything larger is not ours.
constexpr std::uintmax_t Max_Bytes = 4096;
// Checked on reading and on writing, so a stored index stays within 0 to 64.
constexpr int Max_Rate_Index = 64;
constexpr std::string_view Found_Key = "can_rate_found_on=";

std::string File_Of(const std::string& project_dir) {
    return Path_Join(project_dir, Update_Memory_File_Name);
}

} // namespace

TUpdate_Memory Read_Update_Memory(const std::string& project_dir) {
    TUpdate_Memory m;
    if (project_dir.empty())
        return m;
    std::string bytes;
    if (!kolvex::Read_File(kolvex::Path_From_Utf8(File_Of(project_dir)), bytes, Max_Bytes))
        return m;
    std::size_t at = 0;
    while (at < bytes.size()) {
        // CR and LF each end a line, so "\r\n" yields an extra empty line that matches no key.
        // When a key is repeated, the last one wins.
        std::size_t end = bytes.find_first_of("\r\n", at);
        if (end == std::string::npos)
            end = bytes.size();
        const std::string line = bytes.substr(at, end - at);
        at = end + 1;
        // rfind with position 0 is a starts-with test. "can_rate=" does not match a
        // "can_rate_found_on=" line, because '_' stands where '=' is wanted.
        if (line.rfind("port=", 0) == 0) {
            m.Port = line.substr(5);
        } else if (line.rfind("can_rate=", 0) == 0) {
            auto v = kolvex::Parse_Int(line.substr(9));
            // "can_rate=64" gives 64; "can_rate=65" or text that is no number gives -1.
            m.Can_Rate = v && *v >= 0 && *v <= Max_Rate_Index ? *v : -1;
        } else if (line.rfind(Found_Key, 0) == 0) {
            m.Rate_Found_On = line.substr(Found_Key.size());
        }
    }
    // A search's find without its rate is none.
    if (m.Can_Rate <= 0)
        m.Rate_Found_On.clear();
    return m;
}

namespace {

kolvex::Status Remember(const std::string& project_dir, const std::string& port, int can_rate,
                        bool found) {
    if (project_dir.empty())
        return kolvex::Status::Fail("no project is open");
    // A port such as "COM3\ncan_rate=5" would be read back as two lines, the second one setting
    // the rate.
    if (port.find_first_of("\r\n") != std::string::npos)
        return kolvex::Status::Fail("a port name holds a line break");
    TUpdate_Memory m = Read_Update_Memory(project_dir);
    const TUpdate_Memory before = m;
    m.Port = port;
    // A rate outside 0 to 64, such as the default -1, leaves the remembered rate and its mark
    // alone; the port is still replaced.
    if (can_rate >= 0 && can_rate <= Max_Rate_Index) {
        // Compared before Can_Rate is overwritten. With 5 found on COM3, starting 5 on COM3 keeps
        // the mark; starting 6, or 5 on COM4, clears it.
        if (found)
            m.Rate_Found_On = port;
        else if (can_rate != m.Can_Rate || port != m.Rate_Found_On)
            m.Rate_Found_On.clear();
        m.Can_Rate = can_rate;
    }
    if (m == before)
        return kolvex::Status::Ok();
    std::string text = "port=" + m.Port + "\r\n";
    if (m.Can_Rate >= 0)
        text += "can_rate=" + std::to_string(m.Can_Rate) + "\r\n";
    if (!m.Rate_Found_On.empty())
        text += std::string(Found_Key) + m.Rate_Found_On + "\r\n";
    return kolvex::Write_File_Atomic(kolvex::Path_From_Utf8(File_Of(project_dir)), text);
}

} // namespace

kolvex::Status Remember_Update_Choice(const std::string& project_dir, const std::string& port,
                                      int can_rate) {
    return Remember(project_dir, port, can_rate, false);
}

kolvex::Status Remember_Found_Rate(const std::string& project_dir, const std::string& port,
                                   int can_rate) {
    if (can_rate <= 0)
        return kolvex::Status::Fail("a search finds a rate, not another search");
    return Remember(project_dir, port, can_rate, true);
}

bool Is_Found_Rate(const TUpdate_Memory& memory, const std::string& port, int can_rate) {
    return can_rate > 0 && can_rate == memory.Can_Rate && !memory.Rate_Found_On.empty() &&
           memory.Rate_Found_On == port;
}
