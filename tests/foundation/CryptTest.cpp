/*
 * Checks the scrambling of byte strings under a numeric key, the text hash, and the check constant
 * that an environment setting can replace. ScrambleBytes writes into the caller's memory, while
 * TCrypt undoes it with the same key into a buffer it keeps between calls. The tests scramble with
 * the first and read back with the second, so a change to one side must be matched in the other.
 */
#include "foundation/CheckConstant.h"
#include "foundation/Crypt.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// The size is passed on explicitly and the result is as long as the input, so zero bytes inside
// the text survive.
std::string Scrambled(int32_t key, const std::string &plain)
{
    std::string out(plain.size(), '\0');
    ScrambleBytes(key, plain.data(), out.data(), static_cast<uint32_t>(plain.size()));
    return out;
}

// Key 12 turns "abc" into 62 60 60 in hexadecimal: c XOR 1, b XOR 2, a XOR 1. The key's digits
// start over at the third byte and the output runs backwards.
struct ScrambleCase {
    int32_t key;
    std::string plain;
    std::string stored; // expected scrambled bytes
};

// stored[n - 1 - i] = plain[i] XOR digit(i mod k); '-' counts as 0xFD on 8 bits.
const ScrambleCase kScrambleCases[] = {
    {12, "abc", "\x62\x60\x60"},
    {0, "abc", "cba"},
    {-5, "ab", "\x67\x9C"},
    {-2147483647 - 1, "\xFF\x80", std::string("\x82", 1) + "\x02"},
};

TEST(Crypt, ScrambleAndUnscrambleKnownBytes)
{
    for (const auto &c : kScrambleCases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(Scrambled(c.key, c.plain), c.stored);
        TCrypt crypt(c.key);
        EXPECT_EQ(std::string(crypt.Unscramble(c.stored.data(), static_cast<uint32_t>(c.stored.size()))), c.plain);
    }
}

TEST(Crypt, RoundTripEveryByteForManyKeys)
{
    std::string all;
    for (int b = 1; b < 256; ++b)
        all += static_cast<char>(b);
    // The lowest 32-bit value is written as a difference because 2147483648 does not fit an int,
    // and the list needs elements of one type.
    for (int32_t key : {0, 7, 30011, 123456789, -1, -98765, 2147483647, -2147483647 - 1}) {
        SCOPED_TRACE(key);
        std::string stored = Scrambled(key, all);
        TCrypt crypt(key);
        const char *plain = crypt.Unscramble(stored.data(), static_cast<uint32_t>(stored.size()));
        EXPECT_EQ(std::string(plain, all.size()), all);
        EXPECT_EQ(plain[all.size()], '\0');
    }
}

TEST(Crypt, EmptyInputAndBufferReuse)
{
    TCrypt crypt(42);
    // The length decides, not the pointer: with length 0 the "x" is not read into the result.
    EXPECT_STREQ(crypt.Unscramble("x", 0), "");
    EXPECT_STREQ(crypt.UnscrambleText(""), "");
    // A longer result grows the buffer; a shorter one reuses it and is ended at its own length.
    std::string longText = Scrambled(42, "a longer text");
    crypt.Unscramble(longText.data(), static_cast<uint32_t>(longText.size()));
    // The capacity counts the 13 characters of the text without the ending NUL, and it does not
    // shrink for the shorter text below.
    EXPECT_EQ(crypt.Capacity(), longText.size());
    std::string shortText = Scrambled(42, "ab");
    EXPECT_STREQ(crypt.Unscramble(shortText.data(), 2), "ab");
    EXPECT_EQ(crypt.Capacity(), longText.size());
    // The input may be the object's own buffer.
    std::string again = Scrambled(42, "ab");
    // Scrambling twice lets the first call leave a text that is still scrambled once in the
    // object's buffer. The second call then reads and writes that same buffer; as the bytes also
    // change places, a plain front-to-back copy would overwrite input not yet read.
    std::string twice(2, '\0');
    ScrambleBytes(42, again.data(), twice.data(), 2);
    crypt.Unscramble(twice.data(), 2);
    EXPECT_STREQ(crypt.Unscramble(crypt.Buffer(), 2), "ab");
}

TEST(Crypt, NulInsideBytesEndsTheTextButNotTheResult)
{
    std::string plain("ab\0cd", 5);
    std::string stored = Scrambled(9, plain);
    TCrypt crypt(9);
    const char *out = crypt.Unscramble(stored.data(), 5);
    EXPECT_EQ(std::string(out, 5), plain);
    EXPECT_EQ(out[5], '\0');
    EXPECT_STREQ(out, "ab");
}

TEST(HashText, KnownValuesAndBounds)
{
    // The hash so far is multiplied by 31 and the next byte added, so "AB" gives 65 * 31 + 66 =
    // 2081. Modulus 1 leaves only 0.
    struct Case {
        const char *text;
        uint32_t modulus;
        uint32_t hash;
    } cases[] = {
        {"", 1, 0},
        {"", 30011, 0},
        {"A", 1000, 65},
        {"AB", 65535, 65 * 31 + 66},
        {"\xE9", 1000, 233},            // 0xE9 counts as 233, not as a negative byte
        {"\xFF\xFF", 65535, (255 * 31 + 255) % 65535},
        {"Background", 1, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(HashText(c.text, c.modulus), c.hash);
    }
    std::string longText(5000, '\xFE');
    for (uint32_t m : {2u, 4001u, 30011u, 65535u})
        EXPECT_LT(HashText(longText.c_str(), m), m);
    TCrypt crypt(0);
    EXPECT_EQ(crypt.Hash("AB", 65535), HashText("AB", 65535));
}

TEST(CheckConstant, DefaultAndSetting)
{
    EXPECT_GT(kCheckConstantDefault, 0);
    EXPECT_LT(kCheckConstantDefault, 65536);
    // A value inherited from the environment would hide the default, so it is removed first.
    unsetenv(kCheckConstantSetting);
    EXPECT_EQ(CheckConstant(), kCheckConstantDefault);
    setenv(kCheckConstantSetting, "12345", 1);
    // The setting is looked up again at each call, so a change takes effect at once.
    EXPECT_EQ(CheckConstant(), 12345);
    // Only a whole text of digits from 1 to 65535 counts. A sign, a leading blank or a trailing
    // letter brings back the default rather than a partly read number.
    for (const char *bad : {"", "0", "65536", "-7", "12x", " 5", "abc"}) {
        SCOPED_TRACE(bad);
        setenv(kCheckConstantSetting, bad, 1);
        EXPECT_EQ(CheckConstant(), kCheckConstantDefault);
    }
    unsetenv(kCheckConstantSetting);
    EXPECT_EQ(ParseCheckConstant("65535"), 65535);
    EXPECT_EQ(ParseCheckConstant("1"), 1);
}

} // namespace
