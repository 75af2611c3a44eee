/*
 * Checks how one message argument is turned into text by one printf-like conversion. ConversionOf
 * picks the conversion for an argument number out of a format, ArgKindOf tells which kind of value
 * it needs, and FormatArgument brings the argument to a fitting kind and writes at most 80
 * characters. Odd or missing conversions give some text instead of an error, because formats and
 * arguments need not agree.
 */
#include "foundation/MessageArgs.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(MessageArgs, ConversionsFormatLikePrintfWith32BitLongs)
{
    // Long values count as 32 bits even where the host's long is wider, so -1 with %lX gives eight
    // F digits. %hd keeps 16 bits: 70000 - 65536 = 4464. A zero character with %c gives an empty
    // text, since it ends the string.
    struct Case {
        const char *conversion;
        MsgArg arg;
        const char *text;
    } cases[] = {
        {"%s", "abc", "abc"},
        {"%5s", "ab", "   ab"},
        {"%-5s|", "ab", "ab   |"},
        {"%.10s", "0123456789ABC", "0123456789"},
        {"%d", 5, "5"},
        {"%-d", -5, "-5"},
        {"%02d", 7, "07"},
        {"%+4d", 3, "  +3"},
        {"%ld", -1, "-1"},
        {"%lX", -1, "FFFFFFFF"},
        {"%lX", 0x1100u, "1100"},
        {"%02X", 10, "0A"},
        {"%x", 255u, "ff"},
        {"%o", 8, "10"},
        {"%u", -1, "4294967295"},
        {"%lu", 4000000000u, "4000000000"},
        {"%hd", 70000, "4464"},
        {"%lld", -5000000000LL, "-5000000000"},
        {"%D", -7, "-7"},
        {"%U", 7u, "7"},
        {"%c", 'A', "A"},
        {"%c", 0, ""},
        {"%.2f", 1.5, "1.50"},
        {"%.2lf", 1.5, "1.50"},
        {"%02.1lf", 3.14159, "3.1"},
        {"%e", 1.0, "1.000000e+00"},
        {"%g", 0.5, "0.5"},
        {"%d,", 4, "4,"},                  // what follows the conversion is copied
        {"%s", 42, "42"},                  // a number where a text is expected: its digits
        {"%d", "12abc", "12"},             // a text where a number is expected: its leading digits
        {"%.1f", 2, "2.0"},
        {"%n", 3, ""},                     // never writes through an argument
        {"%k", 1, "%k"},                   // not a conversion: as written
        {"%", 1, "%"},
        {"%*d", 9, "9"},                   // '*' takes no argument here
        {"%p", 0x1234u, "00001234"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.conversion);
        EXPECT_EQ(FormatArgument(c.conversion, c.arg), c.text);
    }
}

TEST(MessageArgs, EightyCharacterLimit)
{
    std::string hundred(100, 'x');
    // The y lies past the limit, so it must not appear in any result below.
    hundred[85] = 'y';
    // A long text argument is inserted unformatted, whatever its width or precision.
    EXPECT_EQ(FormatArgument("%s", hundred), hundred.substr(0, 80));
    EXPECT_EQ(FormatArgument("%.5s", hundred), hundred.substr(0, 80));
    EXPECT_EQ(FormatArgument("%-90s", "ab"), "ab" + std::string(78, ' '));
    // Padding counts towards the limit. The width puts 99 blanks before the digit, so the cut
    // leaves 80 blanks and the 1 is lost.
    EXPECT_EQ(FormatArgument("%100d", 1), std::string(80, ' '));
    EXPECT_EQ(FormatArgument("%-100d|", 1), "1" + std::string(79, ' '));
    // This width does not fit a 32-bit int, yet it must still end in 80 characters of output.
    EXPECT_EQ(FormatArgument("%99999999999d", 1).size(), 80u);
    EXPECT_EQ(FormatArgument("%.99999999f", 1.0).substr(0, 4), "1.00");
}

TEST(MessageArgs, KindsAndConversionsOfAFormat)
{
    // The l modifier and the capitals D, O and U select the long kinds, and X does not make a kind
    // unsigned. The comma after %d matters: with it the kind is ULong instead of Int.
    struct Case {
        const char *conversion;
        ArgKindType kind;
    } kinds[] = {
        {"%s", ArgKindType::Text},   {"%c", ArgKindType::Char},    {"%d", ArgKindType::Int},
        {"%ld", ArgKindType::Long},  {"%lX", ArgKindType::Long},   {"%02X", ArgKindType::Int},
        {"%u", ArgKindType::UInt},   {"%lu", ArgKindType::ULong},  {"%D", ArgKindType::Long},
        {"%O", ArgKindType::Long},   {"%.2f", ArgKindType::Double}, {"%02.1lf", ArgKindType::Double},
        {"%G", ArgKindType::Double}, {"%U", ArgKindType::ULong},   {"%d,", ArgKindType::ULong},
    };
    for (const auto &c : kinds) {
        SCOPED_TRACE(c.conversion);
        EXPECT_EQ(ArgKindOf(c.conversion), c.kind);
    }
    // Arguments count from 1, and the text between conversions is skipped.
    EXPECT_EQ(ConversionOf("%s %d %.2lf", 1), "%s");
    EXPECT_EQ(ConversionOf("%s %d %.2lf", 3), "%.2lf");
    EXPECT_EQ(ConversionOf("%s%d", 2), "%d");
    // An argument beyond the last conversion is treated as a text, just as with an empty or null
    // format.
    EXPECT_EQ(ConversionOf("%s %d", 3), "%s");
    EXPECT_EQ(ConversionOf("", 1), "%s");
    EXPECT_EQ(ConversionOf(nullptr, 1), "%s");
    // Flags and width belong to the conversion, but the text after its letter does not.
    EXPECT_EQ(ConversionOf("x%-5d y", 1), "%-5d");
}

} // namespace
