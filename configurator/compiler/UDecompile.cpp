#include "UDecompile.h"
#include "URegisterMap.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <map>

namespace fs = std::filesystem;

namespace {

using kolvex::Status;

std::string Hex(std::uint32_t v, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*X", digits, unsigned(v));
    return text;
}

std::string Cob_Text(const TBank_Frame& f) {
    return Hex(f.CobID, f.Bits_29 ? 8 : 3);
}

// A 32-bit field the compiler stored "as read" from integer text.
std::string Signed_Text(std::uint32_t v) {
    return std::to_string(std::int32_t(v));
}

Status Inconsistent(const std::string& why) {
    return Status::Fail("The bank files are not a set the configurator makes: " + why);
}

Status Read_One(const fs::path& dir, const char* name, std::size_t max,
                std::vector<std::uint8_t>& out) {
    fs::path path = dir / name;
    std::error_code ec;
    fs::file_status st = fs::status(path, ec);
    if (!fs::exists(st))
        return Status::Fail(std::string(name) + " not found in " + kolvex::Utf8_From_Path(dir));
    if (!fs::is_regular_file(st))
        return Status::Fail(kolvex::Utf8_From_Path(path) + " is not a regular file");
    std::uintmax_t size = fs::file_size(path, ec);
    if (ec || size > max)
        return Status::Fail(kolvex::Utf8_From_Path(path) + " holds " + std::to_string(size) +
                            " bytes, more than its region of " + std::to_string(max) + " bytes");
    std::string bytes;
    Status s = kolvex::Read_File(path, bytes);
    if (!s)
        return s;
    out.assign(bytes.begin(), bytes.end());
    return Status::Ok();
}

// The code that the compiler turns into `rate`, if any.
template <class Rate_Fn>
std::optional<int> Code_Of(std::uint32_t rate, int codes, Rate_Fn to_rate) {
    for (int c = 0; c < codes; ++c)
        if (to_rate(c) == rate)
            return c;
    return std::nullopt;
}

// t with uint32(t) * 1000 == ms, the way the compiler multiplies. Only
// multiples of 8 have one; of the solutions the smallest is taken.
std::optional<std::int64_t> Timeout_Seconds(std::uint32_t ms) {
    if (std::int32_t(ms) % 1000 == 0)
        return std::int32_t(ms) / 1000;
    if (ms % 8 != 0)
        return std::nullopt;
    // 1000 = 8 * 125: invert 125 modulo 2^29 by Newton's iteration.
    std::uint32_t inv = 125;
    for (int i = 0; i < 5; ++i)
        inv *= 2 - 125 * inv;
    return std::int64_t(((ms / 8) * inv) & 0x1FFFFFFFu);
}

class TDecoder {
  public:
    TDecoder(const TBank_Images& images, TBank_Content& out) : img_(images), out_(out) {}

    Status Run() {
        Status s = Sizes();
        if (s)
            s = General();
        if (s)
            s = Frames();
        if (s)
            s = Registers();
        return s;
    }

  private:
    const TBank_Images& img_;
    TBank_Content& out_;

    Status Sizes() const {
        if (img_.ParGen.size() != ParGen_Image_Size)
            return Inconsistent(std::string(Bank_ParGen_Name) + " holds " +
                                std::to_string(img_.ParGen.size()) + " bytes, not " +
                                std::to_string(ParGen_Image_Size));
        for (auto [name, image, max] : {std::tuple{Bank_CAN_Name, &img_.CAN, Max_CAN_Image},
                                        std::tuple{Bank_REG_Name, &img_.REG, Max_REG_Image}}) {
            if (image->size() % Record_Size != 0)
                return Inconsistent(std::string(name) + " holds " + std::to_string(image->size()) +
                                    " bytes, not a whole number of 8-byte records");
            if (image->size() > max)
                return Inconsistent(std::string(name) + " is larger than its region");
        }
        return Status::Ok();
    }

