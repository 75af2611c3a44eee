// Icon files: the largest picture with its mask; what cannot be read is refused.
#include <gtest/gtest.h>

#include <string>

#include "platform/graphics/Icon.h"

namespace {

void Put16(std::string &o, uint32_t v) { o += char(v & 0xFF), o += char(v >> 8 & 0xFF); }
void Put32(std::string &o, uint32_t v) { Put16(o, v & 0xFFFF), Put16(o, v >> 16); }

// An icon of one 2 by 2 picture of `bits` bits (8: a palette of red and blue), the AND mask
// marking the top left pixel transparent.
std::string Picture(int bits) {
    std::string dib;
    const uint32_t colours = bits == 8 ? 2 : 0;
    Put32(dib, 40), Put32(dib, 2), Put32(dib, 4), Put16(dib, 1), Put16(dib, static_cast<uint32_t>(bits));
    Put32(dib, 0), Put32(dib, 0), Put32(dib, 0), Put32(dib, 0), Put32(dib, colours), Put32(dib, 0);
    if (bits == 8)
        Put32(dib, 0x00FF0000), Put32(dib, 0x000000FF);
    for (int row = 0; row < 2; ++row) { // bottom row first
        if (bits == 32) {
            Put32(dib, 0x00FF0000), Put32(dib, 0x0000FF00);
        } else {
            dib += char(row), dib += char(1), dib += '\0', dib += '\0';
        }
    }
    Put32(dib, 0);                 // bottom row: both drawn
    dib += char(0x80), dib += std::string(3, '\0'); // top row: the left pixel transparent
    return dib;
}

std::string Icon(const std::vector<std::pair<int, std::string>> &entries) {
    std::string o;
    Put16(o, 0), Put16(o, 1), Put16(o, static_cast<uint32_t>(entries.size()));
    uint32_t offset = 6 + 16 * static_cast<uint32_t>(entries.size());
    for (auto &[size, dib] : entries) {
        o += char(size), o += char(size), o += '\0', o += '\0';
        Put16(o, 1), Put16(o, 32), Put32(o, static_cast<uint32_t>(dib.size())), Put32(o, offset);
        offset += static_cast<uint32_t>(dib.size());
    }
    for (auto &[size, dib] : entries)
        o += dib;
    return o;
}

bool Decode(const std::string &bytes, platform::IconImage &out) {
    std::string error;
    return platform::DecodeIcon(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size(), out, error);
}

} // namespace

TEST(Icon, ReadsThePictureWithItsMask) {
    for (int bits : {8, 32}) {
        SCOPED_TRACE(bits);
        platform::IconImage icon;
        ASSERT_TRUE(Decode(Icon({{2, Picture(bits)}}), icon));
        ASSERT_EQ(icon.width, 2);
        ASSERT_EQ(icon.height, 2);
        EXPECT_EQ(icon.pixels[0] >> 24, 0u);          // top left: transparent
        EXPECT_EQ(icon.pixels[1] >> 24, 255u);
        EXPECT_EQ(icon.pixels[2] & 0xFFFFFF, 0xFF0000u); // bottom left: red
        EXPECT_EQ(icon.pixels[3] >> 24, 255u);
    }
}

TEST(Icon, RefusesWhatItCannotRead) {
    platform::IconImage icon;
    const std::string good = Icon({{2, Picture(32)}});
    EXPECT_FALSE(Decode("", icon));
    EXPECT_FALSE(Decode(good.substr(0, 30), icon));
    EXPECT_FALSE(Decode(Icon({{2, "\x89PNG\r\n\x1a\n" + std::string(40, '\0')}}), icon));
    std::string wrongType = good;
    wrongType[2] = 2; // a cursor file
    EXPECT_FALSE(Decode(wrongType, icon));
    std::string hugeWidth = good;
    hugeWidth[22 + 4] = '\xFF', hugeWidth[22 + 5] = '\xFF';
    EXPECT_FALSE(Decode(hugeWidth, icon));
    std::string error;
    EXPECT_FALSE(platform::LoadIconFile("/nonexistent/X.ICO", icon, error));
    EXPECT_FALSE(error.empty());
}
