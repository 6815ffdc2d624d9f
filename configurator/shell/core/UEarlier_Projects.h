#pragma once
// Projects an earlier installation left behind: a configurator installed in a
// new place (below Program Files after the default folder, say) keeps its
// projects elsewhere and would not see them. At start it says where they are
// and offers to copy them over; it never moves or replaces anything unasked.
#include "UState.h"

#include <string>
#include <vector>

struct TEarlier_Projects {
    std::string Dir_Projects;           // the earlier PROJECTS folder
    std::vector<std::string> To_Bring;  // projects this workspace lacks
    std::vector<std::string> Same_Name; // projects this workspace has a folder for (left alone)
    bool Offer() const { return !To_Bring.empty(); }
};

// What to offer for `earlier_workspace` (the folder that held PROJECTS):
// nothing when it is empty, is this workspace, holds no project, or the user
// was asked about it before. Names compare without regard to case (as
// Windows' folders do); only plain project names count.
TEarlier_Projects Find_Earlier_Projects(const TKolvex_State& s,
                                        const std::string& earlier_workspace);

// Keeps, in the workspace, that the user was asked about `e` (whatever the
// answer), so the question comes once.
void Remember_Earlier_Asked(const TKolvex_State& s, const TEarlier_Projects& e);

// The file that keeps the folders asked about, one a line.
std::string Earlier_Asked_File(const TKolvex_State& s);

struct TBrought {
    std::vector<std::string> Copied;
    std::vector<std::string> Failed; // name and reason
};

// Copies each project of `e.To_Bring` into Dir_Projects, files and folders
// below it included; the originals stay. A folder that exists here by then
// is never replaced, and a copy that fails half-way is removed again.
TBrought Bring_Earlier_Projects(const TKolvex_State& s, const TEarlier_Projects& e);

// The installer's default folder, where an earlier installation kept its
// projects beside itself; empty where the build knows none (not Windows).
std::string Default_Install_Folder();
