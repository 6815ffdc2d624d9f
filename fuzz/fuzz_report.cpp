// The commissioning report of a project folder (input: see Fuzz_Project.h).
// What the report says must be what the compiler builds: each setting of a
// list shows the entry whose value the banks hold, and a project that does not
// compile is reported with an error. Its HTML carries no tag or entity that
// is not its own, and the paging rules place every piece of it exactly once.
#include <algorithm>
#include <cstring>
#include <set>

#include "Fuzz_Project.h"
#include "ULanguage.h"
#include "UReport.h"
#include "UReport_Blocks.h"
#include "UReport_Pages.h"
#include "USavebincc.h"

namespace {

// The entry of `list` that `shown` is, or -1.
int Shown_Pos(const TParGen_List& list, const std::string& shown) {
    for (int i = 0; i < list.Count; ++i)
        if (shown == list.Items[i])
            return i;
    return -1;
}

const std::string& Field(const TReport& r, std::size_t group, std::size_t field) {
    fuzz::Require(r.Settings.size() == 2 && r.Settings[group].Fields.size() > field,
                  "the report has both settings groups with their fields");
    return r.Settings[group].Fields[field].Value;
}

std::uint32_t U32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
           std::uint32_t(b[at + 3]) << 24;
}

// Every '<' opens one of the writer's own tags and every '&' one of its
// entities: nothing of the project's texts reaches the HTML unescaped.
void Require_Own_Markup(const std::string& html) {
    static const std::set<std::string> tags = {
        "!DOCTYPE", "html", "head",  "meta",  "title", "style", "body", "h1", "h2", "h3", "p", "b",
        "i",        "s",    "small", "table", "thead", "tr",    "td",   "th", "tt", "ul", "li"};
    static const char* const entities[] = {"&amp;", "&lt;", "&gt;", "&quot;", "&nbsp;"};
    for (std::size_t at = 0; at < html.size(); ++at) {
        if (html[at] == '<') {
            std::size_t from = at + 1 + (at + 1 < html.size() && html[at + 1] == '/');
            std::size_t to = from;
            while (to < html.size() && (std::isalnum(static_cast<unsigned char>(html[to])) ||
                                        (to == from && html[to] == '!')))
                ++to;
            fuzz::Require(tags.count(html.substr(from, to - from)) == 1,
                          "the HTML holds only the writer's own tags");
        } else if (html[at] == '&') {
            fuzz::Require(std::any_of(std::begin(entities), std::end(entities),
                                      [&](const char* e) {
                                          return html.compare(at, std::strlen(e), e) == 0;
                                      }),
                          "the HTML holds only the writer's own entities");
        }
    }
}

// Heights from the blocks' texts, pages of 40 lines: each piece is placed
// once, in order, within its page unless it alone is taller than one.
void Require_Paging(const std::vector<TReport_Block>& blocks) {
    std::vector<TFlow_Unit> units;
    for (const TReport_Block& b : blocks) {
        TFlow_Unit u;
        u.Height = 1 + double(b.Text.size() / 80 + b.Table.Rows.size() + b.Fields.size());
        u.Space_Before = 0.5;
        u.Keep_With_Next = b.Kind == TBlock_Kind::Heading || b.Kind == TBlock_Kind::Subheading;
        units.push_back(u);
    }
    const double page = 40;
    std::size_t next = 0;
    for (const TPage_Units& p : Paginate(units, page)) {
        for (const TPlaced_Unit& placed : p) {
            if (placed.Repeat)
                continue;
            fuzz::Require(placed.Unit == next, "each piece is paged once, in order");
            ++next;
            const double h = units[placed.Unit].Height;
            fuzz::Require(placed.Top >= 0 &&
                              (placed.Top + h <= page + 1e-9 || (placed.Top == 0 && h > page)),
                          "a piece stays within its page");
        }
    }
    fuzz::Require(next == units.size(), "every piece is paged");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool texts_loaded = (Load_Default_Texts(), true);
    (void)texts_loaded;
    const std::string dir = fuzz::Scratch_Project(
        "project", std::string_view(reinterpret_cast<const char*>(data), size));
    const TReport r = Make_Report(dir, "2026-01-01 00:00", "0", Text_Table);

    const int can = Shown_Pos(BaudRateCAN_List, Field(r, 0, 0));
    const int serial = Shown_Pos(Baud_Ser_List, Field(r, 1, 0));
    const int parity = Shown_Pos(Par_Ser_List, Field(r, 1, 1));
    fuzz::Require(can >= 0 && serial >= 0 && parity >= 0, "a list setting shows a list entry");

    TBank_Images images;
    const kolvex::Status compiled = Compile_Banks(Project_Files(dir), images);
    fuzz::Require(compiled.ok == r.Compile_Failure.empty(),
                  "the report knows whether the project compiles");
    if (!compiled.ok) {
        fuzz::Require(r.Errors > 0, "a project that does not compile is reported with an error");
    } else {
        fuzz::Require(images.ParGen.size() == ParGen_Image_Size, "a whole bank_ParGen.bin");
        // A project without ParGen.xml keeps the compiler's reset rate, which
        // is no list entry; every other shows what is built.
        if (std::filesystem::exists(Project_Files(dir).File_ParGen))
            fuzz::Require(U32(images.ParGen, 0) == CAN_Bit_Rate(can),
                          "the CAN bit rate shown is the one compiled");
        fuzz::Require(U32(images.ParGen, 8) == Serial_Bit_Rate(serial),
                      "the serial bit rate shown is the one compiled");
        fuzz::Require(U32(images.ParGen, 12) == std::uint32_t(parity),
                      "the parity shown is the one compiled");
    }

    Require_Own_Markup(Report_Html(r));
    Require_Paging(Report_Blocks(r));
    return 0;
}
