#pragma once
// Small pieces the tools share: reading inputs and writing outputs with clear refusals,
// checked numbers from the command line, scratch folders under TMPDIR.
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace toolio {

// "TOOL: MESSAGE" on standard error; returns `status` for the exit.
inline int Fail(std::string_view tool, const std::string &message, int status = 1) {
    std::cerr << tool << ": " << message << "\n";
    return status;
}

inline std::string Reason(int error) { return std::strerror(error); }

// The whole of a file, or of standard input for "-". A missing file, a folder or a file that
// cannot be read is refused with an `error` that names it.
inline bool ReadInput(const std::string &path, std::string &out, std::string &error) {
    out.clear();
    if (path == "-") {
        out.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
        if (std::cin.bad()) {
            error = "cannot read standard input";
            return false;
        }
        return true;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot read " + path + ": " + Reason(errno);
        return false;
    }
    struct stat st{};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        error = path + " is a folder, not a file";
        return false;
    }
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got == 0)
            break;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            error = "cannot read " + path + ": " + Reason(errno);
            ::close(fd);
            return false;
        }
        out.append(buffer, static_cast<size_t>(got));
    }
    ::close(fd);
    return true;
}

// The same without the reason; false when the file cannot be read.
inline bool ReadAll(const std::string &path, std::string &out) {
    std::string ignored;
    return ReadInput(path, out, ignored);
}

// The folder a file path lies in ("." for a bare name).
inline std::string FolderOf(const std::string &path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Whether a file can be written at `path`: its folder exists and `path` is no folder.
inline bool CheckOutput(const std::string &path, std::string &error) {
    if (path.empty()) {
        error = "no output file given";
        return false;
    }
    if (path == "-")
        return true;
    struct stat st{};
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        error = path + " is a folder, not a file";
        return false;
    }
    const std::string folder = FolderOf(path);
    if (::stat(folder.c_str(), &st) != 0) {
        error = "cannot write " + path + ": the folder " + folder + " does not exist";
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        error = "cannot write " + path + ": " + folder + " is not a folder";
        return false;
    }
    return true;
}

// Writes `bytes` to `path` ("-": standard output) whole or not at all: into a temporary file
// beside it, renamed over it once complete.
inline bool WriteOutput(const std::string &path, const std::string &bytes, std::string &error) {
    if (!CheckOutput(path, error))
        return false;
    if (path == "-") {
        std::cout.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        std::cout.flush();
        if (!std::cout) {
            error = "cannot write standard output";
            return false;
        }
        return true;
    }
    std::string temp = path + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        error = "cannot write " + path + ": " + Reason(errno);
        return false;
    }
    auto failed = [&](int why) {
        ::close(fd);
        ::unlink(temp.c_str());
        error = "cannot write " + path + ": " + Reason(why);
        return false;
    };
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0)
            return failed(errno);
        done += static_cast<size_t>(put);
    }
    // mkstemp makes the file private; an output gets the usual rights.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    if (::fchmod(fd, 0666 & ~mask) != 0)
        return failed(errno);
    if (::close(fd) != 0) {
        const int why = errno;
        ::unlink(temp.c_str());
        error = "cannot write " + path + ": " + Reason(why);
        return false;
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        const int why = errno;
        ::unlink(temp.c_str());
        error = "cannot write " + path + ": " + Reason(why);
        return false;
    }
    return true;
}

// A whole number, decimal or 0x hexadecimal, from `low` to `high`.
inline bool ParseNumber(std::string_view text, long long low, long long high, long long &out) {
    const std::string s(text);
    if (s.empty() || std::isspace(static_cast<unsigned char>(s[0])))
        return false;
    const size_t digits = s[0] == '-' || s[0] == '+' ? 1 : 0;
    const bool hex = s.size() > digits + 2 && s[digits] == '0' && (s[digits + 1] == 'x' || s[digits + 1] == 'X');
    errno = 0;
    char *end = nullptr;
    const long long v = std::strtoll(s.c_str(), &end, hex ? 16 : 10);
    if (errno != 0 || *end != '\0' || v < low || v > high)
        return false;
    out = v;
    return true;
}

template <typename T>
bool ParseNumber(std::string_view text, long long low, long long high, T &out) {
    long long v = 0;
    if (!ParseNumber(text, low, high, v))
        return false;
    out = static_cast<T>(v);
    return true;
}

// A finite real number from `low` to `high`.
inline bool ParseReal(std::string_view text, double low, double high, double &out) {
    const std::string s(text);
    if (s.empty() || std::isspace(static_cast<unsigned char>(s[0])))
        return false;
    errno = 0;
    char *end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    if (errno != 0 || *end != '\0' || !(v >= low && v <= high))
        return false;
    out = v;
    return true;
}

// The message for a refused number: "--ms takes 0 to 300000, not 'abc'".
inline std::string RangeError(std::string_view what, long long low, long long high, std::string_view text) {
    return std::string(what) + " takes " + std::to_string(low) + " to " + std::to_string(high) +
           ", not '" + std::string(text) + "'";
}

// A scratch folder under TMPDIR (or /tmp), removed with everything in it on destruction.
class TempFolder {
  public:
    explicit TempFolder(std::string_view prefix) {
        const char *root = std::getenv("TMPDIR");
        std::string pattern = std::string(root && *root ? root : "/tmp") + "/" + std::string(prefix) + "-XXXXXX";
        if (::mkdtemp(pattern.data()))
            path_ = pattern;
    }
    ~TempFolder() { Remove(); }
    TempFolder(const TempFolder &) = delete;
    TempFolder &operator=(const TempFolder &) = delete;

    bool Made() const { return !path_.empty(); }
    const std::string &Path() const { return path_; }
    // Removes the folder now.
    void Remove() {
        if (!path_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(path_, ignored);
            path_.clear();
        }
    }
    // Leaves the folder in place (to the process that made it, in a forked child).
    void Release() { path_.clear(); }

  private:
    std::string path_;
};

// Little-endian integers appended to a byte string.
inline void Put16(std::string &o, uint32_t v) {
    o.push_back(static_cast<char>(v & 0xFF));
    o.push_back(static_cast<char>((v >> 8) & 0xFF));
}
inline void Put32(std::string &o, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        o.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

} // namespace toolio
