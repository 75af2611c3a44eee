// The code page of the program's texts: drawn as their characters, typed text made into bytes.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Cp1252.h"
#include "platform/graphics/Font.h"

namespace cp = platform::cp1252;

// Covers all 256 bytes. The five unassigned ones still convert to a character and back through
// FromUnicode, but FromTyped refuses that same character: 0x81 gives an empty string and one
// refusal.
TEST(Cp1252, EveryAssignedByteRoundTripsThroughItsCharacter) {
    for (int b = 0; b < 256; ++b) {
        uint32_t ch = cp::ToUnicode(static_cast<unsigned char>(b));
        EXPECT_EQ(b, cp::FromUnicode(ch)) << b;
        // Built with a length of one, so byte 0 is tested as a character and not as an empty
        // string.
        std::string utf8 = cp::ToUtf8(std::string(1, static_cast<char>(b)));
        bool unassigned = b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D;
        int refused = 0;
        EXPECT_EQ(unassigned ? std::string() : std::string(1, static_cast<char>(b)), cp::FromTyped(utf8, &refused)) << b;
        EXPECT_EQ(unassigned ? 1 : 0, refused) << b;
    }
    EXPECT_EQ(0x20AC, static_cast<int>(cp::ToUnicode(0x80)));
    EXPECT_EQ("\xE2\x82\xAC", cp::ToUtf8("\x80"));
}

TEST(Cp1252, TypedTextKeepsWhatTheCodePageHoldsAndRefusesTheRest) {
    // The byte literals are split where a letter or digit that is also a hex digit follows, since
    // \xDF and e written together would be read as one longer escape.
    struct Case {
        const char *typed, *bytes;
        int refused;
    } cases[] = {
        {"Zoé Müller", "Zo\xE9 M\xFCller", 0},
        {"Straße €5", "Stra\xDF" "e \x80" "5", 0},
        {"Łódź", "\xF3" "d", 2},              // Ł and ź have no byte
        {"a\xF0\x9F\x98\x80" "b", "ab", 1},    // an emoji
        {"a\xC3", "a", 1},                     // a cut sequence
        {"\xC1\x81x", "x", 1},                 // an overlong 'A'
        {"\xE9t\xE9", "t", 2},                 // code page bytes are not UTF-8
    };
    for (const Case &c : cases) {
        // Starts at -1, so a call that left the count unwritten would fail even where 0 is
        // expected.
        int refused = -1;
        EXPECT_EQ(c.bytes, cp::FromTyped(c.typed, &refused)) << c.typed;
        EXPECT_EQ(c.refused, refused) << c.typed;
    }
}

TEST(Cp1252, UpperCaseCoversTheAccentedLetters) {
    // A fixed distance of 0x20 would not do: 0x9A goes to 0x8A and 0xFF to 0x9F, while 0xF7, the
    // division sign, must not become 0xD7, the multiplication sign. 0xDF and 0xB5 have no capital
    // in this code page.
    const std::pair<unsigned char, unsigned char> pairs[] = {
        {'a', 'A'}, {'z', 'Z'}, {0xE9, 0xC9}, {0xFC, 0xDC}, {0xE7, 0xC7}, {0x9A, 0x8A},
        {0x9C, 0x8C}, {0xFF, 0x9F}, {0xDF, 0xDF}, {0xF7, 0xF7}, {0xB5, 0xB5}, {'1', '1'}, {'A', 'A'}};
    for (auto [lower, upper] : pairs)
        EXPECT_EQ(static_cast<char>(upper), cp::ToUpper(static_cast<char>(lower))) << int(lower);
    for (auto [lower, upper] : pairs) {
        // Pairs that stay the same say nothing about the way back: A maps to itself here, yet its
        // lower case is a.
        if (lower != upper) {
            EXPECT_EQ(static_cast<char>(lower), cp::ToLower(static_cast<char>(upper))) << int(upper);
        }
    }
}

TEST(Cp1252, AccentedBytesAreDrawnAsTheirLetters) {
    if (platform::FontFileFor("MS Sans Serif", false, false).empty())
        GTEST_SKIP() << "no font installed";
    TFont font;
    font.SetHeight(-24);
    // Renders on a white 40 by 40 bitmap and returns a copy of the pixels, as the bitmap ends with
    // the call.
    auto draw = [&](const char *text) {
        TBitmap b(40, 40);
        b.Canvas()->Brush.Color = clWhite;
        b.Canvas()->FillRect(Bounds(0, 0, 40, 40));
        platform::RenderText(b, Bounds(0, 0, 40, 40), 4, 4, font, text, clBlack);
        std::vector<uint32_t> px(b.Bits(), b.Bits() + 40 * 40);
        return px;
    };
    // Counts dark pixels by their lowest byte, enough for black on white; faint smoothed edges are
    // ignored.
    auto inked = [](const std::vector<uint32_t> &px) {
        return std::count_if(px.begin(), px.end(), [](uint32_t p) { return (p & 0xFF) < 0x80; });
    };
    auto e = draw("e"), eAcute = draw("\xE9"), euro = draw("\x80"), blank = draw(" ");
    EXPECT_GT(inked(eAcute), inked(e)); // the accent adds ink
    EXPECT_NE(e, eAcute);
    EXPECT_GT(inked(euro), inked(blank) + 10);
}
