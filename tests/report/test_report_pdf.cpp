// The report through kolvex as a user makes it: HTML and PDF in one run, the
// PDF printed by kolvex-pdf, read back with poppler's pdftotext and its first
// pages turned into pictures with pdftoppm.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>

#include "../projectfiles/WorkedExample.h"
#include "Count_Word.h"
#include "Pictures.h"
#include "Platform.h"
#include "USavebincc.h"

namespace {

namespace fs = std::filesystem;

// A program on the PATH ("" when there is none).
std::string On_Path(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string rest = path ? path : "";
    while (!rest.empty()) {
        const std::size_t cut = rest.find(':');
        const fs::path candidate = fs::path(rest.substr(0, cut)) / name;
        std::error_code ec;
        if (fs::is_regular_file(candidate, ec))
            return candidate.string();
        rest = cut == std::string::npos ? "" : rest.substr(cut + 1);
    }
    return {};
}

struct TRun {
    int code = -1;
    std::string out, err;
};

TRun Run_Program(const std::string& program, const std::vector<std::string>& args,
                 const TTemp_Project& scratch) {
    TRun r;
    r.code =
        platform::Run_Captured(program, args, scratch.Path("run.out"), scratch.Path("run.err"));
    r.out = scratch.Get("run.out");
    r.err = scratch.Get("run.err");
    return r;
}

std::string Kolvex() {
    return KOLVEX_OUTPUT_DIR "/" + platform::Program_File_Name("kolvex");
}

// pdftotext's pages: it ends each with a form feed.
std::vector<std::string> Pages_Of(const std::string& text) {
    std::vector<std::string> pages;
    std::size_t from = 0;
    for (std::size_t ff = text.find('\f'); ff != std::string::npos; ff = text.find('\f', from)) {
        pages.push_back(text.substr(from, ff - from));
        from = ff + 1;
    }
    if (from < text.size() && text.find_first_not_of(" \n", from) != std::string::npos)
        pages.push_back(text.substr(from));
    return pages;
}

// "Page n of m" on each page, n its own number and m the count; returns m.
std::size_t Expect_Page_Numbers(const std::string& text) {
    const std::vector<std::string> pages = Pages_Of(text);
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const std::string number =
            "Page " + std::to_string(i + 1) + " of " + std::to_string(pages.size());
        EXPECT_EQ(Count_Word(pages[i], number), 1u) << number << "\n" << pages[i];
        // The header too.
        EXPECT_NE(pages[i].find("Commissioning report - Plant 7"), std::string::npos) << i + 1;
    }
    return pages.size();
}

// A line of a register table: address, then the notation ("40011 / 30011" or "40021").
bool Is_Register_Row(const std::string& line) {
    static const std::regex row(R"(^\s*[0-9]+\s+4[0-9]{4,5}(\s|$))");
    return std::regex_search(line, row);
}

std::string Notation(int address) {
    std::string n = std::to_string(address + 1);
    return "4" + std::string(n.size() < 4 ? 4 - n.size() : 0, '0') + n;
}

class Report_Pdf_Test : public ::testing::Test {
  protected:
    void SetUp() override {
        Pdftotext = On_Path("pdftotext");
        Pdftoppm = On_Path("pdftoppm");
        if (Pdftotext.empty() || Pdftoppm.empty())
            GTEST_SKIP() << "poppler-utils (pdftotext, pdftoppm) are not installed: scripts/setup";
    }
    // Makes the report; returns the PDF's text.
    std::string Report(const std::vector<std::string>& extra = {}) {
        std::vector<std::string> args = {"report",           P.Folder(), "--html",
                                         Out.Path("r.html"), "--pdf",    Out.Path("r.pdf")};
        args.insert(args.end(), extra.begin(), extra.end());
        const TRun made = Run_Program(Kolvex(), args, Out);
        EXPECT_EQ(made.code, 0) << made.err;
        const TRun text =
            Run_Program(Pdftotext, {"-layout", Out.Path("r.pdf"), Out.Path("r.txt")}, Out);
        EXPECT_EQ(text.code, 0) << text.err;
        return Out.Get("r.txt");
    }
    // Pictures of the first pages, as the README shows them.
    void Pictures(const std::string& stem, int pages) {
        const TRun shot = Run_Program(Pdftoppm,
                                      {"-r", "60", "-png", "-f", "1", "-l", std::to_string(pages),
                                       Out.Path("r.pdf"), Out.Path(stem)},
                                      Out);
        ASSERT_EQ(shot.code, 0) << shot.err;
        // pdftoppm numbers pages with as many digits as the last page has.
        std::vector<fs::path> made;
        for (const fs::directory_entry& e : fs::directory_iterator(Out.Dir()))
            if (e.path().filename().string().starts_with(stem + "-"))
                made.push_back(e.path());
        std::sort(made.begin(), made.end());
        ASSERT_EQ(made.size(), std::size_t(pages));
        for (int i = 1; i <= pages; ++i) {
            QImage page(QString::fromStdString(made[std::size_t(i - 1)].string()));
            ASSERT_FALSE(page.isNull()) << made[std::size_t(i - 1)];
            // A4 upright.
            EXPECT_NEAR(double(page.height()) / page.width(), 297.0 / 210.0, 0.02);
            EXPECT_TRUE(page.save(
                Picture_Path(QString::fromStdString(stem + "-" + std::to_string(i) + ".png"))));
        }
    }
    std::string Pdftotext, Pdftoppm;
    TTemp_Project P{"Plant 7"};
    TTemp_Project Out;
};

