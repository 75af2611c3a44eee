/*
 * Finds the program that opens a document in steps: file name to MIME type through the globs2
 * patterns, type to a list of desktop entry ids through the mimeapps, defaults and cache files, id
 * to an entry file, and that entry's Exec line to a DesktopCommand. RegisteredProgram chains them,
 * and an unusable id or list passes the search on to the next. The folders come from the XDG
 * variables, user before system, so the order in which the helpers build their lists is the order
 * of precedence. Nothing is cached: files and environment are read anew at each call.
 */
#include "platform/files/Desktop.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sys/stat.h>

#include "platform/files/Process.h"
#include "platform/files/Path.h"

namespace platform {

namespace {

// A variable set to an empty string counts as unset and gives the fallback.
std::string Env(const char *name, const std::string &fallback) {
    const char *v = std::getenv(name);
    return v && *v ? std::string(v) : fallback;
}

std::string Home() { return Env("HOME", "/root"); }

// Empty pieces are left out, so "a;;b;" gives a and b, and an empty text gives an empty list.
std::vector<std::string> SplitList(const std::string &text, char sep) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(sep, start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start)
            out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

bool IsFile(const std::string &path) {
    struct stat st{};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string ConfigHome() { return Env("XDG_CONFIG_HOME", Home() + "/.config"); }
std::string DataHome() { return Env("XDG_DATA_HOME", Home() + "/.local/share"); }
std::vector<std::string> ConfigDirs() { return SplitList(Env("XDG_CONFIG_DIRS", "/etc/xdg"), ':'); }
std::vector<std::string> DataDirs() { return SplitList(Env("XDG_DATA_DIRS", "/usr/local/share:/usr/share"), ':'); }

// The folders of desktop entries, most important first.
std::vector<std::string> ApplicationDirs() {
    std::vector<std::string> out{DataHome() + "/applications"};
    for (const std::string &d : DataDirs())
        out.push_back(d + "/applications");
    return out;
}

// The values of one key in one group of a desktop-style file ("[Group]" lines, "key=value").
bool ReadKey(const std::string &path, std::string_view group, std::string_view key, std::string &value) {
    // The first matching line ends the search; value is left untouched when the file, group or key
    // is missing.
    std::ifstream in(path);
    if (!in)
        return false;
    std::string line;
    bool inGroup = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty() && line[0] == '[') {
            inGroup = line == "[" + std::string(group) + "]";
            continue;
        }
        if (!inGroup || line.empty() || line[0] == '#')
            continue;
        size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        std::string k = line.substr(0, eq);
        while (!k.empty() && k.back() == ' ')
            k.pop_back();
        // The whole key must match, so a localised "Name[de]" is not taken for "Name".
        if (k == key) {
            size_t v = eq + 1;
            while (v < line.size() && line[v] == ' ')
                ++v;
            value = line.substr(v);
            return true;
        }
    }
    return false;
}

// The desktop entry file of an id ("org.example.View.desktop", or "kde-view.desktop" standing
// for "kde/view.desktop").
std::string FindEntry(const std::string &id) {
    // An id is a bare file name; one with a slash or ".." could lead out of the applications
    // folders and is refused.
    if (id.empty() || id.find('/') != std::string::npos || id.find("..") != std::string::npos)
        return {};
    for (const std::string &dir : ApplicationDirs()) {
        std::string p = dir + "/" + id;
        if (IsFile(p))
            return p;
        std::string nested = id;
        // Replaces one dash at a time, starting from the original id: "a-b-c.desktop" tries
        // "a/b-c.desktop", then "a-b/c.desktop", but not "a/b/c.desktop". Both forms are tried in
        // one folder before the next, less important one.
        for (size_t dash = nested.find('-'); dash != std::string::npos; dash = nested.find('-', dash + 1)) {
            std::string tryPath = nested;
            tryPath[dash] = '/';
            if (IsFile(dir + "/" + tryPath))
                return dir + "/" + tryPath;
        }
    }
    return {};
}

bool CommandOfEntry(const std::string &id, DesktopCommand &out) {
    std::string path = FindEntry(id);
    if (path.empty())
        return false;
    std::string hidden, exec;
    // Hidden=true marks an entry as deleted, so the id counts as absent even if a later folder has
    // an entry of the same name.
    if (ReadKey(path, "Desktop Entry", "Hidden", hidden) && hidden == "true")
        return false;
    if (!ReadKey(path, "Desktop Entry", "Exec", exec) || !ParseExecLine(exec, out))
        return false;
    out.entry = path;
    return true;
}

// The first usable entry of a ';'-separated list of ids.
bool FirstOf(const std::string &ids, DesktopCommand &out) {
    for (const std::string &id : SplitList(ids, ';'))
        if (CommandOfEntry(id, out))
            return true;
    return false;
}

// The desktop names that select "<desktop>-mimeapps.list" files, then the plain one.
std::vector<std::string> MimeappsNames() {
    // With XDG_CURRENT_DESKTOP "ubuntu:GNOME" the result is ubuntu-mimeapps.list,
    // gnome-mimeapps.list, mimeapps.list; if it is unset, just the last.
    std::vector<std::string> out;
    for (const std::string &d : SplitList(Env("XDG_CURRENT_DESKTOP", ""), ':'))
        out.push_back(LowerAscii(d) + "-mimeapps.list");
    out.push_back("mimeapps.list");
    return out;
}

} // namespace

