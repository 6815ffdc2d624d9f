/*
 * Compares two decoded bank contents and puts what differs into lines of text.
 * Compare_Project_With_Banks compiles a project in memory and decodes the result, so that it takes
 * the same form as the decoded bank files, and Describe_Differences runs a TDiffer over the pair.
 * That goes through the parameters, then frames and registers for receive and again for transmit,
 * pairing items by key and not by position. Section headings are written only once a line needs
 * them, and a pure difference in order is looked for only when nothing else was found.
 */
#include "UBank_Differences.h"

#include "UProjectFiles.h"
#include "UFill_Text.h"
#include "USavebincc.h"

#include <algorithm>
#include <iterator>
#include <map>
namespace {

std::string Byte_Text(std::uint8_t position) {
    // Positions count from 0, the editors' byte numbers from 1: 7 becomes "8".
    return position == No_Byte ? "-" : std::to_string(position + 1);
}

// The English words of a bank set, in the order of TDiff_Word.
const char* const English_Words[] = {
    "parameters",
    "receive",
    "transmit",
    "%1: %2 in the project, %3 in the banks",
    "%1 in the project",
    "not in the project",
    "%1 in the banks",
    "not in the banks",
    "CAN bit rate",
    "serial bit rate",
    "parity",
    "device address",
    "CAN timeout",
    "timeout register",
    "send CAN frame on RTR",
    "cancel data after read",
    "not cancel if read input registers",
    "%1 bit/s",
    "%1 ms",
    " (none)",
    " (odd)",
    " (even)",
    "on",
    "off",
    "unknown (no receive registers)",
    "frame %1",
    "register %1",
    "length %1",
    ", 29-bit",
    ", 11-bit",
    ", clears data on timeout",
    ", RTR",
    "frame %1 bytes %2/%3",
    ", sends on write",
    ", no send on write",
    "order: the same frames and registers stand in another order",
    "%1: %2, %3",
};
// Catches a word added to one list only. Two swapped entries would pass, so both lists must be
// changed at the same place.
static_assert(std::size(English_Words) == std::size_t(TDiff_Word::Count));

class TDiffer {
  public:
    TDiffer(const TBank_Content& project, const TBank_Content& banks,
            const std::vector<std::string>* texts, int first_word)
        : a_(project), b_(banks), texts_(texts), first_(first_word) {}

    std::vector<std::string> Run() {
        Section_ = W(TDiff_Word::Parameters);
        Parameters();
        for (bool receive : {true, false}) {
            Section_ = W(receive ? TDiff_Word::Receive : TDiff_Word::Transmit);
            Frames(receive);
            Registers(receive);
        }
        // Needed because Compare sorts by key: frames 0x181 and 0x182 stored the other way round
        // give no line, though their record numbers differ. If any line exists, the order is not
        // mentioned.
        if (lines_.empty() && !Same_Order())
            lines_.push_back(W(TDiff_Word::Order));
        return lines_;
    }

  private:
    const TBank_Content& a_;
    const TBank_Content& b_;
    const std::vector<std::string>* texts_;
    int first_;
    std::vector<std::string> lines_;
    std::string Section_;
    std::string open_section_;

    std::string W(TDiff_Word w) const {
        const std::size_t at = std::size_t(first_ + int(w));
        // A table that ends too early falls back to English for the missing words.
        if (texts_ && at < texts_->size())
            return (*texts_)[at];
        return English_Words[std::size_t(w)];
    }
    std::string W(TDiff_Word w, const std::vector<std::string>& args) const {
        return Fill_Text(W(w), args);
    }

    // A number outside the list gets no name and stands alone: 1 is shown as "1 (odd)", 7 as just
    // "7".
    std::string Parity_Name(std::uint32_t v) const {
        return v == 0   ? W(TDiff_Word::Parity_None)
               : v == 1 ? W(TDiff_Word::Parity_Odd)
               : v == 2 ? W(TDiff_Word::Parity_Even)
                        : std::string();
    }

