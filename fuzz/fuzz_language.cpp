// Language files (LANGUAGE/*.lng), in any of their encodings. The texts a
// file changes, written out as a language file, change them the same way.
#include "Fuzz_Support.h"
#include "ULanguage.h"

namespace {

// The one-blank text stands for "not translated": no file line carries it.
constexpr const char* Untranslated = " ";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::TInput in(data, size);
    Load_Default_Texts();
    TLanguage_Report report;
    Apply_Language_Text(in.Rest(), &report);
    const std::vector<std::string> table = Text_Table;

    // Only the changed texts are written, which keeps each run short.
    std::vector<std::string> changed = table;
    for (std::size_t i = 0; i < changed.size(); ++i)
        if (changed[i] == Builtin_Text(int(i)))
            changed[i] = Untranslated;
    std::vector<int> cannot;
    const std::string written = Language_File_Text(changed, &cannot);
    Load_Default_Texts();
    Apply_Language_Text(written);
    for (int index : cannot)
        Text_Table[std::size_t(index)] = table[std::size_t(index)];
    for (std::size_t i = 0; i < table.size(); ++i)
        if (table[i] == Untranslated)
            Text_Table[i] = Untranslated;
    fuzz::Require(Text_Table == table, "a written language file gives the same texts");
    return 0;
}
