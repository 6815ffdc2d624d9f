#include "UWorkspace.h"
#include "Utf8Path.h"

#include "USettings.h"

bool Folder_Exists(const std::string& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::is_directory(kolvex::Path_From_Utf8(path), ec);
}

void Prepare_Workspace(TKolvex_State& s, const std::string& dir_program) {
    s.Dir_Program = dir_program;
    s.Dir_Master = Path_Join(dir_program, "MASTER");
    s.Dir_Projects = Path_Join(dir_program, "PROJECTS");
    s.Dir_Language = Path_Join(dir_program, "LANGUAGE");
    for (const std::string* dir : {&s.Dir_Master, &s.Dir_Projects, &s.Dir_Language}) {
        std::error_code ec;
        std::filesystem::create_directory(kolvex::Path_From_Utf8(*dir), ec);
    }
    s.Project_Name.clear();
}

std::string Settings_File(const TKolvex_State& s) {
    return Path_Join(s.Dir_Program, Settings_File_Name);
}

void Restore_Project(TKolvex_State& s) {
    const std::string dir = Path_Join(s.Dir_Projects, s.Project_Name);
    if (!s.Project_Name.empty() && Folder_Exists(dir)) {
        s.Dir_Project = dir;
    } else {
        s.Dir_Project.clear();
        s.Project_Name.clear();
    }
}

bool Version_Check_Wanted(const TKolvex_State& s) {
    return s.Enable_Internet && s.Enable_Update;
}
