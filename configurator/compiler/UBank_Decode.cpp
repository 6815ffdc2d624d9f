/*
 * Turns the raw images of a bank set into parameters, frames and registers, and refuses images
 * that contradict themselves. Load_Banks reads the files and hands them to Decode_Banks, which
 * clears the result and lets a decoder fill it in steps, each run only if the one before
 * succeeded. The order matters: checked sizes make the reads of fields and records valid, the
 * parameters give the timeout that frames are checked against, and the frames give the receive
 * count and record range that registers need. The result is filled while it is checked, so after a
 * failure it may hold a part.
 */
#include "UBank_Decode.h"
#include "UBank_Read.h"

#include "IntText.h"

#include <tuple>

namespace {

using kolvex::Status;

// The code that the compiler turns into `rate`, if any.
template <class Rate_Fn>
std::optional<int> Code_Of(std::uint32_t rate, int codes, Rate_Fn to_rate) {
    for (int c = 0; c < codes; ++c)
        if (to_rate(c) == rate)
            return c;
    return std::nullopt;
}

Status Inconsistent(const std::string& why) {
    return Bank_Set_Inconsistent(why);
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
        // Sizes must be whole records because later steps divide by Record_Size and would silently
        // drop a remainder: 20 bytes would count as 2 records. An empty image passes and means no
        // records.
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
        // Tested before any field is used, so a damaged image is reported as such and not as a
        // strange parameter value.
        if (sum != stored)
            return Inconsistent(std::string(Bank_ParGen_Name) + " checksum " +
                                kolvex::Hex_0x(stored, 8) + " does not match its bytes (" +
                                kolvex::Hex_0x(sum, 8) + ")");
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
        // The counts must match the image sizes, since Frames and Registers take their number of
        // records from the sizes, not from these fields.
        if (g.Frame_Count != img_.CAN.size() / Record_Size)
            return Inconsistent(std::string(Bank_ParGen_Name) + " counts " +
                                std::to_string(g.Frame_Count) + " frames, " + Bank_CAN_Name +
                                " holds " + std::to_string(img_.CAN.size() / Record_Size));
        if (g.Register_Count != img_.REG.size() / Record_Size)
            return Inconsistent(std::string(Bank_ParGen_Name) + " counts " +
                                std::to_string(g.Register_Count) + " registers, " + Bank_REG_Name +
                                " holds " + std::to_string(img_.REG.size() / Record_Size));
        if (!CAN_Rate_Code(out_.CAN_Rate))
            return Inconsistent("CAN bit rate " + std::to_string(out_.CAN_Rate) +
                                " is not one the configurator offers");
        if (!Serial_Rate_Code(out_.Serial_Rate))
            return Inconsistent("serial bit rate " + std::to_string(out_.Serial_Rate) +
                                " is not one the configurator offers");
        // Wrapped products count as well: 8 ms passes, because Timeout_Seconds finds a number of
        // seconds whose 32-bit product is 8.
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
                                        kolvex::Hex_0x(flags, 2));
                f.Clear_On_Timeout = (flags & Frame_Flag_Cancel_On_Timeout) != 0;
                if (f.Clear_On_Timeout && out_.Timeout_Ms == 0)
                    return Inconsistent("frame record " + std::to_string(n) +
                                        " clears its data on a CAN timeout of 0");
                f.CobID = id & ~Frame_Id_29_Bits;
                ++out_.Receive_Count;
            } else {
                if (flags != 0)
                    return Inconsistent("frame record " + std::to_string(n) + " has flags " +
                                        kolvex::Hex_0x(flags, 2));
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
        // Flags of the receive registers so far, which the next one must repeat. Empty means that
        // none was seen, and the two switches in the result then stay unknown.
        std::optional<std::uint8_t> receive_flags;
        for (std::size_t n = 0; n < r.size() / Record_Size; ++n) {
            const std::string which = "register record " + std::to_string(n);
            const TRegister_Record rec = Get_Register_Record(r, n);
            TBank_Register reg;
            reg.Address = rec.Index;
            reg.Frame = rec.Record;
            if (rec.Record_Copy != reg.Frame)
                return Inconsistent(which + " names two different frames");
            // Keeps Frame a valid index into Frames, which Register_Text in the differences uses
            // without a check. With no frames at all, any register record fails here.
            if (reg.Frame >= out_.Frames.size())
                return Inconsistent(which + " names frame record " + std::to_string(reg.Frame) +
                                    " of " + std::to_string(out_.Frames.size()));
            // Receive frames fill records 0 to Receive_Count - 1, so the number alone gives the
            // direction: with 3 receive frames, 2 is receive and 3 is the first transmit frame.
            reg.Receive = reg.Frame < out_.Receive_Count;
            reg.High = High_Position(rec.Bytes);
            reg.Low = Low_Position(rec.Bytes);
            const std::uint8_t flags = rec.Flags;
            if (reg.Receive) {
                if (seen_transmit)
                    return Inconsistent(which + " maps a receive frame after transmit registers");
                if (flags & ~(Reg_Flag_Cancel_After_Read | Reg_Flag_Cancel_Input_Reg))
                    return Inconsistent(which + " has flags " + kolvex::Hex_0x(flags, 2));
                if (receive_flags && *receive_flags != flags)
                    return Inconsistent(which + " has other receive options than the registers "
                                                "before it");
                receive_flags = flags;
            } else {
                seen_transmit = true;
                if (flags != 0 && flags != Reg_Flag_Send_Frame)
                    return Inconsistent(which + " has flags " + kolvex::Hex_0x(flags, 2));
                reg.Send_On_Write = flags == Reg_Flag_Send_Frame;
            }
            out_.Registers.push_back(reg);
        }
        if (receive_flags) {
            out_.Cancel_After_Read = (*receive_flags & Reg_Flag_Cancel_After_Read) != 0;
            // This flag has the opposite sense of the field: a clear bit means that the data is
            // kept.
            out_.Keep_Input_Reg_Data = (*receive_flags & Reg_Flag_Cancel_Input_Reg) == 0;
        }
        return Status::Ok();
    }
};

} // namespace

