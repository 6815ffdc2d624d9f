/*
 * Compiles the project files into three binary images and writes them to the project's "bin"
 * folder. TCompiler first reads the general settings, then the receive and transmit frames, then
 * the registers, because later steps need the switches, frame counts and labels of earlier ones.
 * Records gather in vectors, and Pack lays them out as bytes once everything has been read without
 * error. Compile_Banks hands over the images only on success, and Write_Bank_Files replaces the
 * three files as one set.
 */
#include "USavebincc.h"

#include <array>
#include <filesystem>

#include "IntText.h"
#include "URegisterMap.h"

namespace fs = std::filesystem;

// The code is the position in the table: 6 gives 250000. Codes outside it, negative ones included,
// give 1000000.
std::uint32_t CAN_Bit_Rate(std::int32_t code) {
    static constexpr std::array<std::uint32_t, 9> rates = {10000,  20000,  50000,  62500, 100000,
                                                           125000, 250000, 500000, 800000};
    return code >= 0 && code < std::int32_t(rates.size()) ? rates[std::size_t(code)] : 1000000;
}

// Works like CAN_Bit_Rate: code 4 gives 19200, and a code outside the table gives 9600.
std::uint32_t Serial_Bit_Rate(std::int32_t code) {
    static constexpr std::array<std::uint32_t, 8> rates = {1200,  2400,  4800,  9600,
                                                           19200, 38400, 57600, 115200};
    return code >= 0 && code < std::int32_t(rates.size()) ? rates[std::size_t(code)] : 9600;
}

namespace {

// The reset values of the general parameters; every other field is 0.
TParGen_Record Reset_General() {
    // These values stand when the project has no general parameter file, since Read_General is
    // then not run.
    TParGen_Record g;
    g.CAN_Rate = 250000;
    g.Serial_Rate = 9600;
    return g;
}

// Settings that do not go into the general record as such but decide the flags of the frame and
// register records. They must be read before those records are made.
struct TSwitches {
    bool Write_On_Request = false;
    bool Cancel_After_Read = false;
    bool Keep_Input_Reg_Data = false;
    bool Timeout_Enabled = false;
};

std::string Load_Error(const TRead_Result& r) {
    return "Cannot compile the project: " + r.Reason;
}

// Integer text as a 32-bit value; the default for other text.
std::uint32_t Int_U32(std::string_view text, std::int32_t def) {
    return std::uint32_t(kolvex::Str_To_Int_Def(text, def));
}

void Read_General(const TParGen& p, TParGen_Record& g, TSwitches& sw) {
    // A list position naming no entry gives the default entry, as everywhere.
    g.CAN_Rate = CAN_Bit_Rate(BaudRateCAN_Pos(p));
    std::int32_t timeout = kolvex::Str_To_Int_Def(p.TimeOut_Data, 0);
    sw.Timeout_Enabled = timeout != 0;
    // The project gives the time-out in seconds, the bank holds milliseconds: 5 becomes 5000. Text
    // that is no integer counts as 0, which leaves the time-out off.
    g.Timeout_Ms = std::uint32_t(timeout) * 1000u;
    g.Timeout_Register = Int_U32(p.TO_ModReg, 1);
    sw.Write_On_Request = Is_Flag_On(p.Write_CAN_on_Req);
    g.Send_On_RTR = Is_Flag_On(p.Write_CAN_on_RTR) ? 1 : 0;
    g.Serial_Rate = Serial_Bit_Rate(Baud_Ser_Pos(p));
    g.Parity = std::uint32_t(Par_Ser_Pos(p));
    g.Device_Address = Int_U32(p.IDDev_Ser, 1);
    sw.Cancel_After_Read = Is_Flag_On(p.Cancel_Data);
    sw.Keep_Input_Reg_Data = Is_Flag_On(p.Can_Data_Inp_Reg);
}

// Builds one frame record from an editor row. The comparisons ignore case, and a CobID or length
// that is not a number becomes 0.
TFrame_Record Make_Frame(TDirection dir, const TCob_Row& row, const TSwitches& sw) {
    TFrame_Record f;
    f.Id = std::uint32_t(std::uint64_t(kolvex::Str_To_Int64_Def(row.CobID, 0)));
    // The identifier word also carries the format and, for transmit frames, the remote request as
    // extra bits, so they are added with OR after the number is set.
    if (Upper_Ascii(row.Type) == "CAN 2.0B 29BITS")
        f.Id |= Frame_Id_29_Bits;
    f.Length = std::uint8_t(kolvex::Str_To_Int_Def(row.Dimensin, 0));
    if (dir == TDirection::Receive) {
        f.Flags = Frame_Flag_Receive;
        // The row's Cancel choice counts only while a time-out is set; without one the flag stays
        // off even for "Y".
        if (sw.Timeout_Enabled && Upper_Ascii(row.Cancel) == "Y")
            f.Flags |= Frame_Flag_Cancel_On_Timeout;
    } else {
        if (Upper_Ascii(row.RTR) == "Y")
            f.Id |= Frame_Id_RTR;
        f.Flags = 0;
    }
    return f;
}

// Position choice 0 (none) -> No_Byte, 1..15 -> 0..14.
std::uint8_t Byte_Choice(int c) {
    return std::uint8_t(c == 0 ? No_Byte : c - 1);
}

// Holds a reference to the file names, so these must outlive it. Records are appended and never
// reset, so an object serves for one Run.
class TCompiler {
  public:
    explicit TCompiler(const TProject_Files& files) : files_(files) {}

