#pragma once
// The project commands of kolvex. Each takes the arguments after its name and
// returns the exit code: 0 done, 1 failed (reason on `err`), 2 wrong arguments.
#include <ostream>
#include <string>
#include <vector>

using TArgs = std::vector<std::string>;

int Cmd_Compile(const TArgs& args, std::ostream& out, std::ostream& err);
int Cmd_Check(const TArgs& args, std::ostream& out, std::ostream& err);
int Cmd_Export_Csv(const TArgs& args, std::ostream& out, std::ostream& err);
int Cmd_Import_Csv(const TArgs& args, std::ostream& out, std::ostream& err);
int Cmd_Dump(const TArgs& args, std::ostream& out, std::ostream& err);
int Cmd_Decompile(const TArgs& args, std::ostream& out, std::ostream& err);
int Cmd_Diff(const TArgs& args, std::ostream& out, std::ostream& err);
int Cmd_Report(const TArgs& args, std::ostream& out, std::ostream& err);
int Cmd_Explain(const TArgs& args, std::ostream& out, std::ostream& err);

// Exit codes.
inline constexpr int Exit_Ok = 0;
inline constexpr int Exit_Failed = 1;
inline constexpr int Exit_Usage = 2;
