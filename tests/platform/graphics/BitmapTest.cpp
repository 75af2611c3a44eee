/*
 * Loads, saves and resizes bitmaps and compares their pixels, held as 0xRRGGBB with row 0 at the
 * top. Source writes a text description that MakeBmp turns into a file, damaged on request, and
 * ExpectPattern compares the loaded picture with the same index table the description came from.
 * The run-length case builds its bytes by hand instead, and the save test checks the file's size
 * before reading it back.
 */
#include "platform/graphics/Bitmap.h"

#include <gtest/gtest.h>

#include "tests/support/TempDir.h"
#include "tests/support/Tools.h"

using testsupport::MakeBmp;
using testsupport::TempDir;

namespace {

// A 5 by 3 picture of four colours in the pattern every layout below stores.
const uint32_t kColours[4] = {0x000000, 0xFF0000, 0x00FF00, 0x1020F0};
const int kIndexes[3][5] = {{0, 1, 2, 3, 3}, {3, 3, 3, 1, 0}, {2, 2, 0, 0, 1}};

// Palette layouts get indexes and a colour table, the others RRGGBB values, so they all describe
// one picture. At one bit an index keeps its low bit, 2 becoming 0 and 3 becoming 1, which
// ExpectPattern repeats when oneBit is set.
std::string Source(int bits, const std::string &extra, bool indexes) {
    std::string s = "size 5 3\nbits " + std::to_string(bits) + "\n" + extra;
    if (indexes)
        s += "palette 000000 FF0000 00FF00 1020F0\n";
    s += "pixels\n";
    for (auto &row : kIndexes) {
        for (int v : row) {
            char buf[16];
            if (indexes)
                std::snprintf(buf, sizeof buf, "%d ", bits == 1 ? (v & 1) : v);
            else
                std::snprintf(buf, sizeof buf, "%06X ", kColours[v]);
            s += buf;
        }
        s += "\n";
    }
    return s;
}

void ExpectPattern(const TBitmap &b, bool oneBit = false) {
    ASSERT_EQ(5, b.Width());
    ASSERT_EQ(3, b.Height());
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            int index = oneBit ? (kIndexes[y][x] & 1) : kIndexes[y][x];
            EXPECT_EQ(kColours[index], b.ScanLine(y)[x]) << x << "," << y;
        }
}

} // namespace

TEST(Bitmap, ReadsEveryLayout) {
    struct Case {
        const char *name;
        int bits;
        std::string extra;
        bool indexes;
    };
    const Case cases[] = {
        {"4 bits", 4, "", true},
        {"8 bits", 8, "", true},
        {"8 bits top-down", 8, "rows topdown\n", true},
        {"RLE8", 8, "compression rle8\n", true},
        {"RLE4", 4, "compression rle4\n", true},
        {"24 bits", 24, "", false},
        {"24 bits top-down", 24, "rows topdown\n", false},
        {"32 bits", 32, "", false},
        {"32 bits with masks", 32, "compression bitfields\n", false},
        {"32 bits, V5 header", 32, "header 124\n", false},
        {"8 bits, core header", 8, "header 12\n", true},
    };
    TempDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string file = MakeBmp(dir.file("P.BMP"), Source(c.bits, c.extra, c.indexes));
        TBitmap b;
        ASSERT_TRUE(b.LoadFromFile(file)) << b.LastError();
        ExpectPattern(b);
    }
    // One bit: the palette's first two colours.
    std::string file = MakeBmp(dir.file("P.BMP"), Source(1, "", true));
    TBitmap b;
    ASSERT_TRUE(b.LoadFromFile(file)) << b.LastError();
    ExpectPattern(b, true);
}

TEST(Bitmap, RleRunsLongerThanTheRowAndEarlyEndsStayInside) {
    // A run of 8 pixels in a 5-pixel row, then the end of the picture after the first row:
    // the rest takes palette colour 0 and nothing is written outside.
    std::string bytes = "BM";
    // Appends the low byte first, as BMP fields are stored, whatever the byte order of the
    // machine.
    auto put32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    auto put16 = [&](uint32_t v) {
        bytes.push_back(static_cast<char>(v & 0xFF));
        bytes.push_back(static_cast<char>(v >> 8));
    };
    put32(0);
    put32(0);
    // The pixels start after the 14-byte file header, the 40-byte info header and two 4-byte
    // palette entries, at offset 62.
    put32(14 + 40 + 8);
    put32(40);
    put32(5);
    put32(3);
    put16(1);
    put16(8);
    // Compression 1 is RLE8.
    put32(1);
    put32(0);
    put32(0);
    put32(0);
    put32(2);
    put32(0);
    put32(0x00112233);
    put32(0x00AABBCC);
    // The explicit length is needed because the data holds a zero byte, at which a plain literal
    // would end. 08 01 is a run of eight pixels of index 1, and 00 01 ends the picture.
    bytes += std::string("\x08\x01\x00\x01", 4);
    TBitmap b;
    ASSERT_TRUE(b.LoadFromMemory(bytes.data(), bytes.size())) << b.LastError();
    // Rows are stored bottom up, so the run lands in row 2, and row 0, which the data never
    // reaches, shows palette entry 0.
    for (int x = 0; x < 5; ++x) {
        EXPECT_EQ(0xAABBCCu, b.ScanLine(2)[x]);
        EXPECT_EQ(0x112233u, b.ScanLine(0)[x]);
    }
}