    kolvex::Status Run(TBank_Images& images) {
        kolvex::Status s = General();
        // Receive frames must be loaded before transmit frames: they take the first records, and
        // rx_count_ is the offset Make_Register adds for transmit registers.
        if (s)
            s = Frames(TDirection::Receive, files_.File_RCobDef, rx_count_);
        if (s)
            s = Frames(TDirection::Transmit, files_.File_TCobDef, tx_count_);
        // Without frames in a direction its register file is not even opened, so an error in that
        // file does not stop the compilation.
        if (s && rx_count_ > 0)
            s = Registers(TDirection::Receive, files_.File_RInfoCob);
        if (s && tx_count_ > 0)
            s = Registers(TDirection::Transmit, files_.File_TInfoCob);
        if (!s)
            return s;
        Pack(images);
        return s;
    }

  private:
    const TProject_Files& files_;
    TParGen_Record general_ = Reset_General();
    TSwitches switches_;
    std::vector<TFrame_Record> frames_;
    std::vector<TRegister_Record> registers_;
    std::size_t rx_count_ = 0;
    std::size_t tx_count_ = 0;
    // How the editors show each frame, to name it in a message.
    std::vector<std::string> rx_labels_, tx_labels_;

    kolvex::Status General() {
        TParGen p;
        TRead_Result r = Read_ParGen(files_.File_ParGen, p);
        if (r.Failed())
            return kolvex::Status::Fail(Load_Error(r));
        if (r.Exists())
            Read_General(p, general_, switches_);
        return kolvex::Status::Ok();
    }

    kolvex::Status Frames(TDirection dir, const std::string& path, std::size_t& count) {
        std::vector<TCob_Row> rows;
        TRead_Result r = Read_Cob_File(path, rows);
        if (r.Failed())
            return kolvex::Status::Fail(Load_Error(r));
        // The limit covers both directions together, because they share one table. It is checked
        // before the rows are added.
        if (frames_.size() + rows.size() > Max_Frame_Records)
            return kolvex::Status::Fail(
                "Cannot compile the project: " + path + " brings the frames to " +
                std::to_string(frames_.size() + rows.size()) + ", more than the converter's " +
                std::to_string(Max_Frame_Records) + " frame records");
        for (const TCob_Row& row : rows)
            frames_.push_back(Make_Frame(dir, row, switches_));
        // Registers looks labels up by frame row, so they must stay in the order of the rows.
        auto& labels = dir == TDirection::Receive ? rx_labels_ : tx_labels_;
        for (const TCAN_Frame& f : Frames_From_Rows(rows))
            labels.push_back(Frame_Label(f));
        count = rows.size();
        return kolvex::Status::Ok();
    }

    kolvex::Status Registers(TDirection dir, const std::string& path) {
        std::vector<TInfo_Row> rows;
        TRead_Result r = Read_Info_File(path, rows);
        if (r.Failed())
            return kolvex::Status::Fail(Load_Error(r));
        const bool receive = dir == TDirection::Receive;
        const std::size_t count = receive ? rx_count_ : tx_count_;
        const auto& labels = receive ? rx_labels_ : tx_labels_;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const TInfo_Row& row = rows[i];
            // Named as the editor shows it: the register on its frame.
            std::string where = "register " + row.Index.value_or("without Index");
            // Captures where by reference, so a message includes whatever has been added to it by
            // the time of the failure.
            auto fail = [&](const std::string& why) {
                return kolvex::Status::Fail("Cannot compile the project: " + where + " (" + path +
                                            "): " + why);
            };
            if (!row.NrPdo) {
                where += " in row " + std::to_string(i + 1);
                return fail("no NrPdo attribute");
            }
            // NrPdo counts frames from 1: "3" gives k = 2. Text that is no integer gives -2 and
            // "0" gives -1, and both are skipped below. Widening before the subtraction keeps the
            // smallest 32-bit number from overflowing.
            std::int64_t k = std::int64_t(kolvex::Str_To_Int_Def(*row.NrPdo, -1)) - 1;
            // Rows that name no existing frame are left out without an error. This comes before
            // the checks of Index and PosComp, so such a row may lack both.
            if (k < 0 || std::size_t(k) >= count)
                continue;
            where += " on the " + std::string(receive ? "receive" : "transmit") + " frame " +
                     labels[std::size_t(k)];
            if (!row.Index)
                return fail("no Index attribute");
            if (!row.PosComp)
                return fail("no PosComp attribute");
            auto index = kolvex::Parse_Int(*row.Index);
            if (!index)
                return fail("Index \"" + *row.Index + "\" is not an integer");
            // Skipped rows do not count towards the limit, as it looks at the records made so far
            // in both directions.
            if (registers_.size() == Max_Register_Records)
                return kolvex::Status::Fail(
                    "Cannot compile the project: more than the converter's " +
                    std::to_string(Max_Register_Records) + " register records (" + where + " in " +
                    path + ")");
            registers_.push_back(Make_Register(dir, row, *index, std::size_t(k)));
        }
        return kolvex::Status::Ok();
    }

