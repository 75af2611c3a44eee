/*
 * Resolves registry-style keys to one lower-case path with single backslashes, then answers from
 * the values file first and the desktop's default applications second. Full turns a caller's key
 * into such a path; KeyExists and Lookup search both sources with it. Nothing is cached: each of
 * those searches parses the values file again, so an edit to it shows at the next call. OpenKey
 * stores the full path in current_, and ValueExists and ReadString find nothing until a key has
 * been opened.
 */
#include "platform/registry/Registry.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "platform/files/Desktop.h"
#include "platform/files/Path.h"

namespace {

// "a\\b\" -> "a\b", letter case folded.
std::string Normal(std::string_view path) {
    std::string out;
    for (char c : path) {
        if (c == '\\' || c == '/') {
            // A separator at the start or after another one adds nothing, so "\Software//App\"
            // becomes "software\app" once the last separator is popped below.
            if (!out.empty() && out.back() != '\\')
                out += '\\';
            continue;
        }
        // tolower is undefined for negative values other than EOF, and a char above 0x7F may be
        // negative, hence the cast.
        out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (!out.empty() && out.back() == '\\')
        out.pop_back();
    return out;
}

// The names are in lower case to match what Normal makes of the section names in the values file.
const char *RootName(HKEY root) {
    switch (root) {
    case HKEY_CLASSES_ROOT: return "hkey_classes_root";
    case HKEY_CURRENT_USER: return "hkey_current_user";
    case HKEY_LOCAL_MACHINE: return "hkey_local_machine";
    case HKEY_USERS: return "hkey_users";
    default: return "";
    }
}

// The character after the prefix has to be a separator: "a\b\c" lies below "a\b", "a\bc" does not.
// The size test comes first and keeps key[path.size()] within the string.
bool Below(const std::string &key, const std::string &path) {
    return key == path || (key.size() > path.size() && key.compare(0, path.size(), path) == 0 && key[path.size()] == '\\');
}

// The values file: every key with its values.
struct FileKey {
    std::string path;
    std::vector<std::pair<std::string, std::string>> values;
};

// An unset or empty variable, or a file that cannot be opened, gives an empty list. A key that
// occurs twice gives two entries, in file order.
std::vector<FileKey> ReadValuesFile() {
    std::vector<FileKey> out;
    const char *name = std::getenv("SORBANE_REGISTRY");
    if (!name || !*name)
        return out;
    std::ifstream in(name);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == ';')
            continue;
        if (line[0] == '[') {
            // For "[A\B]" the bracket is at 4, so three characters from 1 are taken: "A\B". The
            // last ']' counts, so a key may contain one; without any, the rest of the line is the
            // key.
            size_t end = line.rfind(']');
            out.push_back({Normal(line.substr(1, end == std::string::npos ? std::string::npos : end - 1)), {}});
            continue;
        }
        // The first '=' splits the line, so a value may contain more of them. Lines before the
        // first section, or without '=', are dropped.
        size_t eq = line.find('=');
        if (out.empty() || eq == std::string::npos)
            continue;
        std::string n = line.substr(0, eq);
        if (n.size() >= 2 && n.front() == '"' && n.back() == '"')
            n = n.substr(1, n.size() - 2);
        // The default value is stored under the empty name, the one Lookup is given for it.
        if (n == "@")
            n.clear();
        out.back().values.emplace_back(platform::LowerAscii(n), line.substr(eq + 1));
    }
    return out;
}

// The desktop's keys: the programs for web pages and for mail, as commands.
std::string CommandText(const platform::DesktopCommand &c) {
    std::string out = "\"" + c.program + "\"";
    // Runs one step past the last argument, so a docAt equal to args.size() still puts "%1" at the
    // end: one argument "-n" with docAt 1 gives the quoted program, then -n %1.
    for (size_t i = 0; i <= c.args.size(); ++i) {
        if (i == c.docAt)
            out += " %1";
        if (i == c.args.size())
            break;
        const std::string &a = c.args[i];
        // A word with a blank or a quotation mark would not survive the reader's splitting.
        if (a.empty() || a.find_first_of(" \t\"") != std::string::npos)
            continue;
        out += " " + a;
    }
    return out;
}

struct DesktopKey {
    const char *path;    // below which the key exists
    const char *mime;    // the type whose default application answers
    bool isCommand;      // the default value is the command (else the type name "htmlfile")
};
// The paths are compared directly with results of Full, so they must be written as Normal would:
// lower case, single backslashes, none at the end.
constexpr DesktopKey kDesktopKeys[] = {
    {"hkey_classes_root\\.htm", "text/html", false},
    {"hkey_classes_root\\htmlfile\\shell\\open\\command", "text/html", true},
    {"hkey_classes_root\\mailto\\shell\\open\\command", "x-scheme-handler/mailto", true},
};

} // namespace

std::string TRegistry::Full(std::string_view key) const {
    std::string k = Normal(key);
    std::string base = std::string(RootName(RootKey));
    // The test needs the caller's key, because Normal drops a leading separator. With
    // "hkey_current_user\software" open, "App" gives "hkey_current_user\software\app" and "\App"
    // gives "hkey_current_user\app".
    if (!key.empty() && (key[0] == '\\' || key[0] == '/'))
        return k.empty() ? base : base + "\\" + k;
    std::string from = open_ ? current_ : base;
    return k.empty() ? from : from + "\\" + k;
}

// A key also exists when something below it does, so the parents of a listed key need no section
// of their own. The desktop is asked only when one of its own keys lies at or below the path.
bool TRegistry::KeyExists(std::string_view key) const {
    const std::string full = Full(key);
    if (full.empty())
        return false;
    for (const FileKey &k : ReadValuesFile())
        if (Below(k.path, full))
            return true;
    for (const DesktopKey &d : kDesktopKeys)
        if (Below(d.path, full)) {
            platform::DesktopCommand c;
            if (platform::DefaultApplication(d.mime, c))
                return true;
        }
    return false;
}

bool TRegistry::OpenKey(std::string_view key, bool) {
    if (!KeyExists(key))
        return false;
    // Full reads open_ and current_, so it has to run before open_ changes. When the key is
    // missing, the key opened earlier stays open.
    current_ = Full(key);
    open_ = true;
    return true;
}

void TRegistry::CloseKey() {
    open_ = false;
    current_.clear();
}

// Expects a key as Full returns it and matches it exactly, unlike KeyExists. The first match in
// the file wins, and value is left alone when the result is false.
bool TRegistry::Lookup(const std::string &key, std::string_view name, std::string &value) const {
    const std::string n = platform::LowerAscii(name);
    for (const FileKey &k : ReadValuesFile())
        if (k.path == key)
            for (const auto &[vn, v] : k.values)
                if (vn == n) {
                    value = v;
                    return true;
                }
    // The desktop supplies default values only, so a named value that the file lacks is missing.
    if (!n.empty())
        return false;
    for (const DesktopKey &d : kDesktopKeys)
        if (key == d.path) {
            platform::DesktopCommand c;
            if (!platform::DefaultApplication(d.mime, c))
                return false;
            value = d.isCommand ? CommandText(c) : "htmlfile";
            return true;
        }
    return false;
}

bool TRegistry::ValueExists(std::string_view name) const {
    std::string v;
    return open_ && Lookup(current_, name, v);
}

std::string TRegistry::ReadString(std::string_view name) const {
    std::string v;
    if (open_)
        Lookup(current_, name, v);
    return v;
}
