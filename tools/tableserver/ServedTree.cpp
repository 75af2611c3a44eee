/*
 * Turns the names clients send into real paths below one root folder and refuses those that would
 * leave it. Init must succeed first, because it stores the resolved root that later checks compare
 * against. Map splits a name into components, joins them to the root, lets platform::ResolvePath
 * settle the path and passes the result to Inside, which judges it by where its symbolic links
 * lead.
 */
#include "tools/tableserver/ServedTree.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <vector>

#include "platform/files/Path.h"

namespace {


// The cast matters: isalpha is undefined for negative char values.
bool IsDrive(const std::string &component) {
    return component.size() == 2 && std::isalpha(static_cast<unsigned char>(component[0])) &&
           component[1] == ':';
}

// An empty result means the path could not be resolved, for instance because it does not exist.
std::string RealPath(const std::string &path) {
    char buffer[PATH_MAX];
    return ::realpath(path.c_str(), buffer) ? std::string(buffer) : std::string();
}

} // namespace

bool ServedTree::Init(const std::string &root, std::string &why) {
    struct stat st{};
    if (::stat(root.c_str(), &st) != 0) {
        why = "cannot serve " + root + ": " + std::strerror(errno);
        return false;
    }
    // Inside compares resolved paths as text, so the root has to be resolved too.
    root_ = RealPath(root);
    if (root_.empty() || ::stat(root_.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        why = "cannot serve " + root + ": not a folder";
        return false;
    }
    return true;
}

// For example "?:\C:\DATA\A.TXT" gives the components DATA and A.TXT, joined as root/DATA/A.TXT.
int ServedTree::Map(const std::string &name, std::string &path, std::string &why) const {
    // Only "?:\" and a path in the tree with '\' separators.
    if (name.compare(0, 3, "?:\\") != 0) {
        why = "not a \"?:\\\" name";
        return EACCES;
    }
    // The host treats '/' as a separator, so it would hide extra components from the checks below.
    if (name.find('/') != std::string::npos) {
        why = "'/' in the name";
        return EACCES;
    }
    size_t at = 3;
    std::vector<std::string> components;
    // After the last component "at" is size() + 1, which ends the loop.
    while (at <= name.size()) {
        size_t end = at;
        while (end < name.size() && name[end] != '\\')
            ++end;
        const std::string component = name.substr(at, end - at);
        at = end + 1;
        if (component.empty() || component == ".")
            continue;
        if (component == "..") {
            why = "\"..\" in the name";
            return EACCES;
        }
        if (components.empty() && IsDrive(component))
            continue; // "?:\C:\..." : the client's own drive
        for (char c : component)
            if (static_cast<unsigned char>(c) < 0x20) {
                why = "control character in the name";
                return EINVAL;
            }
        components.push_back(component);
    }
    if (components.empty()) {
        why = "empty name";
        return EINVAL;
    }
    std::string joined = root_;
    for (const std::string &c : components)
        joined += "/" + c;
    path = platform::ResolvePath(joined);
    if (!Inside(path)) {
        why = "outside the served folder";
        return EACCES;
    }
    return 0;
}

bool ServedTree::Inside(const std::string &path) const {
    // The longest prefix that exists, with its links resolved.
    std::string prefix = path;
    std::string real;
    // Cuts one component at a time until the rest resolves, so a file yet to be created is judged
    // by its nearest existing folder.
    for (;;) {
        real = RealPath(prefix);
        if (!real.empty())
            break;
        const size_t slash = prefix.rfind('/');
        if (slash == std::string::npos || slash == 0)
            return false;
        prefix.erase(slash);
    }
    if (prefix != path) {
        // The rest does not exist; it must not climb out by itself.
        const std::string rest = path.substr(prefix.size());
        if (rest.find("/../") != std::string::npos ||
            (rest.size() >= 3 && rest.compare(rest.size() - 3, 3, "/..") == 0))
            return false;
    }
    // The '/' test keeps a sibling out: with root /srv/data, /srv/database shares the prefix but
    // is not inside.
    return real == root_ || (real.size() > root_.size() &&
                             real.compare(0, root_.size(), root_) == 0 &&
                             real[root_.size()] == '/');
}
