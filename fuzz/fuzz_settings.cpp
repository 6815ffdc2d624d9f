// The configurator's settings file (Kolvex.xml), as anyone may edit it. Every
// file reads (a bad one gives the defaults); what is saved from it reads back
// to the same settings.
#include "Fuzz_Support.h"
#include "USettings.h"
#include "UState.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::TInput in(data, size);
    TKolvex_State first;
    Read_Settings(fuzz::Scratch_File("Kolvex.xml", in.Rest()), first);
    const std::string saved = Settings_Document(first);
    TKolvex_State again;
    fuzz::Require(bool(Read_Settings(fuzz::Scratch_File("Kolvex.xml", saved), again)),
                  "saved settings read back");
    fuzz::Require(Settings_Document(again) == saved, "saved settings read back the same");
    return 0;
}
