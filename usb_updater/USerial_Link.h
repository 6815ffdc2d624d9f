#pragma once
// Tarm_SER: the serial link to the converter's boot loader, as a transport on
// the link engine (worker, command slot, block loop, transfer file): the boot
// protocol's text lines over the converter's USB port and their answers.
#include "LinkEngine.h"

#include <string>
#include <vector>

using bootlink::Make_Serial_Port;
using bootlink::TSerial_Link_Timing;
using bootlink::TSerial_Port;

class Tarm_SER : public bootlink::TLink_Engine {
  public:
    explicit Tarm_SER(std::string port_name, TSerial_Link_Timing timing = {},
                      Port_Factory factory = Make_Serial_Port);
    ~Tarm_SER() override;

    // ---- Port operations (window's thread; run by the worker) ----
    // Boot-entry line, close, the pauses (the first ones keep `pump` alive),
    // reopen. Port_Error when the line cannot be written.
    bootlink::TBring_Up_Result Enter_Boot(bootlink::TEvent_Pump& pump);
    // The serial layer's text of the last failed open.
    std::string Open_Error() const;

    // ---- Start operations: 1 started, -1 busy, -2 file ----
    bootlink::TStart_Result Read_Protection() override;
    // External memory: region "PG" or "Var"; a read length of 0 reads the whole region.
    bootlink::TStart_Result Write_External(const std::string& region, const std::string& file);
    bootlink::TStart_Result Read_External(const std::string& region, std::uint32_t length,
                                          const std::string& file);
    bootlink::TStart_Result Erase_External();
    bootlink::TStart_Result Start_Jump();
    void Jump_Application() override { Start_Jump(); }
    // Command 7 even while a transfer runs; the file stays open.
    void Reset_Link();

    bootlink::TBring_Up_Result Bring_Up(bootlink::TEvent_Pump& pump) override;

  private:
    // Worker thread.
    TWait Send_Block(bootlink::TArea area, std::uint32_t address,
                     bootlink::Byte_View data) override;
    TWait Fetch_Block(bootlink::TArea area, std::uint32_t address,
                      std::vector<std::uint8_t>& bytes) override;
    void Write_Finished() override;
    void Other_Pass(int command) override;
    TWait Await_Ack();
    // Decoded bytes go to `bytes` also when the checksum is wrong;
    // `answer_bytes` counts what arrived at all.
    TWait Await_Data(std::vector<std::uint8_t>& bytes, std::size_t& answer_bytes);
    std::string Write_Error() const;

    TSerial_Link_Timing timing_;
};
