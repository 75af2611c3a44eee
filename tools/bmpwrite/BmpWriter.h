#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Turns a readable picture source into the bytes of a BMP file in a chosen layout.
namespace bmpwrite {

struct Picture {
    int width = 0, height = 0;
    int bits = 24;                 // 1, 4, 8, 16, 24 or 32
    bool topDown = false;
    std::string compression = "none"; // none, rle8, rle4, bitfields
    std::vector<uint32_t> palette;    // $RRGGBB
    std::vector<uint32_t> pixels;     // rows from the top: palette indexes (<= 8 bits) or $RRGGBB
    int header = 40;                  // 12 (core), 40, 108 or 124
};

bool ParseSource(const std::string &text, Picture &out, std::string &error);
bool Build(const Picture &picture, std::string &bytes, std::string &error);

} // namespace bmpwrite