    std::string On_Off(std::optional<bool> v) const {
        return W(!v ? TDiff_Word::Unknown : *v ? TDiff_Word::On : TDiff_Word::Off);
    }

    // Writes the heading when the current section gets its first line, so a section without
    // differences leaves no trace. Run must set Section_ before the calls that may report
    // something.
    void Line(const std::string& text) {
        if (open_section_ != Section_) {
            lines_.push_back(Section_ + ":");
            open_section_ = Section_;
        }
        lines_.push_back("  " + text);
    }

    // Compares the finished texts, not the values, so both sides must be formatted the same way.
    void Param(TDiff_Word name, const std::string& a, const std::string& b) {
        if (a != b)
            Line(W(TDiff_Word::Param_Line, {W(name), a, b}));
    }

    void Parameters() {
        auto rate = [&](std::uint32_t v) { return W(TDiff_Word::Bit_Rate, {std::to_string(v)}); };
        auto num = [](std::uint32_t v) { return std::to_string(v); };
        Param(TDiff_Word::CAN_Rate, rate(a_.CAN_Rate), rate(b_.CAN_Rate));
        Param(TDiff_Word::Serial_Rate, rate(a_.Serial_Rate), rate(b_.Serial_Rate));
        Param(TDiff_Word::Parity, num(a_.Parity) + Parity_Name(a_.Parity),
              num(b_.Parity) + Parity_Name(b_.Parity));
        Param(TDiff_Word::Device_Address, num(a_.Device_Address), num(b_.Device_Address));
        Param(TDiff_Word::CAN_Timeout, W(TDiff_Word::Milliseconds, {num(a_.Timeout_Ms)}),
              W(TDiff_Word::Milliseconds, {num(b_.Timeout_Ms)}));
        Param(TDiff_Word::Timeout_Register, num(a_.Timeout_Register), num(b_.Timeout_Register));
        Param(TDiff_Word::Send_On_RTR, On_Off(a_.Send_On_RTR), On_Off(b_.Send_On_RTR));
        // Without receive registers a side cannot tell how these switches stand, so they are
        // compared only when both sides know them.
        if (a_.Cancel_After_Read && b_.Cancel_After_Read)
            Param(TDiff_Word::Cancel_After_Read, On_Off(a_.Cancel_After_Read),
                  On_Off(b_.Cancel_After_Read));
        if (a_.Keep_Input_Reg_Data && b_.Keep_Input_Reg_Data)
            Param(TDiff_Word::Keep_Input_Data, On_Off(a_.Keep_Input_Reg_Data),
                  On_Off(b_.Keep_Input_Reg_Data));
    }

    // What one side holds, by key (CobID or address): the item's name and one
    // description per item; a key used twice pairs in order.
    struct TItems {
        std::map<std::uint32_t, std::string> names;
        std::map<std::uint32_t, std::vector<std::string>> texts;
        void Add(std::uint32_t key, const std::string& name, const std::string& text) {
            // emplace keeps the first name for a key, while every text is added in record order.
            names.emplace(key, name);
            texts[key].push_back(text);
        }
    };

    void Compare(const TItems& a, const TItems& b) {
        // Starts from the project's names, which insert does not replace: a CobID that is 11-bit
        // on one side and 29-bit on the other is one key, shown under the project's name, with the
        // difference in the texts.
        std::map<std::uint32_t, std::string> names = a.names;
        names.insert(b.names.begin(), b.names.end());
        // Lets the two references below bind to an empty list, without a copy, when a side lacks
        // the key.
        static const std::vector<std::string> none;
        for (const auto& [key, name] : names) {
            auto ia = a.texts.find(key), ib = b.texts.find(key);
            const auto& ta = ia == a.texts.end() ? none : ia->second;
            const auto& tb = ib == b.texts.end() ? none : ib->second;
            for (std::size_t i = 0; i < std::max(ta.size(), tb.size()); ++i) {
                // The shorter side is filled up with empty strings, which stand for a missing
                // item, so descriptions must not be empty. If register 40 is mapped twice in the
                // project and once in the banks, the second pair reads "in the project" and "not
                // in the banks".
                const std::string x = i < ta.size() ? ta[i] : "";
                const std::string y = i < tb.size() ? tb[i] : "";
                if (x != y)
                    Line(W(
                        TDiff_Word::Item_Line,
                        {name,
                         x.empty() ? W(TDiff_Word::Not_In_Project) : W(TDiff_Word::In_Project, {x}),
                         y.empty() ? W(TDiff_Word::Not_In_Banks) : W(TDiff_Word::In_Banks, {y})}));
            }
        }
    }

