/*
 * Draws small flags and menu pictures in memory and registers each under a name, so that no image
 * files are needed for them. The flags are painted with filled rectangles and single pixels, the
 * pictures are built from rows of letters with a palette. RegisterProgramBitmaps runs it all once
 * per process.
 */
#include "resources/ProgramBitmaps.h"

#include "platform/forms/Resources.h"
#include "platform/forms/Theme.h"
#include "platform/graphics/Bitmap.h"

namespace {

constexpr int kW = 16, kH = 11;

// The right and bottom edges are exclusive, so neighbouring areas can share a coordinate. Nothing
// is clipped: the rectangle must lie inside the bitmap.
void Fill(TBitmap &b, int x0, int y0, int x1, int y1, uint32_t rgb) {
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            b.ScanLine(y)[x] = rgb;
}

// A flag of three stripes, upright or lying.
void Tricolour(const char *name, bool upright, uint32_t a, uint32_t b, uint32_t c) {
    TBitmap flag(kW, kH);
    const uint32_t colours[] = {a, b, c};
    for (int i = 0; i < 3; ++i) {
        // Integer division puts the upright edges at 0, 5, 10 and 16 and the lying ones at 0, 3, 7
        // and 11. Each stripe starts where the one before ends, so no gap is left.
        if (upright)
            Fill(flag, i * kW / 3, 0, i == 2 ? kW : (i + 1) * kW / 3, kH, colours[i]);
        else
            Fill(flag, 0, i * kH / 3, kW, i == 2 ? kH : (i + 1) * kH / 3, colours[i]);
    }
    platform::RegisterBitmapResource(name, flag);
}

void Britain() {
    TBitmap flag(kW, kH);
    Fill(flag, 0, 0, kW, kH, 0x012169);
    for (int x = 0; x < kW; ++x) { // the diagonals
        // Dividing by the last column index makes the line end in the corner: x 0 gives row 0, x 7
        // row 4 and x 15 row 10. The second pixel mirrors it from the bottom.
        int y = x * (kH - 1) / (kW - 1);
        flag.ScanLine(y)[x] = 0xFFFFFF;
        flag.ScanLine(kH - 1 - y)[x] = 0xFFFFFF;
    }
    // Later fills cover earlier ones, so both white bars come before the red ones. White takes
    // rows 3 to 7 and columns 6 to 9, red rows 4 to 6 and columns 7 to 8, which leaves a white
    // edge one pixel wide.
    Fill(flag, 0, kH / 2 - 2, kW, kH / 2 + 3, 0xFFFFFF);
    Fill(flag, kW / 2 - 2, 0, kW / 2 + 2, kH, 0xFFFFFF);
    Fill(flag, 0, kH / 2 - 1, kW, kH / 2 + 2, 0xC8102E);
    Fill(flag, kW / 2 - 1, 0, kW / 2 + 1, kH, 0xC8102E);
    platform::RegisterBitmapResource("GB", flag);
    platform::RegisterBitmapResource("EN", flag); // English courses named by their language
}

// Each picture has 16 rows of 16 characters, matching the 16 passed in Picture. A letter used here
// needs an entry in the palette given at registration.
const char *const kReset[] = {
    "................", ".....XXXXXX.....", "...XX......XX...", "..X..........X..", ".X............X.",
    ".X..........XXXX", "X............XX.", "X.............X.", "X...............", "X...............",
    ".X............X.", ".X............X.", "..X..........X..", "...XX......XX...", ".....XXXXXX.....",
    "................"};
const char *const kTopics[] = {
    "................", "..XXXXXXXXXX....", "..XWWWWWWWWXX...", "..XWWWWWWWWXWX..", "..XWBBBBBWWXXXX.",
    "..XWWWWWWWWWWWX.", "..XWBBBBBBBBWWX.", "..XWWWWWWWWWWWX.", "..XWBBBBBBBBWWX.", "..XWWWWWWWWWWWX.",
    "..XWBBBBBBWWWWX.", "..XWWWWWWWWWWWX.", "..XWWWWWWWWWWWX.", "..XXXXXXXXXXXXX.", "................",
    "................"};
const char *const kAbout[] = {
    "................", ".....XXXXXX.....", "...XXBBBBBBXX...", "..XBBBBWWBBBBX..", ".XBBBBBWWBBBBBX.",
    ".XBBBBBBBBBBBBX.", "XBBBBBWWWBBBBBBX", "XBBBBBBWWBBBBBBX", "XBBBBBBWWBBBBBBX", "XBBBBBBWWBBBBBBX",
    ".XBBBBBWWBBBBBX.", ".XBBBBWWWWBBBBX.", "..XBBBBBBBBBBX..", "...XXBBBBBBXX...", ".....XXXXXX.....",
    "................"};

void Picture(const char *name, const char *const *rows, const char *palette) {
    TBitmap b;
    platform::theme::PictureFromArt(b, rows, 16, palette);
    platform::RegisterBitmapResource(name, b);
}

} // namespace

void RegisterProgramBitmaps() {
    static bool done = false;
    if (done)
        return;
    done = true;
    // Colours are 0xRRGGBB, listed from left to right for an upright flag and from top to bottom
    // for a lying one.
    Tricolour("FR", true, 0x0055A4, 0xFFFFFF, 0xEF4135);
    Tricolour("IT", true, 0x009246, 0xFFFFFF, 0xCE2B37);
    Tricolour("BE", true, 0x000000, 0xFDDA24, 0xEF3340);
    Tricolour("DE", false, 0x000000, 0xDD0000, 0xFFCE00);
    Tricolour("NL", false, 0xAE1C28, 0xFFFFFF, 0x21468B);
    Tricolour("ES", false, 0xAA151B, 0xF1BF00, 0xAA151B);
    Britain();
    Picture("RESET", kReset, "X 008000");
    Picture("TOPICS", kTopics, "X 000000 W FFFFFF B 000080");
    Picture("ABOUT", kAbout, "X 000080 B 0000C0 W FFFFFF");
}
