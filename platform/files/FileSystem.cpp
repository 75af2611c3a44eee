/*
 * Answers Windows-style file questions with POSIX calls. Paths go through ResolvePath first, so
 * letter case and backslashes are settled before the system sees them. Most queries share
 * StatPath, which also records the last error, and AttributesOf then derives attribute bits from
 * the stat result. FindEntries splits its argument into a folder and a name pattern, filters the
 * folder's entries through MatchesPattern and sorts what is left. Successful calls leave the last
 * error as it was, so it means something only after a failure.
 */
#include "platform/files/FileSystem.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/files/Errors.h"
#include "platform/files/Path.h"

namespace platform {

namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Fills st only when it returns true. It uses stat, not lstat, so a symbolic link reports its
// target and a dangling link counts as missing.
bool StatPath(std::string_view path, struct stat &st) {
    // Without this test an empty path would reach stat as "" and end as ERROR_FILE_NOT_FOUND
    // instead of ERROR_PATH_NOT_FOUND.
    if (path.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    if (::stat(ResolvePath(path).c_str(), &st) != 0) {
        SetLastErrorFromErrno(errno);
        return false;
    }
    return true;
}

// Only the first class that fits the caller counts, as in the kernel's own check: with mode 0464
// the owner gets false although the group may write.
bool Writable(const struct stat &st) {
    const uid_t uid = ::geteuid();
    if (uid == 0 || uid == st.st_uid)
        return (st.st_mode & S_IWUSR) != 0;
    if (::getegid() == st.st_gid)
        return (st.st_mode & S_IWGRP) != 0;
    return (st.st_mode & S_IWOTH) != 0;
}

uint32_t AttributesOf(const struct stat &st) {
    uint32_t attributes = 0;
    if (S_ISDIR(st.st_mode))
        attributes |= FILE_ATTRIBUTE_DIRECTORY;
    else if (!S_ISREG(st.st_mode))
        attributes |= FILE_ATTRIBUTE_DEVICE;
    if (!Writable(st))
        attributes |= FILE_ATTRIBUTE_READONLY;
    // NORMAL stands alone and is never combined with other bits: a writable regular file gives
    // 0x80, a read-only folder 0x10 | 0x01 = 0x11.
    return attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
}

bool Match(const char *name, const char *pattern) {
    for (; *pattern; ++pattern) {
        if (*pattern == '*') {
            // A run of stars means the same as one; collapsing it avoids a further level of
            // recursion for each star.
            while (pattern[1] == '*')
                ++pattern;
            // Tries the rest of the pattern at every position, including the terminating null, so
            // a trailing '*' also matches nothing. For "ab.txt" and "*.txt" the tries at 'a' and
            // 'b' fail and the one at '.' succeeds.
            for (const char *rest = name;; ++rest) {
                if (Match(rest, pattern + 1))
                    return true;
                if (!*rest)
                    return false;
            }
        }
        if (!*name)
            return false;
        if (*pattern != '?' && Lower(*pattern) != Lower(*name))
            return false;
        ++name;
    }
    return *name == '\0';
}

} // namespace

uint32_t GetFileAttributes(std::string_view path) {
    struct stat st;
    return StatPath(path, st) ? AttributesOf(st) : INVALID_FILE_ATTRIBUTES;
}

bool SetFileAttributes(std::string_view path, uint32_t attributes) {
    struct stat st;
    if (!StatPath(path, st))
        return false;
    // Keeps the permission bits and drops the file type. Setting read-only turns 0666 into 0444;
    // clearing it afterwards gives 0644, since only the owner's bit comes back.
    mode_t mode = st.st_mode & 07777;
    if (attributes & FILE_ATTRIBUTE_READONLY)
        mode &= static_cast<mode_t>(~(S_IWUSR | S_IWGRP | S_IWOTH));
    else
        mode |= S_IWUSR;
    if (::chmod(ResolvePath(path).c_str(), mode) != 0) {
        SetLastErrorFromErrno(errno);
        return false;
    }
    return true;
}

bool FileExists(std::string_view path) {
    struct stat st;
    return StatPath(path, st);
}

bool IsRegularFile(std::string_view path) {
    struct stat st;
    return StatPath(path, st) && S_ISREG(st.st_mode);
}

bool IsReadOnly(std::string_view path) {
    uint32_t attributes = GetFileAttributes(path);
    // INVALID_FILE_ATTRIBUTES has every bit set, the read-only one included, so a missing file
    // must be ruled out first.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
}

bool CreateFolder(std::string_view path) {
    if (path.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    if (::mkdir(ResolvePath(path).c_str(), 0777) != 0) {
        // EEXIST is handled here because ErrorFromErrno would turn it into ERROR_FILE_EXISTS (80),
        // while folder creation reports ERROR_ALREADY_EXISTS (183).
        SetLastError(errno == EEXIST ? ERROR_ALREADY_EXISTS : ErrorFromErrno(errno));
        return false;
    }
    return true;
}

bool DeleteFile(std::string_view path) {
    if (path.empty() || ::unlink(ResolvePath(path).c_str()) != 0) {
        SetLastErrorFromErrno(path.empty() ? ENOENT : errno);
        return false;
    }
    return true;
}

int64_t FileSize(std::string_view path) {
    struct stat st;
    return StatPath(path, st) ? static_cast<int64_t>(st.st_size) : -1;
}

bool MatchesPattern(std::string_view name, std::string_view pattern) {
    // Match alone would demand a dot, and names such as "README" would be left out.
    if (pattern == "*.*")
        return true;
    return Match(std::string(name).c_str(), std::string(pattern).c_str());
}

std::vector<FoundEntry> FindEntries(std::string_view pattern, uint32_t attributes) {
    std::vector<FoundEntry> found;
    size_t cut = std::string_view::npos;
    for (size_t i = 0; i < pattern.size(); ++i)
        if (IsPathSeparator(pattern[i]))
            cut = i;
    std::string folder, namePattern;
    if (cut == std::string_view::npos) {
        folder = ".";
        namePattern = std::string(pattern);
    } else {
        folder = ResolvePath(cut == 0 && pattern[0] == '/' ? std::string_view("/")
                                                            : pattern.substr(0, cut));
        namePattern = std::string(pattern.substr(cut + 1));
        if (folder.empty())
            folder = ".";
    }
    DIR *dir = ::opendir(folder.c_str());
    if (!dir) {
        // A missing folder is reported as ERROR_PATH_NOT_FOUND, which keeps it apart from a folder
        // without matches, ERROR_FILE_NOT_FOUND below.
        SetLastErrorFromErrno(errno == ENOENT ? ENOTDIR : errno);
        return found;
    }
    while (struct dirent *entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        if (name == "." || name == ".." || !MatchesPattern(name, namePattern))
            continue;
        struct stat st;
        // An entry that vanished since readdir, or a link without a target, is left out and does
        // not fail the search.
        if (::stat((folder + "/" + name).c_str(), &st) != 0)
            continue;
        FoundEntry e{name, AttributesOf(st), static_cast<int64_t>(st.st_size)};
        if ((e.attributes & FILE_ATTRIBUTE_DIRECTORY) && !(attributes & FILE_ATTRIBUTE_DIRECTORY))
            continue;
        found.push_back(std::move(e));
    }
    ::closedir(dir);
    std::sort(found.begin(), found.end(), [](const FoundEntry &a, const FoundEntry &b) {
        return std::lexicographical_compare(
            a.name.begin(), a.name.end(), b.name.begin(), b.name.end(),
            [](char x, char y) { return Lower(x) < Lower(y); });
    });
    if (found.empty())
        SetLastError(ERROR_FILE_NOT_FOUND);
    return found;
}

} // namespace platform