    std::string Frame_Text(const TBank_Frame& f) const {
        std::string t = W(TDiff_Word::Length, {std::to_string(f.Length)}) +
                        W(f.Bits_29 ? TDiff_Word::Bits_29 : TDiff_Word::Bits_11);
        if (f.Receive)
            t += f.Clear_On_Timeout ? W(TDiff_Word::Clears_Data) : "";
        else
            t += f.RTR ? W(TDiff_Word::RTR) : "";
        return t;
    }

    TItems Frames_Of(const TBank_Content& c, bool receive) const {
        TItems items;
        for (const TBank_Frame& f : c.Frames)
            if (f.Receive == receive)
                items.Add(f.CobID, W(TDiff_Word::Frame, {Bank_Cob_Text(f)}), Frame_Text(f));
        return items;
    }

    std::string Register_Text(const TBank_Content& c, const TBank_Register& r) const {
        // Names the frame by its identifier and not by its record number, so a mere shift of
        // records is no difference here. The index is in range because the decoder refuses other
        // records.
        std::string t = W(TDiff_Word::Register_Bytes,
                          {Bank_Cob_Text(c.Frames[r.Frame]), Byte_Text(r.High), Byte_Text(r.Low)});
        if (!r.Receive)
            t += W(r.Send_On_Write ? TDiff_Word::Sends : TDiff_Word::No_Send);
        return t;
    }

    TItems Registers_Of(const TBank_Content& c, bool receive) const {
        TItems items;
        for (const TBank_Register& r : c.Registers)
            if (r.Receive == receive)
                items.Add(r.Address, W(TDiff_Word::Register, {std::to_string(r.Address)}),
                          Register_Text(c, r));
        return items;
    }

    void Frames(bool receive) { Compare(Frames_Of(a_, receive), Frames_Of(b_, receive)); }
    void Registers(bool receive) { Compare(Registers_Of(a_, receive), Registers_Of(b_, receive)); }

    bool Same_Order() const {
        if (a_.Frames != b_.Frames || a_.Registers.size() != b_.Registers.size())
            return false;
        for (std::size_t i = 0; i < a_.Registers.size(); ++i) {
            const TBank_Register &x = a_.Registers[i], &y = b_.Registers[i];
            // Receive is left out: the decoder derives it from the frame number, which is
            // compared, and the receive count, which equal frames share.
            if (x.Address != y.Address || x.Frame != y.Frame || x.High != y.High ||
                x.Low != y.Low || x.Send_On_Write != y.Send_On_Write)
                return false;
        }
        return true;
    }
};

} // namespace

std::vector<std::string> Describe_Differences(const TBank_Content& project,
                                              const TBank_Content& banks,
                                              const std::vector<std::string>* texts,
                                              int first_word) {
    return TDiffer(project, banks, texts, first_word).Run();
}

kolvex::Status Compare_Project_With_Banks(const std::string& dir_project,
                                          const std::string& bin_dir,
                                          std::vector<std::string>& differences,
                                          const std::vector<std::string>* texts, int first_word) {
    // Cleared first, so that a failure does not leave lines of an earlier run.
    differences.clear();
    TBank_Images compiled;
    TBank_Content project, banks;
    kolvex::Status s = Compile_Banks(Project_Files(dir_project), compiled);
    if (s)
        s = Decode_Banks(compiled, project);
    if (s)
        s = Load_Banks(bin_dir, banks);
    if (s)
        differences = Describe_Differences(project, banks, texts, first_word);
    return s;
}