    Status General() {
        const auto& p = img_.ParGen;
        const std::uint32_t sum = ParGen_Checksum(p);
        const std::uint32_t stored = ParGen_Stored_Checksum(p);
        if (sum != stored)
            return Inconsistent(std::string(Bank_ParGen_Name) + " checksum " + Hex(stored, 8) +
                                " does not match its bytes (" + Hex(sum, 8) + ")");
        for (std::size_t at = 0; at < pargen_at::Checksum; ++at)
            if (ParGen_Reserved(at) && p[at] != 0)
                return Inconsistent(std::string(Bank_ParGen_Name) + " has reserved byte " +
                                    std::to_string(at) + " set");
        const TParGen_Record g = Get_ParGen_Record(p);
        out_.CAN_Rate = g.CAN_Rate;
        if (g.CAN_Rate_Copy != out_.CAN_Rate)
            return Inconsistent("the two copies of the CAN bit rate differ");
        out_.Serial_Rate = g.Serial_Rate;
        out_.Parity = g.Parity;
        out_.Device_Address = g.Device_Address;
        out_.Timeout_Ms = g.Timeout_Ms;
        if (g.Timeout_Ms_Copy != out_.Timeout_Ms)
            return Inconsistent("the two copies of the CAN timeout differ");
        out_.Timeout_Register = g.Timeout_Register;
        if (g.Send_On_RTR > 1)
            return Inconsistent("the \"send on RTR\" option holds " +
                                std::to_string(g.Send_On_RTR));
        out_.Send_On_RTR = g.Send_On_RTR == 1;
        if (g.Frame_Count != img_.CAN.size() / Record_Size)
            return Inconsistent(std::string(Bank_ParGen_Name) + " counts " +
                                std::to_string(g.Frame_Count) + " frames, " + Bank_CAN_Name +
                                " holds " + std::to_string(img_.CAN.size() / Record_Size));
        if (g.Register_Count != img_.REG.size() / Record_Size)
            return Inconsistent(std::string(Bank_ParGen_Name) + " counts " +
                                std::to_string(g.Register_Count) + " registers, " + Bank_REG_Name +
                                " holds " + std::to_string(img_.REG.size() / Record_Size));
        if (!Code_Of(out_.CAN_Rate, 10, CAN_Bit_Rate))
            return Inconsistent("CAN bit rate " + std::to_string(out_.CAN_Rate) +
                                " is not one the configurator offers");
        if (!Code_Of(out_.Serial_Rate, 8, Serial_Bit_Rate))
            return Inconsistent("serial bit rate " + std::to_string(out_.Serial_Rate) +
                                " is not one the configurator offers");
        if (!Timeout_Seconds(out_.Timeout_Ms))
            return Inconsistent("CAN timeout " + std::to_string(out_.Timeout_Ms) +
                                " ms is no whole number of seconds");
        return Status::Ok();
    }

    Status Frames() {
        const auto& c = img_.CAN;
        for (std::size_t n = 0; n < c.size() / Record_Size; ++n) {
            const TFrame_Record rec = Get_Frame_Record(c, n);
            const std::uint32_t id = rec.Id;
            const std::uint8_t flags = rec.Flags;
            TBank_Frame f;
            f.Receive = (flags & Frame_Flag_Receive) != 0;
            f.Bits_29 = (id & Frame_Id_29_Bits) != 0;
            f.Length = rec.Length;
            if (rec.Reserved != 0)
                return Inconsistent("frame record " + std::to_string(n) +
                                    " has reserved bytes set");
            if (f.Receive) {
                if (n != out_.Receive_Count)
                    return Inconsistent("receive frame record " + std::to_string(n) +
                                        " follows a transmit frame");
                if (flags & ~(Frame_Flag_Receive | Frame_Flag_Cancel_On_Timeout))
                    return Inconsistent("frame record " + std::to_string(n) + " has flags " +
                                        Hex(flags, 2));
                f.Clear_On_Timeout = (flags & Frame_Flag_Cancel_On_Timeout) != 0;
                if (f.Clear_On_Timeout && out_.Timeout_Ms == 0)
                    return Inconsistent("frame record " + std::to_string(n) +
                                        " clears its data on a CAN timeout of 0");
                f.CobID = id & ~Frame_Id_29_Bits;
                ++out_.Receive_Count;
            } else {
                if (flags != 0)
                    return Inconsistent("frame record " + std::to_string(n) + " has flags " +
                                        Hex(flags, 2));
                f.RTR = (id & Frame_Id_RTR) != 0;
                f.CobID = id & ~(Frame_Id_29_Bits | Frame_Id_RTR);
            }
            out_.Frames.push_back(f);
        }
        return Status::Ok();
    }

