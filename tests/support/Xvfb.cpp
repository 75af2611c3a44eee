/*
 * Runs an Xvfb server for a test and reads its screen straight from the frame buffer file. The
 * constructor starts the server and waits for it to report a display number; the display name and
 * the frame buffer path are set only after that, so Screen and UseForApplication need Started() to
 * be true. UseForApplication changes the environment of the whole process and then replaces the
 * application, sound output and backend.
 */
#include "tests/support/Xvfb.h"

#include "platform/forms/Backend.h"
#include "platform/forms/Forms.h"
#include "platform/media/Sound.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Png.h"
#include "tests/support/TempDir.h"

extern char **environ;

namespace testsupport {

namespace {

// Looks through PATH in order. `/a::/b` gives `/a`, then an empty entry, which stands for the
// current folder, then `/b`. The loop runs while start <= size so that an empty entry after a
// final colon is tried too.
std::string FindProgram(const char *name) {
    const char *path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
        std::string full = (dir.empty() ? "." : dir) + "/" + name;
        if (::access(full.c_str(), X_OK) == 0)
            return full;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return {};
}

// The caller must know that at + 3 lies inside b. Each byte passes through uint8_t first, because
// a signed char of 0x80 or more would otherwise extend its sign over the higher bytes.
uint32_t Be32(const std::string &b, size_t at) {
    return (static_cast<uint32_t>(static_cast<uint8_t>(b[at])) << 24) |
           (static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(b[at + 2])) << 8) |
           static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3]));
}

} // namespace

bool XwdImage::SavePng(const std::string &path) const {
    TBitmap b(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            b.ScanLine(y)[x] = Pixel(x, y);
    return platform::SavePng(b, path);
}

Xvfb::Xvfb(const std::string &folder, int width, int height) {
    std::string program = FindProgram("Xvfb");
    available_ = !program.empty();
    if (!available_)
        return;
    int fds[2];
    // O_CLOEXEC keeps both ends out of the child. A descriptor made by dup does not inherit that
    // flag, so the copy made below is the one end that gets through.
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        error_ = "no pipe";
        return;
    }
    // The write end must survive into Xvfb.
    int writeEnd = ::dup(fds[1]);
    ::close(fds[1]);
    std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    std::vector<std::string> args{program, "-displayfd", std::to_string(writeEnd), "-screen", "0", screen,
                                  "-fbdir", folder, "-nolisten", "tcp", "-noreset", "-nocursor"};
    std::vector<char *> argv;
    for (auto &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, (folder + "/xvfb.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int rc = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(writeEnd);
    if (rc != 0) {
        // posix_spawn leaves the pid undefined on failure; -1 keeps the destructor from signalling
        // some other process.
        pid_ = -1;
        ::close(fds[0]);
        error_ = "Xvfb did not start";
        return;
    }
    std::string number;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{fds[0], POLLIN, 0};
        // The deadline can pass between the loop test and this line. The lower bound of 1 ms below
        // matters because poll takes a negative timeout as waiting forever.
        int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        deadline - std::chrono::steady_clock::now())
                                        .count());
        if (::poll(&p, 1, std::max(1, left)) <= 0)
            break;
        char c;
        ssize_t n = ::read(fds[0], &c, 1);
        // Zero is end of file: the parent has closed its own write end, so a server that exits
        // early ends the wait at once instead of after 15 seconds.
        if (n <= 0)
            break;
        if (c == '\n')
            break;
        number.push_back(c);
    }
    ::close(fds[0]);
    // The server may still be running here. pid_ stays set so that the destructor stops it, while
    // the empty display_ keeps Started() false.
    if (number.empty()) {
        error_ = "Xvfb gave no display number: " + ReadFileBytes(folder + "/xvfb.log");
        return;
    }
    display_ = ":" + number;
    framebuffer_ = folder + "/Xvfb_screen0";
}

Xvfb::~Xvfb() {
    if (pid_ <= 0)
        return;
    ::kill(pid_, SIGTERM);
    // Allows about 3 seconds for a normal exit. waitpid also reaps the child, so no zombie is
    // left.
    for (int i = 0; i < 300; ++i) {
        int status;
        if (::waitpid(pid_, &status, WNOHANG) == pid_)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid_, SIGKILL);
    int status;
    ::waitpid(pid_, &status, 0);
}

bool Xvfb::Screen(XwdImage &out) const {
    std::string b = ReadFileBytes(framebuffer_);
    // The fixed part of an XWD header is 100 bytes, which covers the last field read below, at
    // offsets 76 to 79.
    if (b.size() < 100)
        return false;
    uint32_t headerSize = Be32(b, 0);
    uint32_t width = Be32(b, 16), height = Be32(b, 20);
    uint32_t byteOrder = Be32(b, 28), bitsPerPixel = Be32(b, 44), bytesPerLine = Be32(b, 48);
    uint32_t ncolors = Be32(b, 76);
    // The pixels follow the header and a colour map of 12 bytes an entry: a 160 byte header with
    // 256 colours puts them at 160 + 3072 = 3232.
    size_t at = headerSize + static_cast<size_t>(ncolors) * 12;
    if (bitsPerPixel != 32 || at + static_cast<size_t>(bytesPerLine) * height > b.size())
        return false;
    out.width = static_cast<int>(width);
    out.height = static_cast<int>(height);
    out.pixels.resize(static_cast<size_t>(width) * height);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            size_t p = at + y * bytesPerLine + x * 4;
            uint32_t v;
            // Order 0 has the least significant byte first: bytes 33 22 11 00 give 0x112233. In
            // the other order the same pixel is stored as 00 11 22 33.
            if (byteOrder == 0)
                v = static_cast<uint8_t>(b[p]) | (static_cast<uint8_t>(b[p + 1]) << 8) |
                    (static_cast<uint8_t>(b[p + 2]) << 16);
            else
                v = static_cast<uint8_t>(b[p + 3]) | (static_cast<uint8_t>(b[p + 2]) << 8) |
                    (static_cast<uint8_t>(b[p + 1]) << 16);
            out.pixels[static_cast<size_t>(y) * width + x] = v & 0xFFFFFF;
        }
    return true;
}

void Xvfb::UseForApplication() const {
    ::setenv("SDL_VIDEODRIVER", "x11", 1);
    ::setenv("DISPLAY", display_.c_str(), 1);
    // The variables above have to be in place before SDL starts its video, as it picks the driver
    // and display from them.
    platform::ResetApplication();
    platform::SetSoundOutput(platform::MakeSilentSoundOutput());
    platform::SetBackend(platform::MakeSdlBackend());
}

} // namespace testsupport
