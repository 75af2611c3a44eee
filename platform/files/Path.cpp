/*
 * Maps program paths, written with either separator and in any letter case, onto names that exist
 * on a case-sensitive file system, and derives the program's own path and its .INI name.
 * ResolvePath walks the path from left to right, and each component is looked up in the folder
 * resolved so far, so an early match steers the later ones. The program path is the executable's
 * link unless an override is set, and ProgramIniPath follows whichever is in force.
 */
#include "platform/files/Path.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace platform {

namespace {

// lstat does not follow links, so a dangling link with the exact name still counts and no other
// spelling is searched for.
bool Exists(const std::string &path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// Folds only A to Z, independent of the locale; bytes of UTF-8 letters outside ASCII must be
// identical.
bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z')
            x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

// The entry of a folder that matches a name without regard to case; when several do, the
// first in byte order, so that the choice does not depend on the directory's order.
bool FindNoCase(const std::string &folder, std::string_view name, std::string &found) {
    DIR *dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return false;
    bool any = false;
    while (struct dirent *entry = ::readdir(dir)) {
        std::string_view entryName(entry->d_name);
        if (entryName == "." || entryName == "..")
            continue;
        // found doubles as the best match so far and is read only once any is true. With "Data"
        // and "DATA" in the folder, "data" yields "DATA", because 'A' sorts before 'a'. Without a
        // match found stays untouched.
        if (EqualNoCase(entryName, name) && (!any || entryName < std::string_view(found))) {
            found.assign(entryName);
            any = true;
        }
    }
    ::closedir(dir);
    return any;
}

// A static inside a function exists from its first use, so the override also works when called
// during the start-up of other globals.
std::string &ProgramPathOverride() {
    static std::string path;
    return path;
}

} // namespace

std::string LowerAscii(std::string_view text) {
    std::string out(text);
    for (char &c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// With data/readme.txt on disk, "DATA\Readme.txt" first becomes "data/" and then
// "data/readme.txt". A leading backslash is only an empty component, so "\tmp" becomes the
// relative "tmp".
std::string ResolvePath(std::string_view programPath) {
    std::string result;
    if (programPath.empty())
        return result;
    const bool absolute = programPath.front() == '/';
    if (absolute)
        result = "/";
    bool searching = true; // false once a component does not exist: nothing below it can
    size_t i = 0;
    while (i < programPath.size()) {
        size_t end = i;
        while (end < programPath.size() && !IsPathSeparator(programPath[end]))
            ++end;
        std::string_view component = programPath.substr(i, end - i);
        i = end + 1;
        if (component.empty())
            continue;
        const std::string folder = result; // "" (current folder), "/" or ".../"
        std::string candidate = folder + std::string(component);
        // The exact name is tried first, so the folder is scanned only on a miss. "." and ".." are
        // passed through as they are.
        if (searching && component != "." && component != ".." && !Exists(candidate)) {
            std::string match;
            if (FindNoCase(folder, component, match))
                candidate = folder + match;
            else
                searching = false;
        }
        result = candidate;
        // i is at most the size only if a separator ended this component; after the final
        // component of "a\b" it is 4 against a size of 3, and no '/' is added.
        if (i <= programPath.size())
            result += '/';
    }
    // Drop the separator added after the last component unless the path ended with one.
    if (!result.empty() && result != "/" && result.back() == '/' &&
        !IsPathSeparator(programPath.back()))
        result.pop_back();
    if (result.empty())
        result = "."; // only separators, not starting with '/': the current folder
    return result;
}

std::string AbsolutePath(std::string_view programPath) {
    std::string path = ResolvePath(programPath);
    if (!path.empty() && path[0] == '/')
        return path;
    char cwd[4096];
    // If the current folder cannot be read, the result stays relative. "." and ".." are not folded
    // away in either case.
    if (!::getcwd(cwd, sizeof cwd))
        return path;
    return std::string(cwd) + "/" + path;
}

const std::string &ProgramPath() {
    static std::string self = [] {
        std::vector<char> buf(4096);
        ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
        // readlink does not add a terminating null, so the text is built from the returned length.
        // A failure leaves the path empty, and it is not read again.
        return n > 0 ? std::string(buf.data(), static_cast<size_t>(n)) : std::string();
    }();
    const std::string &over = ProgramPathOverride();
    return over.empty() ? self : over;
}

void SetProgramPath(std::string_view path) { ProgramPathOverride().assign(path); }

std::string IniPathFor(std::string_view programPath) {
    size_t nameStart = 0;
    for (size_t i = 0; i < programPath.size(); ++i)
        if (IsPathSeparator(programPath[i]))
            nameStart = i + 1;
    size_t dot = programPath.rfind('.');
    std::string base(programPath);
    // "C:\app.v2\TOOL" has its last dot at 6 but its name starts at 10, so ".INI" is appended; in
    // "C:\TOOL.EXE" the dot at 7 lies past 3 and the extension is cut.
    if (dot != std::string_view::npos && dot >= nameStart)
        base.resize(dot);
    return base + ".INI";
}

std::string ProgramIniPath() { return IniPathFor(ProgramPath()); }

} // namespace platform