    Status Registers() {
        const auto& r = img_.REG;
        bool seen_transmit = false;
        std::optional<std::uint8_t> receive_flags;
        for (std::size_t n = 0; n < r.size() / Record_Size; ++n) {
            const std::string which = "register record " + std::to_string(n);
            const TRegister_Record rec = Get_Register_Record(r, n);
            TBank_Register reg;
            reg.Address = rec.Index;
            reg.Frame = rec.Record;
            if (rec.Record_Copy != reg.Frame)
                return Inconsistent(which + " names two different frames");
            if (reg.Frame >= out_.Frames.size())
                return Inconsistent(which + " names frame record " + std::to_string(reg.Frame) +
                                    " of " + std::to_string(out_.Frames.size()));
            reg.Receive = reg.Frame < out_.Receive_Count;
            reg.High = High_Position(rec.Bytes);
            reg.Low = Low_Position(rec.Bytes);
            const std::uint8_t flags = rec.Flags;
            if (reg.Receive) {
                if (seen_transmit)
                    return Inconsistent(which + " maps a receive frame after transmit registers");
                if (flags & ~(Reg_Flag_Cancel_After_Read | Reg_Flag_Cancel_Input_Reg))
                    return Inconsistent(which + " has flags " + Hex(flags, 2));
                if (receive_flags && *receive_flags != flags)
                    return Inconsistent(which + " has other receive options than the registers "
                                                "before it");
                receive_flags = flags;
            } else {
                seen_transmit = true;
                if (flags != 0 && flags != Reg_Flag_Send_Frame)
                    return Inconsistent(which + " has flags " + Hex(flags, 2));
                reg.Send_On_Write = flags == Reg_Flag_Send_Frame;
            }
            out_.Registers.push_back(reg);
        }
        if (receive_flags) {
            out_.Cancel_After_Read = (*receive_flags & Reg_Flag_Cancel_After_Read) != 0;
            out_.Keep_Input_Reg_Data = (*receive_flags & Reg_Flag_Cancel_Input_Reg) == 0;
        }
        return Status::Ok();
    }
};

// Position 0..14 back to the editors' list choice (0 "None", 1 "Byte 1" ...).
int Choice_Of(std::uint8_t position) {
    return position == No_Byte ? 0 : position + 1;
}

std::string Byte_Text(std::uint8_t position) {
    return position == No_Byte ? "-" : std::to_string(position + 1);
}

} // namespace

kolvex::Status Read_Bank_Files(const std::string& bin_dir, TBank_Images& images) {
    images = TBank_Images{};
    const fs::path dir = kolvex::Path_From_Utf8(bin_dir);
    Status s = Read_One(dir, Bank_ParGen_Name, ParGen_Image_Size, images.ParGen);
    if (s)
        s = Read_One(dir, Bank_CAN_Name, Max_CAN_Image, images.CAN);
    if (s)
        s = Read_One(dir, Bank_REG_Name, Max_REG_Image, images.REG);
    return s;
}

kolvex::Status Decode_Banks(const TBank_Images& images, TBank_Content& out) {
    out = TBank_Content{};
    return TDecoder(images, out).Run();
}

kolvex::Status Load_Banks(const std::string& bin_dir, TBank_Content& banks) {
    TBank_Images images;
    Status s = Read_Bank_Files(bin_dir, images);
    if (s)
        s = Decode_Banks(images, banks);
    return s;
}

kolvex::Status Decompile_Bank_Folder(const std::string& bin_dir, TProject_Content& out) {
    TBank_Content banks;
    Status s = Load_Banks(bin_dir, banks);
    if (s)
        s = Decompile_Banks(banks, out);
    return s;
}

kolvex::Status Decompile_Banks(const TBank_Content& b, TProject_Content& out) {
    out = TProject_Content{};
    TParGen& g = out.ParGen;
    g.BaudRateCAN = std::to_string(*Code_Of(b.CAN_Rate, 10, CAN_Bit_Rate));
    g.Baud_Ser = std::to_string(*Code_Of(b.Serial_Rate, 8, Serial_Bit_Rate));
    // Compilers before this one stored any parity number as read; no project
    // compiles to one outside the list now.
    if (b.Parity >= std::uint32_t(Par_Ser_List.Count))
        return Inconsistent("parity " + std::to_string(b.Parity) +
                            " is not one the configurator offers");
    g.Par_Ser = std::to_string(b.Parity);
    g.IDDev_Ser = Signed_Text(b.Device_Address);
    auto seconds = Timeout_Seconds(b.Timeout_Ms);
    if (!seconds)
        return Inconsistent("CAN timeout " + std::to_string(b.Timeout_Ms) + " ms");
    g.TimeOut_Data = std::to_string(*seconds);
    g.TO_ModReg = Signed_Text(b.Timeout_Register);
    g.Write_CAN_on_RTR = Flag_Text(b.Send_On_RTR);
    g.Cancel_Data = Flag_Text(b.Cancel_After_Read.value_or(false));
    g.Can_Data_Inp_Reg = Flag_Text(b.Keep_Input_Reg_Data.value_or(false));
    // Without the switch every transmit register sends its frame; a register
    // that does not can only come from the switch being on.
    const bool on_request =
        std::any_of(b.Registers.begin(), b.Registers.end(),
                    [](const TBank_Register& r) { return !r.Receive && !r.Send_On_Write; });
    g.Write_CAN_on_Req = Flag_Text(on_request);

    for (const TBank_Frame& f : b.Frames) {
        TCob_Row row;
        row.CobID = Cob_Text(f);
        row.Dimensin = std::to_string(f.Length);
        row.Type = f.Bits_29 ? Type_29_Bits : Type_11_Bits;
        if (f.Receive)
            row.Cancel = f.Clear_On_Timeout ? "Y" : "N";
        else
            row.RTR = f.RTR ? "Y" : "N";
        (f.Receive ? out.Receive_Frames : out.Transmit_Frames).push_back(row);
    }
    for (const TBank_Register& r : b.Registers) {
        TInfo_Row row;
        row.Index = std::to_string(r.Address);
        std::size_t nr = r.Receive ? r.Frame : r.Frame - b.Receive_Count;
        row.NrPdo = std::to_string(nr + 1);
        row.PosComp = std::to_string(Encode_PosComp({Choice_Of(r.High), Choice_Of(r.Low)}));
        // With the switch off every register sends, whatever the user chose:
        // the banks cannot say, so the register gets what a new one gets.
        if (!r.Receive)
            row.Write_CAN_Frame = Flag_Text(on_request ? r.Send_On_Write : New_Register_Write != 0);
        (r.Receive ? out.Receive_Map : out.Transmit_Map).push_back(row);
    }
    return Status::Ok();
}