// With args {"-a", "-b"} and docAt 1 the result is program, "-a", document, "-b". An index at or
// past the end, npos included, puts the document last, so it goes in exactly once.
std::vector<std::string> DesktopCommand::Argv(const std::string &document) const {
    std::vector<std::string> out{program};
    for (size_t i = 0; i < args.size(); ++i) {
        if (i == docAt)
            out.push_back(document);
        out.push_back(args[i]);
    }
    if (docAt >= args.size())
        out.push_back(document);
    return out;
}

bool ParseExecLine(std::string_view exec, DesktopCommand &out) {
    // Clears what a previous attempt left, so FirstOf can hand the same out to one entry after
    // another.
    out = DesktopCommand{};
    // The string-value escapes of desktop entries come first.
    std::string text;
    for (size_t i = 0; i < exec.size(); ++i) {
        if (exec[i] == '\\' && i + 1 < exec.size()) {
            char c = exec[++i];
            switch (c) {
            case 's': text += ' '; break;
            case 'n': text += '\n'; break;
            case 't': text += '\t'; break;
            case 'r': text += '\r'; break;
            case '\\': text += '\\'; break;
            // An unknown escape keeps its backslash, so \" and \$ reach the word pass intact. A
            // doubled backslash is already halved here: four in the file become two, and then one
            // inside quotes.
            default:
                text += '\\';
                text += c;
            }
        } else {
            text += exec[i];
        }
    }
    // Words: blanks separate; a double-quoted word keeps its blanks, with \" \` \$ \\ inside.
    std::vector<std::string> words;
    std::vector<bool> quoted;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
            ++i;
        if (i >= text.size())
            break;
        std::string word;
        bool q = false;
        // Quotes count at the start of a word; one further in is an ordinary character. The
        // closing quote ends the word even without a blank, so "a"b makes two words.
        if (text[i] == '"') {
            q = true;
            ++i;
            bool closed = false;
            while (i < text.size()) {
                char c = text[i++];
                if (c == '"') {
                    closed = true;
                    break;
                }
                if (c == '\\' && i < text.size() && std::string_view("\"`$\\").find(text[i]) != std::string_view::npos)
                    c = text[i++];
                word += c;
            }
            if (!closed)
                return false;
        } else {
            while (i < text.size() && text[i] != ' ' && text[i] != '\t')
                word += text[i++];
        }
        words.push_back(word);
        quoted.push_back(q);
    }
    if (words.empty() || words[0].empty())
        return false;
    out.program = FindInPath(words[0]);
    bool placed = false;
    out.docAt = std::string::npos;
    for (size_t w = 1; w < words.size(); ++w) {
        const std::string &word = words[w];
        if (!quoted[w] && word.size() == 2 && word[0] == '%') {
            char code = word[1];
            // The document's place is the number of arguments gathered so far: "view -a %f -b"
            // gives args {"-a", "-b"} and docAt 1. Later file codes are dropped.
            if ((code == 'f' || code == 'F' || code == 'u' || code == 'U') && !placed) {
                out.docAt = out.args.size();
                placed = true;
            }
            // The other field codes (icon, name, entry file, the old ones) give no argument.
            if (code == '%')
                out.args.push_back("%");
            continue;
        }
        // "%%" is a per cent sign; other field codes inside a word are dropped.
        std::string arg;
        for (size_t k = 0; k < word.size(); ++k) {
            // The character after the sign is skipped too: "50%%" becomes "50%" and "x%iy" becomes
            // "xy". A sign at the end of the word stays.
            if (word[k] == '%' && k + 1 < word.size()) {
                if (word[k + 1] == '%')
                    arg += '%';
                ++k;
                continue;
            }
            arg += word[k];
        }
        out.args.push_back(arg);
    }
    if (!placed)
        out.docAt = out.args.size();
    return true;
}

