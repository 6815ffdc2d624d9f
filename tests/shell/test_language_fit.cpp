// configurator --check-language: every window opened with one language, every
// text that does not fit listed by window and text index.
#include "Temp_Dir.h"
#include "ULanguage_Fit.h"
#include "UMessage.h"

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

struct TRun {
    int code;
    std::string out, err;
};

TRun Check(const fs::path& file) {
    std::ostringstream out, err;
    const int code = Check_Language(file.string(), out, err);
    return {code, out.str(), err.str()};
}

fs::path Write_Language(const QTemporaryDir& dir, const std::string& lines) {
    const fs::path p = fs::path(dir.path().toStdString()) / "Long.lng";
    std::ofstream(p, std::ios::binary) << "\xEF\xBB\xBF" << lines;
    return p;
}

TEST(Language_Fit, ShippedLanguagesFitEveryWindow) {
    for (const char* name : {"English.lng", "Italiano.lng"}) {
        const TRun r = Check(fs::path(KOLVEX_OUTPUT_DIR) / "LANGUAGE" / name);
        EXPECT_EQ(r.code, 0) << name << "\n" << r.out << r.err;
        EXPECT_NE(r.out.find(": 0 texts do not fit"), std::string::npos) << r.out;
    }
}

TEST(Language_Fit, TextsThatDoNotFitAreListedByWindowAndIndex) {
    // Each text of its own, so that it names one index only.
    auto too_long = [](int index) {
        return "STR" + std::to_string(index) + " = " + std::string(90, 'W') +
               std::to_string(index) + "\r\n";
    };
    QTemporaryDir dir;
    const fs::path file = Write_Language(dir, too_long(12) +       // main window: a step button
                                                  too_long(309) +  // options: second page
                                                  too_long(300) +  // options: window title
                                                  too_long(402) +  // communication: OK button
                                                  too_long(1003) + // CAN update dialog: label
                                                  too_long(1110) + // receive frames: column title
                                                  "STR13 = Apri\r\n");
    const TRun r = Check(file);
    EXPECT_EQ(r.code, 1) << r.out;
    for (const char* expected :
         {"TFKolvexeFirmWare text 12 \"", "TFSoftOptions text 309 \"", "TFSoftOptions text 300 \"",
          "TFParGen text 402 \"", "TFBootCAN text 1003 \"", "TFReceiveCANFrames_A text 1110 \""})
        EXPECT_NE(r.out.find(expected), std::string::npos) << expected << "\n" << r.out;
    EXPECT_EQ(r.out.find("text 13 "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(": 6 texts do not fit"), std::string::npos) << r.out;
}

TEST(Language_Fit, UnreadableFileIsAnError) {
    const TRun r = Check(Unique_Temp_Path("kolvex-no-such-language") / "missing.lng");
    EXPECT_EQ(r.code, 2);
    EXPECT_FALSE(r.err.empty());
}

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) // ctest lists the cases: no display, no application
        return RUN_ALL_TESTS();
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
