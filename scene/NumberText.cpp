/*
 * Turns floats into fixed-notation text with width and decimals held to a range, and measures how
 * many characters two such values need.
 */
#include "scene/NumberText.h"

#include <cstdio>
#include <vector>

namespace scene {

int DisplayDecimals(int decimals) { return decimals < 0 ? 0 : decimals > 20 ? 20 : decimals; }

std::string FormatNumber(float value, int width, int decimals) {
    const int w = width < 0 ? 0 : width > 64 ? 64 : width;
    const int d = DisplayDecimals(decimals);
    // The first call only measures: 1.5 with width 6 and 2 decimals gives n = 6, so the buffer
    // takes 7 with the closing null.
    const int n = std::snprintf(nullptr, 0, "%*.*f", w, d, double(value));
    if (n <= 0)
        return std::string();
    std::vector<char> text(size_t(n) + 1);
    std::snprintf(text.data(), text.size(), "%*.*f", w, d, double(value));
    return std::string(text.data(), size_t(n));
}

int FixedWidth(float a, float b, int decimals) {
    const size_t x = FormatNumber(a, 0, decimals).size();
    const size_t y = FormatNumber(b, 0, decimals).size();
    return static_cast<int>(x > y ? x : y);
}

} // namespace scene
