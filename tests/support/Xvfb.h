#pragma once
// A private X server for tests of the SDL backend.
#include <cstdint>
#include <string>
#include <vector>

#include <sys/types.h>

namespace testsupport {

// The screen of an Xvfb server as its frame buffer file holds it (XWD format).
struct XwdImage {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels; // $00RRGGBB, rows from the top
    uint32_t Pixel(int x, int y) const {
        if (x < 0 || y < 0 || x >= width || y >= height)
            return 0xFF000000u;
        return pixels[static_cast<size_t>(y) * width + x];
    }
    bool SavePng(const std::string &path) const;
};

// Starts Xvfb with -displayfd on a display it picks, its frame buffer in a folder; waits a
// bounded time for it; stops it on destruction.
class Xvfb {
public:
    Xvfb(const std::string &folder, int width, int height);
    ~Xvfb();
    bool Available() const { return available_; }
    bool Started() const { return pid_ > 0 && !display_.empty(); }
    const std::string &Error() const { return error_; }
    // ":N"
    const std::string &Display() const { return display_; }
    // Reads the screen as it is now.
    bool Screen(XwdImage &out) const;
    // A fresh application on the SDL backend, showing on this server, with silent sound.
    void UseForApplication() const;

private:
    bool available_ = false;
    pid_t pid_ = -1;
    std::string display_, error_, framebuffer_;
};

} // namespace testsupport
