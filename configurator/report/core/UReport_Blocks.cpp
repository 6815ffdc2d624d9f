/*
 * Turns a filled-in TReport into the flat list of blocks that the writers walk. Report_Blocks runs
 * one TBlocks builder over the report, and the order of its calls is the reading order, since each
 * step appends to the shared Out. Captions are looked up in the report's text table by index.
 * Labels and values are copied into the blocks, but byte strips stay pointers into the report.
 * Strip_Byte_Fill stands apart from the builder and picks the colour of a single strip byte.
 */
#include "UReport_Blocks.h"

#include "UFill_Text.h"

namespace {

// The frame tables' column titles and the register maps' labels.
constexpr int Text_Col_CobID = 1109;
constexpr int Text_Col_Dimension = 1110;
constexpr int Text_Col_Type = 1111;
constexpr int Text_Col_TimeOut = 1112;
constexpr int Text_Col_Mnemonic = 1113;
constexpr int Text_Col_RTR = 1211;
constexpr int Text_Receive_Frames = 1100;
constexpr int Text_Transmit_Frames = 1200;
constexpr int Text_High_Part = 1308;
constexpr int Text_Low_Part = 1310;
constexpr int Text_Send_On_Write = 1412;
constexpr int Text_None = 1323;
constexpr int Text_Byte = 1324;
constexpr int Text_False = 1413;
constexpr int Text_True = 1414;

// The references that Add and Add_Table return point into Out, so each holds only until the next
// Add, which may move the vector's elements. Finish filling a block before adding another.
class TBlocks {
  public:
    explicit TBlocks(const TReport& r) : R(r) {}
    std::vector<TReport_Block> Out;

    void Head();
    void Settings();
    void Direction(const TReport_Direction& d);
    void Problems();
    void Banks();

  private:
    const TReport& R;

