/*
 * Passes the platform's mouse calls on to the current backend and draws the program's numbered
 * cursors in memory. The display counter is kept here, beside whatever the backend does with the
 * same request. A cursor name is first checked and turned into a number; the picture for that
 * number is drawn on its first request and kept, so later requests share it.
 */
#include "platform/forms/Cursors.h"

#include <cctype>
#include <map>
#include <memory>
#include <string>

#include "platform/files/Path.h"
#include "platform/forms/Backend.h"

namespace {
// Starts at 0, so a first hide returns -1 and a show after it returns 0.
int gDisplayCount = 0;
}

int ShowCursor(bool show) {
    gDisplayCount += show ? 1 : -1;
    platform::CurrentBackend().ShowCursorDisplay(show);
    return gDisplayCount;
}

bool ClipCursor(const TRect *area) {
    platform::CurrentBackend().ClipCursor(area);
    return true;
}

bool SetCursorPos(int x, int y) {
    platform::CurrentBackend().SetCursorPos({x, y});
    return true;
}

bool GetCursorPos(TPoint *point) {
    if (!point)
        return false;
    *point = platform::CurrentBackend().CursorPos();
    return true;
}

namespace platform {

namespace {

// Digits of 3 by 5 pixels, rows from the top, bit 2 the left column.
const unsigned char kDigits[10][5] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7},
};

// Draws one cursor: a white arrow with a black outline, the number in black below right.
std::unique_ptr<CursorImage> DrawCursor(int number) {
    auto image = std::make_unique<CursorImage>();
    constexpr int kSize = 32;
    image->image.SetSize(kSize, kSize);
    image->mask.SetSize(kSize, kSize);
    // Writes both planes together: a pixel whose mask stays white would not appear, whatever its
    // colour.
    auto set = [&](int x, int y, uint32_t pixel) {
        image->image.ScanLine(y)[x] = pixel;
        image->mask.ScanLine(y)[x] = 0x000000; // drawn
    };
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            image->image.ScanLine(y)[x] = 0x000000;
            image->mask.ScanLine(y)[x] = 0xFFFFFF; // not drawn
        }
    // The arrow: rows 0 to 15, row y spans columns 0 to y / 1.6, outlined.
    for (int y = 0; y < 16; ++y) {
        // Integer steps: row 4 ends at column 2 and is the first with a white pixel inside, row 15
        // ends at column 9.
        const int last = y * 10 / 16;
        for (int x = 0; x <= last; ++x) {
            const bool edge = x == 0 || x == last || y == 15;
            set(x, y, edge ? 0x000000 : 0xFFFFFF);
        }
    }
    // A number below 10 keeps its zero: 7 is drawn as 0 in columns 12 to 14 and 7 in columns 16 to
    // 18.
    const int tens = number / 10, units = number % 10;
    int left = 12;
    for (int digit : {tens, units}) {
        for (int row = 0; row < 5; ++row)
            for (int col = 0; col < 3; ++col)
                if (kDigits[digit][row] & (4 >> col))
                    set(left + col, 18 + row, 0x000000);
        left += 4;
    }
    image->hotX = 0;
    image->hotY = 0;
    return image;
}

} // namespace

const CursorImage *LoadCursorResource(std::string_view name) {
    if (name.size() != 6)
        return nullptr;
    const std::string lower = LowerAscii(name);
    if (lower.compare(0, 4, "curs") != 0 || !std::isdigit(static_cast<unsigned char>(lower[4])) ||
        !std::isdigit(static_cast<unsigned char>(lower[5])))
        return nullptr;
    const int number = (lower[4] - '0') * 10 + (lower[5] - '0');
    if (number < 1 || number > 50)
        return nullptr;
    // The map owns the images and nothing here erases them, so a returned pointer stays valid
    // until static objects are destroyed.
    static std::map<int, std::unique_ptr<CursorImage>> drawn;
    auto &entry = drawn[number];
    if (!entry)
        entry = DrawCursor(number);
    return entry.get();
}

} // namespace platform
