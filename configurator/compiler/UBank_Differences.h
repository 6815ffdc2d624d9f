#pragma once
// A project against the bank files read back from a converter, before an update.
#include <string>
#include <vector>

#include "AtomicFile.h"

// Compiles the project in `dir_project` in memory (nothing is written) and
// lists what differs from the bank set in `bin_dir`, in the editors' terms;
// `differences` stays empty when both hold the same configuration. Fails,
// saying why, when the project does not compile or the bank set is unreadable
// or inconsistent.
// `texts` and `first_word` give the words as for Describe_Differences.
kolvex::Status Compare_Project_With_Banks(const std::string& dir_project,
                                          const std::string& bin_dir,
                                          std::vector<std::string>& differences,
                                          const std::vector<std::string>* texts = nullptr,
                                          int first_word = 0);
