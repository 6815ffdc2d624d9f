#pragma once
// The converter's boot loader as the simulator plays it, independent of the
// transport: memory, protection word, information block, external memory, the
// application/boot-loader state and the faults it was told to show. A
// transport (the serial pseudo-terminal, the CAN adapter) turns host text into
// THost_Line, asks Handle() and sends the reply in its own framing.
#include "BootProtocol.h"
#include "Status.h"

#include <cstdint>
#include <string>
#include <vector>

namespace sim {

enum class TFault_Kind {
    No_Boot,          // the application ignores the boot-entry text
    Port_Gone,        // the port drops at the boot entry and never comes back
    No_Ack,           // block writes answered with a refusal instead of "O.K."
    Silent_Ack,       // block writes not answered at all
    Bad_Checksum,     // block reads answered with a wrong checksum
    Garbage,          // junk bytes before every answer and on a quiet line
    Readback_Differs, // reads of one block return one byte changed
    Bad_Protection,   // protection reads answered spoiled (wrong checksum / a spoiled report)
};

struct TFault {
    TFault_Kind kind;
    int nth = 1;   // counted faults: first affected write/read, from 1
    int count = 1; // how many in a row; 0: every one from nth on
    std::uint32_t address = bootlink::Firmware_Start; // Readback_Differs
};

// "no-boot", "port-gone", "no-ack=N[:K]", "silent-ack=N[:K]",
// "bad-checksum=N[:K]", "bad-protection=N[:K]", "garbage", "readback-differs[=ADDRESS]".
kolvex::Status Parse_Fault(const std::string& text, TFault& out);
extern const char* const Fault_Help;

struct TCore_Reply {
    enum Kind { None, Ack, Refusal, Data } kind = None;
    bootlink::Bytes data;          // Data
    bool corrupt_checksum = false; // Data: the transport sends a wrong XOR
    bool withheld = false;         // None: a fault keeps the answer back
};

class TConverter_Core {
  public:
    TConverter_Core(std::uint32_t protection_word, std::vector<TFault> faults);

    bool In_Boot_Loader() const { return in_boot_; }
    bool Has_Fault(TFault_Kind kind) const;

    // Application mode: the boot-entry text arrived. True when the converter
    // leaves for its boot loader.
    bool Boot_Entry();
    // Boot loader: one host line (text without its CR). A jump returns the
    // converter to its application.
    TCore_Reply Handle(const bootlink::THost_Line& line);
    TCore_Reply Handle_Text(std::string_view text);
    bool Jumped_Since_Last_Call(); // true once after each jump

    // Direct access for tests and dumps.
    const bootlink::Bytes& Program() const { return program_; }
    const bootlink::Bytes& External() const { return external_; }
    bootlink::TInfo_Block Info_Block() const;
    // The written part of a region: whole blocks as written; the firmware as
    // long as its information block says when that block is valid.
    bootlink::Bytes Firmware_Image() const;
    bootlink::Bytes Bank_Image(bootlink::TRegion_Kind kind) const;
    // Writes "firmware.bin", "bank_ParGen.bin", "bank_CAN.bin", "bank_REG.bin"
    // and "info_block.bin" into `dir`. Empty string on success, else the reason.
    std::string Dump(const std::string& dir) const;

  private:
    bool Counted_Fault(TFault_Kind kind, int number) const;
    TCore_Reply Read(const bootlink::THost_Line& line);
    TCore_Reply Write(const bootlink::THost_Line& line);
    bootlink::Bytes* Area(bootlink::TArea area);
    bootlink::Bytes Written_Part(std::uint32_t start, std::uint32_t limit) const;

    std::vector<TFault> faults_;
    bool in_boot_ = false;
    bool jumped_ = false;
    int writes_ = 0; // block writes received, for numbered faults
    int reads_ = 0;  // block reads outside the protection block
    int protection_reads_ = 0;
    bootlink::Bytes program_;
    bootlink::Bytes external_;
    std::vector<std::uint32_t> written_end_; // per region: end of the highest write
};

} // namespace sim
