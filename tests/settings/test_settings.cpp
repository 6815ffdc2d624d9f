/*
 * Checks how the program's settings travel between a TKolvex_State and a small XML file, in both
 * directions. Each test works in a temporary folder of its own, puts a file there or leaves it
 * out, and compares the state read or the exact bytes written. Reads mostly start from a state
 * full of unusual values, so a value the reader forgets to reset shows up as a failure. A missing
 * file counts as success with defaults, while a file that is present but unreadable gives defaults
 * and a failed status with a reason. The last test needs pipes and symbolic links and is built
 * only outside Windows.
 */
#include "Temp_Dir.h"
#include "USettings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace {

namespace fs = std::filesystem;

class Settings : public ::testing::Test {
  protected:
    void SetUp() override {
        // Only the folder is made here. The settings file itself does not exist until a test
        // writes it, which the missing-file test relies on.
        dir_ = Unique_Temp_Path("kolvex_set");
        fs::create_directories(dir_);
        file_ = (dir_ / Settings_File_Name).string();
    }
    void TearDown() override {
        std::error_code ec;
        // The overload with an error code does not throw, so a failed clean-up cannot turn into a
        // test failure.
        fs::remove_all(dir_, ec);
    }
    // The temporary stream is closed at the end of the statement, so the bytes are on file before
    // the next read. Binary mode keeps Windows from changing line ends, which would spoil the byte
    // comparisons.
    void Write(const std::string& bytes) { std::ofstream(file_, std::ios::binary) << bytes; }
    std::string Read() {
        std::ifstream in(file_, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // A state whose seven values all differ from the defaults.
    static TKolvex_State Unusual() {
        // Used as the starting state for reads: whatever the reader leaves alone stays visibly
        // different from the default.
        TKolvex_State s;
        s.Project_Name = "Plant_A";
        s.IP_Address = "10.0.0.7";
        s.Language_Name = "Italiano";
        s.Enable_Internet = s.Enable_Update = s.Enable_Jump_Field = s.Enable_Auto_Size = true;
        return s;
    }
    fs::path dir_;
    std::string file_;
};

// The exact bytes expected for a default state: no XML declaration, no line breaks, flags as 0,
// and an empty project name as a self-closing element. Any change to the writer's layout breaks
// the comparisons with it.
const std::string Default_Document =
    "<Conf_Settings><lastproj><projectname/></lastproj>"
    "<lastipadd><ipaddress>192.168.2.205</ipaddress></lastipadd>"
    "<lastlang><language>English</language></lastlang>"
    "<lastinternet><enable_internet>0</enable_internet><enable_update>0</enable_update>"
    "<enable_jump_field_tables>0</enable_jump_field_tables>"
    "<Double_Click_Auto_Size>0</Double_Click_Auto_Size></lastinternet></Conf_Settings>";

void Expect_Defaults(const TKolvex_State& s) {
    EXPECT_EQ(s.Project_Name, "");
    EXPECT_EQ(s.IP_Address, "192.168.2.205");
    EXPECT_EQ(s.Language_Name, "English");
    EXPECT_FALSE(s.Enable_Internet);
    EXPECT_FALSE(s.Enable_Update);
    EXPECT_FALSE(s.Enable_Jump_Field);
    EXPECT_FALSE(s.Enable_Auto_Size);
}

TEST_F(Settings, Missing_File_Gives_Defaults_And_Closing_Writes_Them_Byte_For_Byte) {
    TKolvex_State s = Unusual();
    // A missing file is no error, yet the state passed in must be overwritten in full.
    EXPECT_TRUE(Read_Settings(file_, s));
    Expect_Defaults(s);
    ASSERT_TRUE(Write_Settings(file_, s));
    EXPECT_EQ(Read(), Default_Document);
}

TEST_F(Settings, Document_Of_Set_Values) {
    EXPECT_EQ(Settings_Document(Unusual()),
              "<Conf_Settings><lastproj><projectname>Plant_A</projectname></lastproj>"
              "<lastipadd><ipaddress>10.0.0.7</ipaddress></lastipadd>"
              "<lastlang><language>Italiano</language></lastlang>"
              "<lastinternet><enable_internet>1</enable_internet><enable_update>1</enable_update>"
              "<enable_jump_field_tables>1</enable_jump_field_tables>"
              "<Double_Click_Auto_Size>1</Double_Click_Auto_Size></lastinternet></Conf_Settings>");
}

TEST_F(Settings, Written_Values_Read_Back_Unchanged) {
    TKolvex_State s = Unusual();
    // Outer spaces, a two-byte UTF-8 letter and characters that XML has to escape must all survive
    // the round trip. The address of three blanks covers text that is nothing but white space,
    // which XML parsers often drop.
    s.Project_Name = " Caf\xC3\xA9 & <Co> \"1\" ";
    s.IP_Address = "   ";
    // One flag differs from the other three, so a mix-up between this element and another flag's
    // would be noticed.
    s.Enable_Update = false;
    ASSERT_TRUE(Write_Settings(file_, s));
    TKolvex_State r;
    ASSERT_TRUE(Read_Settings(file_, r));
    EXPECT_EQ(r.Project_Name, s.Project_Name);
    EXPECT_EQ(r.IP_Address, "   ");
    EXPECT_EQ(r.Language_Name, "Italiano");
    EXPECT_TRUE(r.Enable_Internet);
    EXPECT_FALSE(r.Enable_Update);
    EXPECT_TRUE(r.Enable_Jump_Field);
    EXPECT_TRUE(r.Enable_Auto_Size);
    // Writing what was read gives the same bytes again.
    std::string first = Read();
    ASSERT_TRUE(Write_Settings(file_, r));
    EXPECT_EQ(Read(), first);
}

TEST_F(Settings, Each_Value_Is_Read_On_Its_Own) {
    // Each case lists its file, then the three texts and four flags expected. An absent element
    // gives the default, but an empty one counts as a value: with <language></language> the
    // language becomes "", not "English". A flag is on only for the exact text 1, so "1 " and
    // "true" both read as off.
    const struct {
        const char* name;
        std::string file;
        std::string project, ip, language;
        bool internet, update, jump, size;
    } cases[] = {
        {"only the language group",
         "<Conf_Settings><lastlang><language>Italiano</language></lastlang></Conf_Settings>", "",
         "192.168.2.205", "Italiano", false, false, false, false},
        {"root of another name, indented",
         "<Other>\n  <lastproj>\n    <projectname>P</projectname>\n  </lastproj>\n"
         "  <lastinternet>\n    <enable_update>1</enable_update>\n  </lastinternet>\n</Other>\n",
         "P", "192.168.2.205", "English", false, true, false, false},
        {"flags other than exactly 1",
         "<C><lastinternet><enable_internet>true</enable_internet><enable_update>1 </enable_update>"
         "<enable_jump_field_tables> 1</enable_jump_field_tables>"
         "<Double_Click_Auto_Size>1</Double_Click_Auto_Size></lastinternet></C>",
         "", "192.168.2.205", "English", false, false, false, true},
        {"names are case-sensitive",
         "<C><LastLang><language>X</language></LastLang><lastinternet>"
         "<double_click_auto_size>1</double_click_auto_size></lastinternet></C>",
         "", "192.168.2.205", "English", false, false, false, false},
        {"value element missing in its group, texts untrimmed",
         "<C><lastproj/><lastipadd><ipaddress> 1.2.3.4 </ipaddress></lastipadd>"
         "<lastlang><language></language></lastlang></C>",
         "", " 1.2.3.4 ", "", false, false, false, false},
        {"first group of a name counts",
         "<C><lastlang><language>A</language></lastlang><lastlang><language>B</language>"
         "</lastlang></C>",
         "", "192.168.2.205", "A", false, false, false, false},
        {"declaration first: the root is the first element",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Conf_Settings><lastlang><language>"
         "Italiano</language></lastlang><lastinternet><enable_update>1</enable_update>"
         "</lastinternet></Conf_Settings>",
         "", "192.168.2.205", "Italiano", false, true, false, false},
        {"comment and processing instruction first",
         "<!-- mine --><?editor x?>\n<Conf_Settings><lastlang><language>Italiano</language>"
         "</lastlang></Conf_Settings>",
         "", "192.168.2.205", "Italiano", false, false, false, false},

    };
    for (const auto& c : cases) {
        Write(c.file);
        // Starting afresh from the unusual state keeps one case from passing on values left by the
        // case before.
        TKolvex_State s = Unusual();
        EXPECT_TRUE(Read_Settings(file_, s)) << c.name;
        EXPECT_EQ(s.Project_Name, c.project) << c.name;
        EXPECT_EQ(s.IP_Address, c.ip) << c.name;
        EXPECT_EQ(s.Language_Name, c.language) << c.name;
        EXPECT_EQ(s.Enable_Internet, c.internet) << c.name;
        EXPECT_EQ(s.Enable_Update, c.update) << c.name;
        EXPECT_EQ(s.Enable_Jump_Field, c.jump) << c.name;
        EXPECT_EQ(s.Enable_Auto_Size, c.size) << c.name;
    }
}

TEST_F(Settings, File_That_Is_Not_Xml_Gives_Defaults_And_Says_Why) {
    // The length of 5 is needed because the text starts with zero bytes; built from the bare
    // literal, the string would end at the first one and merely repeat the empty case. The last
    // entry is well formed up to its end but has no root element.
    const std::string bad[] = {"", "not xml at all", "<Conf_Settings><lastlang><language>It",
                               std::string("\0\0\xFF\xFE<", 5),
                               "<?xml version=\"1.0\"?><!-- a declaration, no element -->"};
    for (const auto& b : bad) {
        // Writing "" still creates the file, so an empty file is told apart from a missing one: it
        // fails, where the missing one succeeds.
        Write(b);
        TKolvex_State s = Unusual();
        kolvex::Status st = Read_Settings(file_, s);
        EXPECT_FALSE(st) << b;
        // The reason has to name the settings file, so that the message tells the user which file
        // is meant.
        EXPECT_NE(st.reason.find(Settings_File_Name), std::string::npos) << st.reason;
        Expect_Defaults(s);
    }
}

TEST_F(Settings, Write_Into_A_Missing_Folder_Fails_And_Leaves_Nothing) {
    const std::string file = (dir_ / "gone" / Settings_File_Name).string();
    kolvex::Status st = Write_Settings(file, TKolvex_State{});
    EXPECT_FALSE(st);
    EXPECT_FALSE(st.reason.empty());
    // The writer reports the failure and does not create the folder on its own.
    EXPECT_FALSE(fs::exists(dir_ / "gone"));
}

TEST_F(Settings, Write_Replaces_The_Whole_File) {
    // The old content is longer than the new document, so a writer that overwrote without
    // truncating would leave a tail of x behind.
    Write(std::string(5000, 'x'));
    ASSERT_TRUE(Write_Settings(file_, TKolvex_State{}));
    EXPECT_EQ(Read(), Default_Document);
    // One entry in the folder means that no helper file stays beside the settings after a write.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

} // namespace

#ifndef _WIN32 // pipes, devices and link loops as files exist here
// Only a regular file is read: a pipe would block the start, a device would
// fill the memory, a link loop is not a missing file.
TEST_F(Settings, Only_A_Regular_File_Is_Read) {
    fs::remove(file_);
    // mkfifo fails when the name is taken, hence the removal first. Nobody writes to this pipe, so
    // a reader that opened it in the ordinary way would hang the test rather than fail it.
    ASSERT_EQ(::mkfifo(file_.c_str(), 0600), 0);
    TKolvex_State s;
    kolvex::Status st = Read_Settings(file_, s);
    EXPECT_FALSE(st);
    EXPECT_NE(st.reason.find(Settings_File_Name), std::string::npos) << st.reason;
    fs::remove(file_);
    // A link to itself can never be resolved. It must be reported as an error, although a check
    // that follows links finds no file behind it. The pipe had to go first, as the link takes the
    // same name.
    fs::create_symlink(file_, file_);
    st = Read_Settings(file_, s);
    EXPECT_FALSE(st);
    EXPECT_NE(st.reason.find(Settings_File_Name), std::string::npos) << st.reason;
    Expect_Defaults(s);
    fs::remove(file_);
}
#endif
