#include "UWorkspace.h"
#include "Utf8Path.h"

#include "UFolders.h"
#include "UProjects.h"
#include "USettings.h"

namespace {

namespace fs = std::filesystem;

void Make_Folder(const std::string& dir) {
    std::error_code ec;
    fs::create_directory(kolvex::Path_From_Utf8(dir), ec);
}

bool File_Exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(kolvex::Path_From_Utf8(path), ec);
}

// A workspace is usable when its PROJECTS folder exists or can be made and
// both it and the folder of the settings file take new files.
bool Workspace_Usable(const std::string& dir) {
    const std::string projects = Path_Join(dir, "PROJECTS");
    Make_Folder(projects);
    return Folder_Exists(projects) && Folder_Writable(dir) && Folder_Writable(projects);
}

bool Holds_Workspace(const std::string& dir) {
    return File_Exists(Path_Join(dir, Settings_File_Name)) ||
           Folder_Exists(Path_Join(dir, "PROJECTS"));
}

} // namespace

bool Prepare_Workspace(TKolvex_State& s, const std::string& dir_program,
                       const std::string& dir_user) {
    s.Dir_Program = dir_program;
    s.Dir_Master = Path_Join(dir_program, "MASTER");
    s.Dir_Language = Path_Join(dir_program, "LANGUAGE");
    Make_Folder(s.Dir_Master);
    bool moved = false;
    if (!dir_user.empty() && Holds_Workspace(dir_user)) {
        s.Dir_Workspace = dir_user;
    } else if (dir_user.empty() || Workspace_Usable(dir_program)) {
        s.Dir_Workspace = dir_program;
    } else {
        std::error_code ec;
        fs::create_directories(kolvex::Path_From_Utf8(dir_user), ec);
        s.Dir_Workspace = dir_user;
        moved = true;
    }
    s.Dir_Projects = Path_Join(s.Dir_Workspace, "PROJECTS");
    Make_Folder(s.Dir_Projects);
    Make_Folder(s.Dir_Language);
    s.Project_Name.clear();
    return moved;
}

std::string Settings_File(const TKolvex_State& s) {
    return Path_Join(s.Dir_Workspace, Settings_File_Name);
}

void Restore_Project(TKolvex_State& s) {
    // A name edited into the settings file must not lead out of PROJECTS: the
    // editors would write their files wherever it points.
    const std::string dir = Path_Join(s.Dir_Projects, s.Project_Name);
    if (Valid_Project_Name(s.Project_Name) && Folder_Exists(dir)) {
        s.Dir_Project = dir;
    } else {
        s.Dir_Project.clear();
        s.Project_Name.clear();
    }
}

bool Version_Check_Wanted(const TKolvex_State& s) {
    return s.Enable_Internet && s.Enable_Update;
}
