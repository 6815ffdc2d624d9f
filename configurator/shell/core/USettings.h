#pragma once
// The user's settings file "Kolvex.xml" beside the configurator.
#include "AtomicFile.h"
#include "UState.h"

#include <string>

inline constexpr const char* Settings_File_Name = "Kolvex.xml";

// Reads the seven stored values into `s` from the document's first element
// (a declaration or comment before it is passed over), each on its own: a missing group or
// value element gives that value its default and leaves the others read. A
// missing file, or one that is not XML, gives every value its default. A flag
// is on only for the exact text "1"; texts are taken untrimmed. The result
// says why a file that exists could not be read (start-up goes on regardless).
kolvex::Status Read_Settings(const std::string& file, TKolvex_State& s);

// The settings document for `s`: no declaration, no whitespace between elements.
std::string Settings_Document(const TKolvex_State& s);

// Replaces `file` with Settings_Document(s), atomically.
kolvex::Status Write_Settings(const std::string& file, const TKolvex_State& s);
