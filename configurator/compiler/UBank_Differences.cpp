#include "UBank_Differences.h"

#include "UDecompile.h"
#include "UProjectFiles.h"
#include "USavebincc.h"

kolvex::Status Compare_Project_With_Banks(const std::string& dir_project,
                                          const std::string& bin_dir,
                                          std::vector<std::string>& differences,
                                          const std::vector<std::string>* texts, int first_word) {
    differences.clear();
    TBank_Images compiled;
    TBank_Content project, banks;
    kolvex::Status s = Compile_Banks(Project_Files(dir_project), compiled);
    if (s)
        s = Decode_Banks(compiled, project);
    if (s)
        s = Load_Banks(bin_dir, banks);
    if (s)
        differences = Describe_Differences(project, banks, texts, first_word);
    return s;
}
