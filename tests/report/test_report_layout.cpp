// The PDF's layout before painting: every text within the page, none over
// another, every piece of a page whole on it, long texts wrapped, not cut.
#include <gtest/gtest.h>

#include <QFontInfo>
#include <algorithm>
#include <set>

#include "../projectfiles/WorkedExample.h"
#include "UCarried_Fonts.h"
#include "ULanguage.h"
#include "UReport_Pdf.h"
#include "Window_Test_Support.h"

namespace {

// All texts of the layout, page by page, in the order they are drawn, with
// no white space: a text wrapped over lines or cells reads as it was.
std::string Squeezed_Text(const TPdf_Layout& l) {
    std::string out;
    for (const TPage_Units& page : l.Pages)
        for (const TPlaced_Unit& placed : page)
            for (const TPdf_Text& t : l.Units[placed.Unit].Texts)
                out += t.Text.toStdString();
    out.erase(std::remove(out.begin(), out.end(), ' '), out.end());
    return out;
}

std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// The geometry every page must keep; returns how many pages open with a
// repeated title row.
int Expect_Tidy_Pages(const TPdf_Layout& l) {
    const double body = l.Body_Height(), eps = 0.01;
    int repeats = 0;
    for (std::size_t p = 0; p < l.Pages.size(); ++p) {
        std::vector<QRectF> boxes;
        for (const TPlaced_Unit& placed : l.Pages[p]) {
            repeats += placed.Repeat;
            const double height = l.Flow[placed.Unit].Height;
            // Whole on the page: no piece crosses the body's foot.
            EXPECT_LE(placed.Top + height, body + eps) << "page " << p + 1;
            for (const TPdf_Text& t : l.Units[placed.Unit].Texts) {
                const QRectF b = l.Box(t).translated(0, placed.Top);
                EXPECT_GE(b.left(), -eps) << t.Text.toStdString();
                EXPECT_LE(b.right(), l.Page.width() + eps)
                    << "page " << p + 1 << ": " << t.Text.toStdString();
                // Inside its own piece.
                EXPECT_GE(b.top(), placed.Top - eps) << t.Text.toStdString();
                EXPECT_LE(b.bottom(), placed.Top + height + eps) << t.Text.toStdString();
                boxes.push_back(b.adjusted(0.5, 0.5, -0.5, -0.5));
            }
        }
        for (std::size_t i = 0; i < boxes.size(); ++i)
            for (std::size_t j = i + 1; j < boxes.size(); ++j)
                EXPECT_FALSE(boxes[i].intersects(boxes[j]))
                    << "page " << p + 1 << ": texts " << i << " and " << j << " overlap";
    }
    for (const TPdf_Text& t : l.Header) {
        EXPECT_LE(l.Box(t).right(), l.Page.width() + eps);
        EXPECT_LE(l.Box(t).bottom(), l.Rule_Y);
    }
    return repeats;
}

class Report_Layout_Test : public ::testing::Test {
  protected:
    void SetUp() override {
        Ensure_Application(); // fonts
        Load_Default_Texts();
    }
    TReport Make() const {
        return Make_Report(P.Folder(), "2026-12-17 10:00", "2.004", Text_Table);
    }
    TTemp_Project P{"Plant 7"};
};

TEST_F(Report_Layout_Test, Worked_Example_Fits_One_Page) {
    Put_Worked_Example(P);
    const TPdf_Layout l = Lay_Out_Report(Make());
    ASSERT_EQ(l.Pages.size(), 1u);
    EXPECT_EQ(l.Page_Number(0).toStdString(), "Page 1 of 1");
    // A4 inside 14 mm margins at 300 dpi (to half a millimetre: Qt rounds to whole pixels).
    EXPECT_NEAR(l.Page.width(), (210 - 28) / 25.4 * Report_Pdf_Dpi, 6);
    EXPECT_NEAR(l.Page.height(), (297 - 28) / 25.4 * Report_Pdf_Dpi, 6);
    EXPECT_EQ(Expect_Tidy_Pages(l), 0);
    const std::string text = Squeezed_Text(l);
    for (const char* words : {"Commissioningreport", "40011/30011", "40021", "Byte3", "2/8"})
        EXPECT_EQ(Count(text, words), 1u) << words;
}

// The report is laid out in the fonts the program carries, never in what
// the machine has installed (under Wine with a few more fonts the worked
// example took two pages), so its pages are the same everywhere.
TEST_F(Report_Layout_Test, Lays_Out_In_The_Carried_Fonts) {
    Put_Worked_Example(P);
    const TPdf_Layout l = Lay_Out_Report(Make());
    ASSERT_FALSE(l.Fonts.empty());
    EXPECT_EQ(Carried_Sans_Family().toStdString(), "DejaVu Sans");
    EXPECT_EQ(Carried_Mono_Family().toStdString(), "DejaVu Sans Mono");
    EXPECT_TRUE(Register_Carried_Fonts()) << "each font registered from the resource";
    std::set<std::string> families;
    for (const QFont& f : l.Fonts) {
        const QFontInfo shown(f);
        families.insert(shown.family().toStdString());
        EXPECT_TRUE(shown.family() == Carried_Sans_Family() ||
                    shown.family() == Carried_Mono_Family())
            << shown.family().toStdString();
    }
    EXPECT_EQ(families.size(), 2u) << "the text face and the codes' face";
}

TEST_F(Report_Layout_Test, Large_Project_Pages_Are_Tidy_And_Repeat_Their_Titles) {
    Put_Largest_Project(P);
    const TPdf_Layout l = Lay_Out_Report(Make());
    EXPECT_GT(l.Pages.size(), 100u);
    EXPECT_GT(Expect_Tidy_Pages(l), 10);
    EXPECT_EQ(l.Page_Number(l.Pages.size() - 1).toStdString(),
              "Page " + std::to_string(l.Pages.size()) + " of " + std::to_string(l.Pages.size()));
    // A page that opens inside a table opens with its titles.
    for (std::size_t p = 0; p < l.Pages.size(); ++p) {
        const TPlaced_Unit& first = l.Pages[p].front();
        EXPECT_LT(l.Flow[first.Unit].Header, 0) << "page " << p + 1;
        if (p + 1 < l.Pages.size()) {
            EXPECT_FALSE(l.Flow[l.Pages[p].back().Unit].Keep_With_Next) << "page " << p + 1;
        }
    }
}

TEST_F(Report_Layout_Test, Long_Texts_Wrap_And_Are_Never_Cut) {
    Put_Worked_Example(P);
    // A mnemonic of many words and one word longer than a line, and a
    // setting as long as a file may hold it.
    std::string words;
    for (int k = 0; k < 40; ++k)
        words += "pump" + std::to_string(k) + " ";
    const std::string word(180, 'W');
    const std::string mnemonic = words + word;
    P.Put(Name_RCobDef, "<COBID><row CobID=\"0x181\" Dimensin=\"8\" Type=\"CAN 2.0A 11bits\" "
                        "Cancel=\"Y\" Mnemonic=\"" +
                            mnemonic + "\"/></COBID>");
    const std::string timeout(300, '7');
    std::string pargen = P.Get(Name_ParGen);
    pargen.replace(pargen.find("<TimeOut_Data>2<"), 16, "<TimeOut_Data>" + timeout + "<");
    P.Put(Name_ParGen, pargen);
    const TReport r = Make();
    ASSERT_EQ(r.Receive.Frames[0].Frame.Mnemonic, mnemonic);
    const TPdf_Layout l = Lay_Out_Report(r);
    Expect_Tidy_Pages(l);
    const std::string text = Squeezed_Text(l);
    std::string squeezed = mnemonic;
    squeezed.erase(std::remove(squeezed.begin(), squeezed.end(), ' '), squeezed.end());
    // In the frame's heading and in its fields.
    EXPECT_EQ(Count(text, squeezed), 2u);
    EXPECT_GE(Count(text, timeout), 1u);
    // Wrapped: more than one line holds a part of the long word, and no text
    // is wider than the page.
    int parts = 0;
    for (const TPdf_Unit& u : l.Units)
        for (const TPdf_Text& t : u.Texts)
            parts += t.Text.contains(QStringLiteral("WWWW"));
    EXPECT_GE(parts, 4);
}

} // namespace