TEST(Bitmap, DamagedFilesFailClearlyAndKeepThePicture) {
    TempDir dir;
    struct Case {
        const char *name;
        std::string source;
        std::vector<std::string> damages;
    };
    std::string good24 = Source(24, "", false);
    // Each byte damage gives an offset and a decimal value: 13 is the top byte of the pixel
    // offset, 15 the second byte of the header size (200 there adds 51200), 21 the top byte of the
    // width. The last case puts FD FF FF FF into the height, which is -3 and marks the rows as
    // top-down.
    const Case cases[] = {
        {"cut inside the pixels", good24, {"truncate:60"}},
        {"cut inside the header", good24, {"truncate:20"}},
        {"no signature", good24, {"byte:0:88"}},
        {"header size beyond the file", good24, {"byte:15:200"}},
        {"unknown bit depth", good24, {"byte:28:7"}},
        {"unknown compression", good24, {"byte:30:9"}},
        {"a huge width", good24, {"byte:21:127"}},
        {"a zero width", good24, {"byte:18:0"}},
        {"pixel data beyond the file", good24, {"byte:13:8"}},
        {"top-down RLE", Source(8, "compression rle8\n", true), {"byte:25:255", "byte:24:255", "byte:23:255", "byte:22:253"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string file = MakeBmp(dir.file("D.BMP"), c.source, c.damages);
        // The target starts with a known size and pixel, so a load that changed it before failing
        // would show.
        TBitmap b(2, 2);
        b.ScanLine(0)[0] = 0x123456;
        EXPECT_FALSE(b.LoadFromFile(file));
        EXPECT_FALSE(b.LastError().empty());
        EXPECT_EQ(2, b.Width());
        EXPECT_EQ(0x123456u, b.ScanLine(0)[0]);
    }
    TBitmap b;
    EXPECT_FALSE(b.LoadFromFile(dir.file("MISSING.BMP")));
    EXPECT_NE(std::string::npos, b.LastError().find("MISSING.BMP"));
}

TEST(Bitmap, WritesTwentyFourBitsThatReadBack) {
    TempDir dir;
    TBitmap b(7, 3); // a width whose rows need padding
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 7; ++x)
            b.ScanLine(y)[x] = static_cast<uint32_t>((x * 36) << 16 | (y * 80) << 8 | (x + y));
    ASSERT_TRUE(b.SaveToFile(dir.file("OUT.BMP")));
    std::string bytes = testsupport::ReadFileBytes(dir.file("OUT.BMP"));
    // Seven pixels take 21 bytes, padded to 24 because rows are multiples of four bytes, after 54
    // bytes of headers.
    ASSERT_EQ(54u + 3 * 24, bytes.size());
    EXPECT_EQ(24, bytes[28]);
    TBitmap back;
    // Saved as OUT.BMP but opened as out.bmp: the lookup must ignore case even where the file
    // system does not.
    ASSERT_TRUE(back.LoadFromFile(dir.file("out.bmp")));
    ASSERT_EQ(7, back.Width());
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 7; ++x)
            EXPECT_EQ(b.ScanLine(y)[x], back.ScanLine(y)[x]);
}

TEST(Bitmap, ResizingKeepsWhatStaysInside) {
    TBitmap b(3, 2);
    b.ScanLine(1)[2] = 0xABCDEF;
    b.ScanLine(0)[0] = 0x111111;
    // Pixels keep their coordinates, not their place in the buffer, which shifts when the width
    // goes from 3 to 5; the new area is zero.
    b.SetSize(5, 4);
    EXPECT_EQ(0xABCDEFu, b.ScanLine(1)[2]);
    EXPECT_EQ(0u, b.ScanLine(3)[4]);
    b.SetHeight(1);
    EXPECT_EQ(0x111111u, b.ScanLine(0)[0]);
    EXPECT_EQ(clBlack, TBitmap(1, 1).Pixel(0, 0));
    // Column 5 is one past the last, and a read outside the picture gives -1 instead of a colour.
    EXPECT_EQ(-1, b.Pixel(5, 0));
}