TEST_F(Report_Pdf_Test, Worked_Example) {
    Put_Worked_Example(P);
    TBank_Images images;
    ASSERT_TRUE(Compile_Banks(Project_Files(P.Folder()), images));
    ASSERT_TRUE(Write_Bank_Files(P.Folder(), images));
    const std::string text = Report();
    for (const char* words : {"Commissioning report - Plant 7", "Page 1 of ", "250K", "0x181",
                              "0x201", "matches the project", "The check finds no problems."})
        EXPECT_NE(text.find(words), std::string::npos) << words << "\n" << text;
    for (int address : {10, 20})
        EXPECT_EQ(Count_Word(text, Notation(address)), 1u) << address;
    EXPECT_EQ(Expect_Page_Numbers(text), 1u);
    // The HTML says the same.
    EXPECT_NE(Out.Get("r.html").find("40011 / 30011"), std::string::npos);
    Pictures("report_worked_example", 1);
}

TEST_F(Report_Pdf_Test, Follows_The_Language) {
    Put_Worked_Example(P);
    const std::string text =
        Report({"--language", KOLVEX_SOURCE_DIR "/configurator/LANGUAGE/Italiano.lng"});
    for (const char* words : {"Rapporto di messa in servizio", "Pagina 1 di "})
        EXPECT_NE(text.find(words), std::string::npos) << words;
}

TEST_F(Report_Pdf_Test, Large_Project_Holds_Every_Register_Once) {
    Put_Largest_Project(P);
    const std::string text = Report();
    std::size_t wrong = 0;
    for (int address = 0; address < 4096; ++address)
        if (Count_Word(text, Notation(address)) != 1 && ++wrong < 5)
            ADD_FAILURE() << Notation(address) << " appears " << Count_Word(text, Notation(address))
                          << " times";
    EXPECT_EQ(wrong, 0u);
    EXPECT_GT(Expect_Page_Numbers(text), 100u);
    // Rows never open a page without their column titles above them: the
    // first register row of each page comes under a title row.
    const std::vector<std::string> pages = Pages_Of(text);
    std::size_t continued = 0;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        std::istringstream lines(pages[i]);
        bool titles = false, before_frame = true;
        for (std::string line; std::getline(lines, line);) {
            if (line.find("Frame ") != std::string::npos)
                before_frame = false;
            if (line.find("Address") != std::string::npos) {
                titles = true;
                continued += before_frame;
            }
            if (Is_Register_Row(line)) {
                EXPECT_TRUE(titles) << "page " << i + 1 << ": " << line;
                break;
            }
        }
    }
    EXPECT_GT(continued, 10u); // many a page opens on a table's repeated titles
    Pictures("report_large", 2);
}

TEST_F(Report_Pdf_Test, A_Pdf_That_Cannot_Be_Written_Is_Said_So) {
    Put_Worked_Example(P);
    const TRun r = Run_Program(
        Kolvex(), {"report", P.Folder(), "--pdf", Out.Path("no such folder/r.pdf")}, Out);
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("the PDF was not written"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(Out.Dir() / "no such folder"));
}

} // namespace

// Where pdftotext cannot run (the Windows build under Wine), the worked
// example's PDF, in English and in Italian, is written into KOLVEX_PDF_DIR
// for the Linux side to read back (tests/wine/report-pdf-check).
TEST(Report_Pdf_Export, Worked_Example_For_Reading_Elsewhere) {
    const char* dir = std::getenv("KOLVEX_PDF_DIR");
    if (!dir || !*dir)
        GTEST_SKIP() << "KOLVEX_PDF_DIR names no folder";
    TTemp_Project p{"Plant 7"}, scratch;
    Put_Worked_Example(p);
    const std::string out = std::string(dir) + "/";
    for (const auto& [file, language] :
         {std::pair<std::string, std::string>{"worked-example.pdf", ""},
          {"worked-example-it.pdf", KOLVEX_SOURCE_DIR "/configurator/LANGUAGE/Italiano.lng"}}) {
        std::vector<std::string> args = {"report", p.Folder(), "--pdf", out + file};
        if (!language.empty())
            args.insert(args.end(), {"--language", language});
        const TRun made = Run_Program(Kolvex(), args, scratch);
        EXPECT_EQ(made.code, 0) << made.err;
    }
}
