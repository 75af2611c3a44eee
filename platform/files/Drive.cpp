/*
 * Classifies the drive behind a path by the file system that holds it. DriveTypeOf makes the path
 * absolute, looks first at the folders set with SetCdromFolders, then reads /proc/self/mountinfo
 * for the deepest mount point containing the path, and maps that mount's file system type and
 * options to a drive constant. Inside does the containment test for both sources.
 */
#include "platform/files/Drive.h"

#include <fstream>
#include <sstream>

#include "platform/files/Path.h"

namespace platform {

namespace {

std::vector<std::string> &CdromFolders() {
    static std::vector<std::string> folders;
    return folders;
}

bool Inside(const std::string &path, const std::string &folder) {
    if (folder.empty())
        return false;
    std::string f = folder;
    while (f.size() > 1 && f.back() == '/')
        f.pop_back();
    if (f == "/")
        return true;
    // The character after the prefix must be a slash: "/mnt/cd" holds "/mnt/cd/a" but not
    // "/mnt/cdrom". Root is handled above because its slash is itself the prefix.
    return path.compare(0, f.size(), f) == 0 && (path.size() == f.size() || path[f.size()] == '/');
}

// Mount points in /proc/self/mountinfo escape blanks and the like as \ooo.
std::string Unescape(const std::string &text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // Three octal digits make one byte: \040 is 4 * 8 = 32, a blank. Anything else keeps its
        // backslash.
        if (text[i] == '\\' && i + 3 < text.size()) {
            int v = 0;
            bool ok = true;
            for (size_t k = 1; k <= 3; ++k) {
                char c = text[i + k];
                if (c < '0' || c > '7')
                    ok = false;
                else
                    v = v * 8 + (c - '0');
            }
            if (ok) {
                out += static_cast<char>(v);
                i += 3;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

} // namespace

void SetCdromFolders(std::vector<std::string> folders) { CdromFolders() = std::move(folders); }

unsigned DriveTypeOf(std::string_view given) {
    const std::string path = AbsolutePath(given);
    for (const std::string &f : CdromFolders())
        if (Inside(path, f))
            return DRIVE_CDROM;
    // The mount with the longest mount point that holds the path.
    std::ifstream info("/proc/self/mountinfo");
    std::string line, bestPoint, bestType, bestOptions;
    while (std::getline(info, line)) {
        // id parent major:minor root mount-point options [optional...] - type source super-options
        std::istringstream in(line);
        std::string id, parent, dev, root, point, options, word;
        if (!(in >> id >> parent >> dev >> root >> point >> options))
            continue;
        // The number of optional fields varies, so the type is found by the lone dash before it.
        while (in >> word && word != "-") {
        }
        std::string type;
        in >> type;
        point = Unescape(point);
        // The >= lets a later line win for the same mount point, since a newer mount there covers
        // the older one.
        if (Inside(path, point) && point.size() >= bestPoint.size()) {
            bestPoint = point;
            bestType = type;
            bestOptions = options;
        }
    }
    if (bestPoint.empty())
        return DRIVE_NO_ROOT_DIR;
    // Commas on both sides match ro as a whole option, not as part of another such as
    // "errors=remount-ro".
    bool readOnly = ("," + bestOptions + ",").find(",ro,") != std::string::npos;
    if ((bestType == "iso9660" || bestType == "udf") && readOnly)
        return DRIVE_CDROM;
    if (bestType == "nfs" || bestType == "nfs4" || bestType == "cifs" || bestType == "smb3")
        return DRIVE_REMOTE;
    if (bestType == "tmpfs" || bestType == "ramfs")
        return DRIVE_RAMDISK;
    return DRIVE_FIXED;
}

} // namespace platform