std::string MimeTypeOf(std::string_view fileName) {
    size_t slash = fileName.find_last_of("/\\");
    std::string name = LowerAscii(slash == std::string_view::npos ? fileName : fileName.substr(slash + 1));
    // The database's "weight:type:pattern" lines; the heaviest, then longest, match wins.
    std::string best;
    int bestWeight = -1;
    size_t bestLength = 0;
    bool anyDatabase = false;
    std::vector<std::string> dirs{DataHome()};
    for (const std::string &d : DataDirs())
        dirs.push_back(d);
    for (const std::string &dir : dirs) {
        std::ifstream in(dir + "/mime/globs2");
        if (!in)
            continue;
        anyDatabase = true;
        std::string line;
        while (std::getline(in, line)) {
            if (line.empty() || line[0] == '#')
                continue;
            size_t a = line.find(':'), b = a == std::string::npos ? a : line.find(':', a + 1);
            if (b == std::string::npos)
                continue;
            int weight = std::atoi(line.substr(0, a).c_str());
            std::string type = line.substr(a + 1, b - a - 1);
            std::string pattern = line.substr(b + 1);
            size_t flags = pattern.find(':');
            if (flags != std::string::npos)
                pattern.resize(flags);
            pattern = LowerAscii(pattern);
            bool match = false;
            // Two pattern forms are handled: a star followed by plain text, compared with the end
            // of the name, and plain text, compared with the whole name. Others never match.
            if (pattern.size() > 1 && pattern[0] == '*' &&
                pattern.find_first_of("*?[", 1) == std::string::npos)
                match = name.size() >= pattern.size() - 1 &&
                        name.compare(name.size() - (pattern.size() - 1), std::string::npos, pattern, 1) == 0;
            else if (pattern.find_first_of("*?[") == std::string::npos)
                match = name == pattern;
            // For "a.tar.gz", "*.tar.gz" (8 characters) beats "*.gz" (4) at equal weight. On a
            // full tie the earlier line stays, and the user's data folder is read first.
            if (match && (weight > bestWeight || (weight == bestWeight && pattern.size() > bestLength))) {
                best = type;
                bestWeight = weight;
                bestLength = pattern.size();
            }
        }
    }
    // Once a database was read its answer stands, even an empty one; the built-in table is for
    // systems with none.
    if (!best.empty() || anyDatabase)
        return best;
    static const std::pair<const char *, const char *> kBuiltIn[] = {
        {".pdf", "application/pdf"}, {".htm", "text/html"}, {".html", "text/html"}, {".txt", "text/plain"}};
    for (const auto &[ext, type] : kBuiltIn) {
        std::string e = ext;
        // The strict comparison wants something before the extension: ".txt" alone has no type.
        if (name.size() > e.size() && name.compare(name.size() - e.size(), e.size(), e) == 0)
            return type;
    }
    return {};
}

bool DefaultApplication(std::string_view mimeType, DesktopCommand &out) {
    if (mimeType.empty())
        return false;
    const std::string type(mimeType);
    // mimeapps.list: the user's configuration, the system's, then the applications folders.
    std::vector<std::string> listDirs{ConfigHome()};
    for (const std::string &d : ConfigDirs())
        listDirs.push_back(d);
    for (const std::string &d : ApplicationDirs())
        listDirs.push_back(d);
    // The folder is the outer loop, so a plain mimeapps.list in the user's folder goes before a
    // desktop-specific one in a system folder. A list whose ids are all unusable doesn't stop the
    // search.
    for (const std::string &dir : listDirs)
        for (const std::string &name : MimeappsNames()) {
            std::string ids;
            if (ReadKey(dir + "/" + name, "Default Applications", type, ids) && FirstOf(ids, out))
                return true;
        }
    // The older lists, then the cache of what every entry can open.
    for (const std::string &dir : ApplicationDirs()) {
        std::string ids;
        // Both files of one folder are tried before the next folder, so the user's cache goes
        // before the system's defaults.list.
        if (ReadKey(dir + "/defaults.list", "Default Applications", type, ids) && FirstOf(ids, out))
            return true;
        if (ReadKey(dir + "/mimeinfo.cache", "MIME Cache", type, ids) && FirstOf(ids, out))
            return true;
    }
    return false;
}

bool RegisteredProgram(std::string_view document, DesktopCommand &out) {
    return DefaultApplication(MimeTypeOf(document), out);
}

} // namespace platform