kolvex::Status Bank_Set_Inconsistent(const std::string& why) {
    return Status::Fail("The bank files are not a set the configurator makes: " + why);
}

std::string Bank_Cob_Text(const TBank_Frame& f) {
    return kolvex::Hex_0x(f.CobID, f.Bits_29 ? 8 : 3);
}

std::optional<int> CAN_Rate_Code(std::uint32_t rate) {
    return Code_Of(rate, 10, CAN_Bit_Rate);
}

std::optional<int> Serial_Rate_Code(std::uint32_t rate) {
    return Code_Of(rate, 8, Serial_Bit_Rate);
}

// Only multiples of 8 have one; of the solutions the smallest is taken.
std::optional<std::int64_t> Timeout_Seconds(std::uint32_t ms) {
    // Read as signed first, so that a negative number of seconds comes back as such: 4294966296 is
    // -1000 and gives -1. Zero gives 0.
    if (std::int32_t(ms) % 1000 == 0)
        return std::int32_t(ms) / 1000;
    if (ms % 8 != 0)
        return std::nullopt;
    // 1000 = 8 * 125: invert 125 modulo 2^29 by Newton's iteration.
    std::uint32_t inv = 125;
    // 125 is its own inverse in the lowest 3 bits, as 125 * 125 = 15625 leaves 1 modulo 8. Each
    // round doubles the number of right bits (6, 12, 24, 48), so five rounds give more than the 29
    // needed.
    for (int i = 0; i < 5; ++i)
        inv *= 2 - 125 * inv;
    // Dividing 1000 * t = ms modulo 2^32 by 8 leaves 125 * t = ms / 8 modulo 2^29, hence the mask.
    // For ms = 8 the result is 115964117, and 115964117000 is 27 * 2^32 + 8.
    return std::int64_t(((ms / 8) * inv) & 0x1FFFFFFFu);
}

kolvex::Status Decode_Banks(const TBank_Images& images, TBank_Content& out) {
    // The decoder counts receive frames up from the value it finds and appends to the vectors, so
    // left-over content would break its checks.
    out = TBank_Content{};
    return TDecoder(images, out).Run();
}

// A read failure leaves `banks` as it was; Decode_Banks clears it before decoding.
kolvex::Status Load_Banks(const std::string& bin_dir, TBank_Content& banks) {
    TBank_Images images;
    Status s = Read_Bank_Files(bin_dir, images);
    if (s)
        s = Decode_Banks(images, banks);
    return s;
}
