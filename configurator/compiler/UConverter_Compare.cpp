/*
 * Decodes both a project compiled in memory and the bank files of a folder, then lists how they
 * differ in the built-in English words; `differences` is emptied first and stays empty if a step
 * fails.
 */
#include "UConverter_Compare.h"

#include "UDecompile.h"
#include "UProjectFiles.h"
#include "USavebincc.h"

kolvex::Status Compare_Project_With_Banks(const std::string& dir_project,
                                          const std::string& bin_dir,
                                          std::vector<std::string>& differences) {
    differences.clear();
    TBank_Images compiled, read;
    TBank_Content project, banks;
    kolvex::Status s = Compile_Banks(Project_Files(dir_project), compiled);
    if (s)
        s = Decode_Banks(compiled, project);
    if (s)
        s = Read_Bank_Files(bin_dir, read);
    if (s)
        s = Decode_Banks(read, banks);
    if (s)
        differences = Describe_Differences(project, banks);
    return s;
}
