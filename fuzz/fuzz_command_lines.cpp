// Command lines: the one the configurator hands an update program, split by
// the program's rule, then read by the USB and CAN updaters and by kolvex's
// argument handling. Split arguments joined again split to the same ones.
#include "BatchSink.h"
#include "CanArgs.h"
#include "CmdLine.h"
#include "Cmd_Args.h"
#include "Fuzz_Support.h"
#include "UpdateArgs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::TInput in(data, size);
    const std::vector<std::string> args = kolvex::Split_Command_Line(in.Rest());
    fuzz::Require(kolvex::Split_Command_Line(kolvex::Join_Command_Line(args)) == args,
                  "split arguments joined again split to the same ones");

    std::vector<std::string> rest = args;
    const bootlink::TRun_Mode mode = bootlink::Take_Mode_Flags(rest);
    (void)mode.Valid();
    const bootlink::TUsb_Arguments usb = bootlink::Parse_Usb_Arguments(rest);
    fuzz::Require(usb.any == !rest.empty(), "the USB updater has arguments when given some");
    const kolvex::can::TCan_Arguments can = kolvex::can::Parse_Can_Arguments(rest);
    fuzz::Require(can.any == !rest.empty(), "the CAN updater has arguments when given some");

    (void)Wants_Help(args);
    TArgs positionals;
    if (Positionals(args, 0, args.size(), positionals))
        fuzz::Require(positionals == args, "arguments without options are all positional");
    return 0;
}
