/*
 * Converts text between code page 1252 bytes and Unicode, and changes letter case on the bytes
 * themselves. One table of the 32 bytes from 0x80 to 0x9F serves both directions, and the other
 * bytes equal their Unicode numbers. Text for the display passes byte by byte through ToUnicode
 * and is written out as UTF-8. Typed UTF-8 is decoded by hand, looked up with FromUnicode and
 * filtered, so that what cannot be stored is counted instead of replaced.
 */
#include "platform/graphics/Cp1252.h"

namespace platform::cp1252 {

namespace {

// Indexed by byte minus 0x80. The unassigned bytes hold their own number, so a lookup succeeds for
// them in both directions and FromTyped has to refuse them itself.
const uint16_t kHigh[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                            0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                            0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                            0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

bool Unassigned(unsigned char b) { return b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D; }

// Three bytes are enough because no value from ToUnicode reaches 0x10000. 0x20AC becomes E2 82 AC.
void AppendUtf8(std::string &out, uint32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

} // namespace

uint32_t ToUnicode(unsigned char byte) { return byte >= 0x80 && byte < 0xA0 ? kHigh[byte - 0x80] : byte; }

int FromUnicode(uint32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF))
        return static_cast<int>(cp);
    // Characters 0x80 to 0x9F come here too: 0x81 is in the table and maps to itself, while 0x80
    // is not and gives -1.
    for (int k = 0; k < 32; ++k)
        if (kHigh[k] == cp)
            return 0x80 + k;
    return -1;
}

std::string ToUtf8(std::string_view text) {
    std::string out;
    for (char ch : text)
        AppendUtf8(out, ToUnicode(static_cast<unsigned char>(ch)));
    return out;
}

std::string FromTyped(std::string_view text, int *refused) {
    std::string out;
    int bad = 0;
    for (size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        uint32_t cp;
        size_t n;
        if (c < 0x80) {
            cp = c, n = 1;
        } else if ((c & 0xE0) == 0xC0) {
            cp = c & 0x1F, n = 2;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0F, n = 3;
        } else if ((c & 0xF8) == 0xF0) {
            cp = c & 0x07, n = 4;
        } else {
            // A stray continuation byte or an impossible lead byte costs one count and one byte.
            ++bad, ++i;
            continue;
        }
        bool broken = i + n > text.size();
        for (size_t k = 1; !broken && k < n; ++k) {
            unsigned char t = static_cast<unsigned char>(text[i + k]);
            if ((t & 0xC0) != 0x80)
                broken = true;
            else
                cp = (cp << 6) | (t & 0x3F);
        }
        if (broken) {
            // Skips the lead byte alone, so decoding resumes at the very next byte and a valid
            // character there is kept. A text ending in E2 82 therefore counts two refusals.
            ++bad, ++i;
            continue;
        }
        i += n;
        int b = FromUnicode(cp);
        // Overlong forms are refused too: they are not what was typed.
        bool overlong = (n == 2 && cp < 0x80) || (n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000);
        // The test for b < 0 comes first, so -1 is never cast to a byte. C1 81 decodes to 0x41 but
        // is refused as overlong, counted once for both bytes.
        if (b < 0 || overlong || Unassigned(static_cast<unsigned char>(b))) {
            ++bad;
            continue;
        }
        out.push_back(static_cast<char>(b));
    }
    if (refused)
        *refused = bad;
    return out;
}

char ToUpper(char ch) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c >= 'a' && c <= 'z')
        return static_cast<char>(c - 32);
    // 0xF7 is the division sign, which lies among the letters but has no case. The letters in the
    // switch don't have their partner 32 away.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7)
        return static_cast<char>(c - 32);
    switch (c) {
    case 0x9A: return static_cast<char>(0x8A);
    case 0x9C: return static_cast<char>(0x8C);
    case 0x9E: return static_cast<char>(0x8E);
    case 0xFF: return static_cast<char>(0x9F);
    default: return ch;
    }
}

char ToLower(char ch) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c >= 'A' && c <= 'Z')
        return static_cast<char>(c + 32);
    // 0xD7 is the multiplication sign, and the range stops before 0xDF, the sharp s, so both stay
    // as they are.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
        return static_cast<char>(c + 32);
    switch (c) {
    case 0x8A: return static_cast<char>(0x9A);
    case 0x8C: return static_cast<char>(0x9C);
    case 0x8E: return static_cast<char>(0x9E);
    case 0x9F: return static_cast<char>(0xFF);
    default: return ch;
    }
}

} // namespace platform::cp1252
