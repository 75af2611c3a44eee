#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// A picture of an icon file: pixels $AARRGGBB (alpha 255 where the icon is drawn), rows from
// the top.
struct IconImage {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
};

// Reads the largest picture of an .ICO file (device-independent bitmap entries of 1 to 32
// bits with their AND masks); false with a reason for anything it cannot read (PNG entries
// included).
bool DecodeIcon(const uint8_t *data, size_t size, IconImage &out, std::string &error);
bool LoadIconFile(std::string_view path, IconImage &out, std::string &error);

} // namespace platform