kolvex::Status Write_Project_Content(const std::string& dir_project, const TProject_Content& p) {
    const TProject_Files f = Project_Files(dir_project);
    const std::string paths[] = {f.File_ParGen, f.File_RCobDef, f.File_TCobDef, f.File_RInfoCob,
                                 f.File_TInfoCob};
    std::error_code ec;
    for (const std::string& path : paths)
        if (fs::exists(fs::symlink_status(kolvex::Path_From_Utf8(path), ec)))
            return Status::Fail(path + " exists already: decompile into a folder without a "
                                       "project, so that none is overwritten");
    fs::create_directories(kolvex::Path_From_Utf8(dir_project), ec);
    if (ec)
        return Status::Fail("Cannot create the folder " + dir_project + ": " + ec.message());
    Status s = Write_ParGen(f.File_ParGen, p.ParGen);
    if (s)
        s = Write_Cob_File(f.File_RCobDef, TDirection::Receive, p.Receive_Frames);
    if (s)
        s = Write_Cob_File(f.File_TCobDef, TDirection::Transmit, p.Transmit_Frames);
    if (s)
        s = Write_Info_File(f.File_RInfoCob, TDirection::Receive, p.Receive_Map);
    if (s)
        s = Write_Info_File(f.File_TInfoCob, TDirection::Transmit, p.Transmit_Map);
    if (!s)
        for (const std::string& path : paths) // none of them was there before
            fs::remove(kolvex::Path_From_Utf8(path), ec);
    return s;
}

// ---------------------------------------------------------------------------
// Differences

namespace {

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
        if (texts_ && at < texts_->size())
            return (*texts_)[at];
        return English_Words[std::size_t(w)];
    }
    std::string W(TDiff_Word w, const std::vector<std::string>& args) const {
        return Fill_Text(W(w), args);
    }

    std::string Parity_Name(std::uint32_t v) const {
        return v == 0   ? W(TDiff_Word::Parity_None)
               : v == 1 ? W(TDiff_Word::Parity_Odd)
               : v == 2 ? W(TDiff_Word::Parity_Even)
                        : std::string();
    }

    std::string On_Off(std::optional<bool> v) const {
        return W(!v ? TDiff_Word::Unknown : *v ? TDiff_Word::On : TDiff_Word::Off);
    }

    void Line(const std::string& text) {
        if (open_section_ != Section_) {
            lines_.push_back(Section_ + ":");
            open_section_ = Section_;
        }
        lines_.push_back("  " + text);
    }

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
            names.emplace(key, name);
            texts[key].push_back(text);
        }
    };

    void Compare(const TItems& a, const TItems& b) {
        std::map<std::uint32_t, std::string> names = a.names;
        names.insert(b.names.begin(), b.names.end());
        static const std::vector<std::string> none;
        for (const auto& [key, name] : names) {
            auto ia = a.texts.find(key), ib = b.texts.find(key);
            const auto& ta = ia == a.texts.end() ? none : ia->second;
            const auto& tb = ib == b.texts.end() ? none : ib->second;
            for (std::size_t i = 0; i < std::max(ta.size(), tb.size()); ++i) {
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
                items.Add(f.CobID, W(TDiff_Word::Frame, {Cob_Text(f)}), Frame_Text(f));
        return items;
    }

    std::string Register_Text(const TBank_Content& c, const TBank_Register& r) const {
        std::string t = W(TDiff_Word::Register_Bytes,
                          {Cob_Text(c.Frames[r.Frame]), Byte_Text(r.High), Byte_Text(r.Low)});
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