    std::string T(int index) const { return std::string(Trim_Blanks(Report_Text(R, index))); }
    TReport_Block& Add(TBlock_Kind kind, std::string text = {}) {
        Out.emplace_back();
        Out.back().Kind = kind;
        Out.back().Text = std::move(text);
        return Out.back();
    }
    TReport_Table& Add_Table() { return Add(TBlock_Kind::Table).Table; }
    // Zero means no byte and gives the "none" text; 3 gives the word for byte followed by " 3".
    std::string Byte_Text(int b) const {
        return b == 0 ? T(Text_None) : T(Text_Byte) + " " + std::to_string(b);
    }
    void Frame(const TReport_Frame& f, TDirection dir);
    void Registers(const TReport_Frame& f, TDirection dir);
};

void TBlocks::Head() {
    Add(TBlock_Kind::Title, T(Text_Report_Title));
    TReport_Table& t = Add_Table();
    // The first entry's std::pair fixes the element type for the braced ones after it. The table
    // gets no Titles, so the label in each row's first cell acts as the title.
    for (auto [label, value] : {std::pair{Text_Report_Project, R.Project_Name},
                                {Text_Report_Date, R.Date},
                                {Text_Report_Version, R.Version}})
        t.Rows.push_back({T(label), value});
}

void TBlocks::Settings() {
    Add(TBlock_Kind::Heading, T(Text_Report_Settings));
    for (const TReport_Group& g : R.Settings) {
        Add(TBlock_Kind::Subheading, g.Title);
        TReport_Table& t = Add_Table();
        for (const TReport_Field& f : g.Fields)
            t.Rows.push_back({f.Label, f.Value});
    }
}

void TBlocks::Registers(const TReport_Frame& f, TDirection dir) {
    if (f.Frame.Lista_Mod_Reg.empty()) {
        Add(TBlock_Kind::Missing, T(Text_Report_No_Registers));
        return;
    }
    const bool tx = dir == TDirection::Transmit;
    TReport_Table& t = Add_Table();
    t.Swatch_Column = true;
    for (int title : {Text_Report_Address, Text_Report_Notation, Text_High_Part, Text_Low_Part})
        t.Titles.push_back(T(title));
    // The title here and the cell in the loop hang on the same test, which keeps as many cells in
    // a row as there are titles.
    if (tx)
        t.Titles.push_back(T(Text_Send_On_Write));
    t.Rows.reserve(f.Frame.Lista_Mod_Reg.size());
    t.Swatches.reserve(f.Frame.Lista_Mod_Reg.size());
    for (std::size_t k = 0; k < f.Frame.Lista_Mod_Reg.size(); ++k) {
        const TMod_Reg& reg = f.Frame.Lista_Mod_Reg[k];
        std::vector<std::string> row = {reg.Ind_Mod, Register_Notation(reg.Ind_Mod, dir),
                                        Byte_Text(reg.HiPart), Byte_Text(reg.LoPart)};
        // Sends may be shorter than the register list: with two flags, the third register (k = 2)
        // reads as false instead of past the end.
        if (tx)
            row.push_back(T(k < f.Sends.size() && f.Sends[k] ? Text_True : Text_False));
        t.Rows.push_back(std::move(row));
        // The colour goes by the register's position in the frame. Strip_Byte_Fill asks the same
        // function with a number from Regs, so rows and strip match only while both count alike.
        t.Swatches.push_back(Register_Colour(int(k)));
    }
}

void TBlocks::Frame(const TReport_Frame& f, TDirection dir) {
    Add(TBlock_Kind::Subheading,
        Fill_Text(T(Text_Report_Frame), {std::to_string(f.Number), Frame_Label(f.Frame)}));
    // Both directions keep their flag in f.Flag; only its label differs, time-out for receive and
    // RTR for transmit.
    const int flag = dir == TDirection::Receive ? Text_Col_TimeOut : Text_Col_RTR;
    const std::pair<int, std::string> fields[] = {
        {Text_Col_CobID, f.CobID},
        {Text_Report_Bits,
         f.Bits.empty() ? std::string("?") : Fill_Text(T(Text_Report_Id_Bits), {f.Bits})},
        {Text_Col_Dimension, std::to_string(f.Frame.Num_Byte)},
        {flag, f.Flag},
        {Text_Col_Type, f.Frame.CobType},
        {Text_Col_Mnemonic, f.Frame.Mnemonic}};
    TReport_Block& b = Add(TBlock_Kind::Fields);
    // An empty mnemonic drops out label and all, while any other empty value still shows its
    // label.
    for (const auto& [title, value] : fields)
        if (title != Text_Col_Mnemonic || !value.empty())
            b.Fields.push_back({T(title), value});
    // The address of the report's own strip is stored, so f must be a reference into the report,
    // as in Direction's loop, and not a local copy.
    Add(TBlock_Kind::Strip).Strip = &f.Strip;
    Registers(f, dir);
}

void TBlocks::Direction(const TReport_Direction& d) {
    Add(TBlock_Kind::Heading,
        T(d.Dir == TDirection::Receive ? Text_Receive_Frames : Text_Transmit_Frames));
    Add(TBlock_Kind::Text, Fill_Text(T(Text_Report_Frames_Count), {std::to_string(d.Frames.size()),
                                                                   std::to_string(d.Registers)}));
    // The key explains the strips, so it is left out when the direction has no frames to show one.
    if (!d.Frames.empty())
        Add(TBlock_Kind::Note, T(Text_Report_Strip_Key));
    for (const TReport_Frame& f : d.Frames)
        Frame(f, d.Dir);
}

void TBlocks::Problems() {
    Add(TBlock_Kind::Heading, T(Text_Report_Problems));
    if (R.Problems.empty()) {
        Add(TBlock_Kind::Text, T(Text_Report_No_Problems));
        return;
    }
    Add(TBlock_Kind::Text,
        Fill_Text(T(Text_Report_Counts), {std::to_string(R.Errors), std::to_string(R.Warnings)}));
    for (const std::string& p : R.Problems)
        Add(TBlock_Kind::Item, p);
}

void TBlocks::Banks() {
    Add(TBlock_Kind::Heading, T(Text_Report_Banks));
    if (R.Banks.empty()) {
        Add(TBlock_Kind::Text, T(Text_Report_No_Banks));
        return;
    }
    if (!R.Compile_Failure.empty())
        Add(TBlock_Kind::Text, Fill_Text(T(Text_Report_Not_Compiled), {R.Compile_Failure}));
    TReport_Table& t = Add_Table();
    for (int title : {Text_Report_File, Text_Report_Sha256, Text_Report_Bank_State})
        t.Titles.push_back(T(title));
    // Counted from zero: the checksum is the second cell of each row.
    t.Code_Column = 1;
    for (const TReport_Bank& b : R.Banks)
        t.Rows.push_back({b.File, b.Present ? b.Sha256 : std::string("-"),
                          T(!b.Present  ? Text_Report_Missing
                            : b.Matches ? Text_Report_Matches
                                        : Text_Report_Differs)});
}

} // namespace

std::vector<TReport_Block> Report_Blocks(const TReport& r) {
    TBlocks b(r);
    // A frame makes four blocks: subheading, fields, strip, and a register table or the note that
    // there is none. With 3 and 2 frames and 1 problem this reserves 16 + 20 + 1 = 37; a low
    // estimate only costs a reallocation.
    b.Out.reserve(16 + 4 * (r.Receive.Frames.size() + r.Transmit.Frames.size()) +
                  r.Problems.size());
    b.Head();
    b.Settings();
    b.Direction(r.Receive);
    b.Direction(r.Transmit);
    b.Problems();
    b.Banks();
    // Out is a member, so without the move the return would copy the whole list.
    return std::move(b.Out);
}

// The order of the tests matters: a clash wins over everything, and Beyond changes the colour of a
// free byte only. What remains is a byte in use, which must have at least one entry in Regs
// because front() needs one; the first register gives the colour.
const char* Strip_Byte_Fill(const TStrip_Byte& b) {
    if (b.Use == TByte_Use::Clash)
        return Clash_Colour;
    if (b.Use == TByte_Use::Free)
        return b.Beyond ? Beyond_Colour : Free_Colour;
    return Register_Colour(b.Regs.front());
}