    TRegister_Record Make_Register(TDirection dir, const TInfo_Row& row, std::int32_t index,
                                   std::size_t k) const {
        TRegister_Record reg;
        reg.Index = std::uint16_t(index);
        // Record numbers run through both directions: with 3 receive frames, the first transmit
        // frame (k = 0) is record 3.
        reg.Record = std::uint16_t(dir == TDirection::Receive ? k : k + rx_count_);
        reg.Record_Copy = reg.Record;
        const TPos_Comp pos = PosComp_Of(row.PosComp);
        reg.Bytes = Byte_Positions(Byte_Choice(pos.High), Byte_Choice(pos.Low));
        if (dir == TDirection::Receive) {
            if (switches_.Cancel_After_Read)
                reg.Flags |= Reg_Flag_Cancel_After_Read;
            // Set whatever Cancel_After_Read says, and the setting works in reverse: the flag is
            // on unless input register data is to be kept. With no general parameter file, receive
            // registers therefore get it.
            if (!switches_.Keep_Input_Reg_Data)
                reg.Flags |= Reg_Flag_Cancel_Input_Reg;
        } else if (Sends_Frame_On_Write(switches_.Write_On_Request, row.Write_CAN_Frame)) {
            reg.Flags = Reg_Flag_Send_Frame;
        }
        return reg;
    }

    void Pack(TBank_Images& images) const {
        // Works on a copy, since the counts and the repeated fields are known only now and
        // general_ stays as it was read.
        TParGen_Record g = general_;
        g.CAN_Rate_Copy = g.CAN_Rate;
        g.Timeout_Ms_Copy = g.Timeout_Ms;
        g.Frame_Count = std::uint32_t(frames_.size());
        g.Register_Count = std::uint32_t(registers_.size());
        images.ParGen.assign(ParGen_Image_Size, 0);
        Put_ParGen_Record(images.ParGen, g);

        // The image gets its full size first, as the records are then put in place by index. With
        // no frames it stays empty.
        images.CAN.assign(frames_.size() * Record_Size, 0);
        for (std::size_t i = 0; i < frames_.size(); ++i)
            Put_Frame_Record(images.CAN, i, frames_[i]);

        images.REG.assign(registers_.size() * Record_Size, 0);
        for (std::size_t i = 0; i < registers_.size(); ++i)
            Put_Register_Record(images.REG, i, registers_[i]);
        images.Receive_Count = rx_count_;
        images.Transmit_Count = tx_count_;
    }
};

} // namespace

kolvex::Status Compile_Banks(const TProject_Files& files, TBank_Images& images) {
    // Clearing first and building into a separate object means that a failure leaves the caller
    // with empty images, not with those of an earlier compilation.
    images = TBank_Images{};
    TBank_Images built;
    kolvex::Status s = TCompiler(files).Run(built);
    if (s)
        images = std::move(built);
    return s;
}

std::string Bank_Dir(const std::string& dir_project) {
    return kolvex::Utf8_From_Path(kolvex::Path_From_Utf8(dir_project) / "bin");
}

kolvex::Status Write_Bank_Files(const std::string& dir_project, const TBank_Images& images) {
    // Images left empty by a failed compilation stop here, before a folder is created or a file
    // replaced. The other two images may be empty, as in a project without frames.
    if (images.ParGen.size() != ParGen_Image_Size)
        return kolvex::Status::Fail("No compiled banks to write");
    fs::path bin = kolvex::Path_From_Utf8(Bank_Dir(dir_project));
    std::error_code ec;
    fs::create_directories(bin, ec);
    if (ec)
        return kolvex::Status::Fail("Cannot create the folder " + kolvex::Utf8_From_Path(bin) +
                                    ": " + ec.message());
    // The three files are replaced together: a converter loaded with a new
    // frame table and an old register table would map registers onto the
    // wrong frames.
    auto view = [](const std::vector<std::uint8_t>& bytes) {
        // The view does not own the bytes; they stay in images, which must remain unchanged until
        // the files are written.
        return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    };
    return kolvex::Write_Files_Together({{bin / Bank_ParGen_Name, view(images.ParGen)},
                                         {bin / Bank_CAN_Name, view(images.CAN)},
                                         {bin / Bank_REG_Name, view(images.REG)}});
}
