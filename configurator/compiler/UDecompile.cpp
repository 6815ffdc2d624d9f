#include "UDecompile.h"
#include "URegisterMap.h"

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

using kolvex::Status;

// A 32-bit field the compiler stored "as read" from integer text.
std::string Signed_Text(std::uint32_t v) {
    return std::to_string(std::int32_t(v));
}

// Position 0..14 back to the editors' list choice (0 "None", 1 "Byte 1" ...).
int Choice_Of(std::uint8_t position) {
    return position == No_Byte ? 0 : position + 1;
}

} // namespace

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
    g.BaudRateCAN = std::to_string(*CAN_Rate_Code(b.CAN_Rate));
    g.Baud_Ser = std::to_string(*Serial_Rate_Code(b.Serial_Rate));
    // Compilers before this one stored any parity number as read; no project
    // compiles to one outside the list now.
    if (b.Parity >= std::uint32_t(Par_Ser_List.Count))
        return Bank_Set_Inconsistent("parity " + std::to_string(b.Parity) +
                                     " is not one the configurator offers");
    g.Par_Ser = std::to_string(b.Parity);
    g.IDDev_Ser = Signed_Text(b.Device_Address);
    auto seconds = Timeout_Seconds(b.Timeout_Ms);
    if (!seconds)
        return Bank_Set_Inconsistent("CAN timeout " + std::to_string(b.Timeout_Ms) + " ms");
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
        row.CobID = Bank_Cob_Text(f);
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
