/*
 * Finds projects in another workspace's PROJECTS folder and copies the chosen ones into the
 * current one. Find_Earlier_Projects sorts them into names to bring and names already here,
 * Bring_Earlier_Projects copies the first group, and Remember_Earlier_Asked appends the folder to
 * a text file that later searches read back. An empty Dir_Projects in the result means there is
 * nothing to ask about, so remembering it writes nothing.
 */
#include "UEarlier_Projects.h"

#include "UFolders.h"
#include "UProjects.h"
#include "Utf8Path.h"
#include "build_config.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// Compares what the paths lead to, so two spellings of one folder match. A failed lookup counts as
// different.
bool Same_Folder(const std::string& a, const std::string& b) {
    std::error_code ec;
    const bool same = fs::equivalent(kolvex::Path_From_Utf8(a), kolvex::Path_From_Utf8(b), ec);
    return !ec && same;
}

bool Has_Name(const std::vector<std::string>& names, const std::string& name) {
    return Search_Open_Conf(names, name) >= 0;
}

// Folder by folder and file by file: the MinGW library's recursive
// std::filesystem::copy fails on Windows where this works.
void Copy_Tree(const fs::path& from, const fs::path& to, std::error_code& ec) {
    // Needs `to` to exist already. A folder is visited before its contents, so each target's
    // parent is there in time. Any error, also from the iterator, ends the loop and stays in `ec`
    // for the caller.
    fs::recursive_directory_iterator it(from, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const fs::path target = to / fs::relative(it->path(), from, ec);
        if (ec)
            return;
        std::error_code type_ec;
        if (it->is_directory(type_ec))
            fs::create_directory(target, ec);
        else
            fs::copy_file(it->path(), target, ec);
        if (ec)
            return;
    }
}

std::vector<std::string> Asked_Folders(const TKolvex_State& s) {
    std::vector<std::string> folders;
    std::ifstream in(kolvex::Path_From_Utf8(Earlier_Asked_File(s)), std::ios::binary);
    for (std::string line; std::getline(in, line);) {
        // The file is read in binary mode, so a CRLF line would otherwise keep its '\r' and match
        // no path.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty())
            folders.push_back(line);
    }
    return folders;
}

} // namespace

std::string Earlier_Asked_File(const TKolvex_State& s) {
    return Path_Join(s.Dir_Workspace, "Earlier_Projects_Asked.txt");
}

TEarlier_Projects Find_Earlier_Projects(const TKolvex_State& s,
                                        const std::string& earlier_workspace) {
    TEarlier_Projects e;
    if (earlier_workspace.empty() || s.Dir_Projects.empty())
        return e;
    const std::string dir = Path_Join(earlier_workspace, "PROJECTS");
    if (!Folder_Exists(dir) || Same_Folder(dir, s.Dir_Projects))
        return e;
    for (const std::string& asked : Asked_Folders(s))
        if (asked == dir || Same_Folder(asked, dir))
            return e;
    e.Dir_Projects = dir;
    const std::vector<std::string> here = Load_Existing_Configuration(s.Dir_Projects);
    // With "Alpha" here and "ALPHA" and "Beta" there, "ALPHA" goes to Same_Name and "Beta" to
    // To_Bring.
    for (const std::string& name : Load_Existing_Configuration(dir)) {
        if (!Valid_Project_Name(name))
            continue;
        (Has_Name(here, name) ? e.Same_Name : e.To_Bring).push_back(name);
    }
    return e;
}

void Remember_Earlier_Asked(const TKolvex_State& s, const TEarlier_Projects& e) {
    if (e.Dir_Projects.empty())
        return;
    std::ofstream out(kolvex::Path_From_Utf8(Earlier_Asked_File(s)),
                      std::ios::binary | std::ios::app);
    out << e.Dir_Projects << '\n';
}

TBrought Bring_Earlier_Projects(const TKolvex_State& s, const TEarlier_Projects& e) {
    TBrought b;
    for (const std::string& name : e.To_Bring) {
        const fs::path from = kolvex::Path_From_Utf8(Path_Join(e.Dir_Projects, name));
        const fs::path to = kolvex::Path_From_Utf8(Path_Join(s.Dir_Projects, name));
        std::error_code ec;
        // Listed anew for each project, because folders may have appeared since the search, or in
        // an earlier round of this loop.
        if (Has_Name(Load_Existing_Configuration(s.Dir_Projects), name)) {
            b.Failed.push_back(name + ": a configuration of that name is already here");
            continue;
        }
        // An existing folder gives false without an error code, hence the fixed text. Leaving here
        // also keeps remove_all below to folders made by this call.
        if (!fs::create_directory(to, ec) || ec) {
            b.Failed.push_back(name + ": " + (ec ? ec.message() : "cannot be created"));
            continue;
        }
        Copy_Tree(from, to, ec);
        if (ec) {
            b.Failed.push_back(name + ": " + ec.message());
            std::error_code ignored;
            fs::remove_all(to, ignored);
            continue;
        }
        b.Copied.push_back(name);
    }
    return b;
}

std::string Default_Install_Folder() {
    return KOLVEX_DEFAULT_INSTALL_FOLDER;
}
