/*
 * Checks message catalogues byte for byte by building the expected file by hand and comparing it
 * with what the tool wrote from a text source. The expected layout is a 24-byte header, a table of
 * offsets with one extra entry for the end, the messages with their check values, and a trailer
 * holding the argument formats. Later tests cover scrambling, line ends and escapes, refused
 * sources, and switches that damage a finished catalogue on purpose. The helpers give numbers
 * lowest byte first and strings with embedded NULs, which the comparisons depend on.
 */
#include "tests/support/Catalogue.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using testsupport::MakeCatalogue;
using testsupport::ReadFileBytes;
using testsupport::RunMsgwrite;
using testsupport::TempDir;

namespace {

std::string U32(uint32_t v)
{
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i)
        s[i] = static_cast<char>(v >> (8 * i));
    return s;
}

// The explicit length keeps embedded NULs; building a string from the pointer alone would stop at
// the first one.
std::string Bytes(const char *p, size_t n) { return std::string(p, n); }

TEST(Msgwrite, PlainCatalogueLayout)
{
    TempDir dir;
    std::string out = MakeCatalogue(dir.file("A.MSG"),
                                    "# a comment\n"
                                    "check = 1000\n"
                                    "version = 4.2\n"
                                    "stamp = 7\n"
                                    "[0] %d\n"
                                    "AB\n"
                                    "[2]\n"
                                    "x\n"
                                    "\n");
    // The first word joins the table offset 24 (0x18) in its upper half with version 4.2 as 04 02.
    // The key is 0 because the source sets none.
    std::string expected = U32(0x00180402) + U32(0) + U32(7) + std::string(12, '\0');
    // Three messages need four offsets, so text starts at 24 + 16 = 40. Message 0 takes 3 + 4
    // bytes (47), the absent message 1 takes 1 + 4 (52), and message 2 takes 2 + 4 (58), where the
    // trailer begins.
    expected += U32(40) + U32(47) + U32(52) + U32(58);
    // The check value runs over the text as value * 31 + byte, reduced by the check setting: 65 *
    // 31 + 66 = 2081, which leaves 81 modulo 1000.
    expected += Bytes("AB\0", 3) + U32((65 * 31 + 66) % 1000);
    // Number 1 is missing from the source but still gets an empty entry, so that a message number
    // can index the offset table directly.
    expected += Bytes("\0", 1) + U32(0);
    expected += Bytes("x\0", 2) + U32('x');
    // The block holds one NUL-ended format for each message, empty ones included, and a final NUL:
    // 3 + 1 + 1 + 1 = 6 bytes.
    expected += Bytes("\x01\x00\xFF\xFF", 4) + U32(6) + Bytes("%d\0\0\0\0", 6);
    EXPECT_EQ(ReadFileBytes(out), expected);
}

TEST(Msgwrite, ScrambledEntriesAndTrailer)
{
    TempDir dir;
    std::string out = MakeCatalogue(dir.file("B.MSG"),
                                    "key = 12\n"
                                    "check = 0\n"
                                    "trailer = open\n"
                                    "[0] %s\n"
                                    "AB\n");
    std::string expected = U32(0x00180100) + U32(12) + U32(0) + std::string(12, '\0');
    expected += U32(32) + U32(39);
    // The digits of key 12 are applied in turn, 1 then 2, and the result is reversed. Both letters
    // give 0x40, '@'. The closing NUL stays plain, and check = 0 stores a zero check value.
    expected += "@@" + Bytes("\0", 1) + U32(0); // 'A'^1 and 'B'^2, reversed
    // Block "%s" NUL without the final NUL, scrambled: reversed ('%'^1 's'^2 NUL^1).
    expected += Bytes("\x01\x00\xFF\xFF", 4) + U32(3) + Bytes("\x01\x71\x24", 3);
    EXPECT_EQ(ReadFileBytes(out), expected);
}

TEST(Msgwrite, LineEndsEscapesAndCount)
{
    TempDir dir;
    std::string crlf = ReadFileBytes(MakeCatalogue(dir.file("C.MSG"), "check = 0\ncount = 2\n[0]\na\nb\n"));
    // count = 2 adds an empty message 1, so there are three offsets: text starts at 24 + 12 = 36,
    // message 0 takes 5 + 4 bytes and message 1 takes 1 + 4.
    EXPECT_EQ(crlf.substr(24, 12), U32(36) + U32(45) + U32(50));
    EXPECT_EQ(crlf.substr(36, 5), Bytes("a\r\nb\0", 5));

    std::string lf = ReadFileBytes(MakeCatalogue(dir.file("D.MSG"),
                                                 "check = 0\neol = lf\nescapes = yes\n"
                                                 "[0] %s\\x41\na\\tb\\\\\n\\[1] text\\r\\n\n"));
    // With eol = lf the lines join with a bare line feed. The escaped bracket keeps "[1] text" as
    // message text instead of starting message 1.
    EXPECT_EQ(lf.substr(32, 16), Bytes("a\tb\\\n[1] text\r\n\0", 16));
    EXPECT_NE(lf.find(Bytes("%sA\0\0", 5)), std::string::npos);
}

TEST(Msgwrite, RejectsBadSources)
{
    TempDir dir;
    struct Case {
        const char *source;
        const char *error;
    } cases[] = {
        {"[3]\na\n[1]\nb\n", "line 3: message numbers must ascend"},
        {"[0] %d#%s\nx\n", "line 1: an argument format may not hold '#'"},
        {"colour = red\n", "line 1: unknown setting"},
        {"key = 99999999999\n", "line 1: key"},
        {"version = 4\n", "line 1: version"},
        {"[4294967295]\nx\n", "line 1: bad message number"},
        {"count = 4000000000\n[0]\nx\n", "line 1: count"},
        {"just text\n", "line 1: expected a setting"},
        {"escapes = yes\n[0]\nbad \\q\n", "line 2: unknown escape"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.source);
        auto r = RunMsgwrite(c.source, dir.file("E.MSG"));
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.errors.find(c.error), std::string::npos) << r.errors;
    }
}

TEST(Msgwrite, DamageSwitches)
{
    TempDir dir;
    const std::string source = "check = 1000\n[0] %d\nAB\n[1]\nxy\n";
    std::string good = ReadFileBytes(MakeCatalogue(dir.file("G.MSG"), source));
    // Header, three offsets, two messages of 3 + 4 bytes, the trailer's marker and size, and 5
    // bytes of formats make 63. The offsets in the cases below rest on this sum: message 0 starts
    // at 36, so its check value is at 39, and the trailer size is at 54.
    ASSERT_EQ(good.size(), 24u + 12 + 7 + 7 + 8 + 5);
    struct Case {
        const char *damage;
        size_t offset; // where the damaged bytes start
        std::string bytes;
    } cases[] = {
        {"check:0", 39, U32(82)},
        {"backwards:0", 24, U32(43) + U32(36)},
        {"past-end:1", 28, U32(good.size() + 4096)},
        {"short-entry:0", 28, U32(38)},
        {"first-offset:0x10", 24, U32(16)},
        {"table-offset:30", 0, U32(0x001E0100)},
        {"trailer-size:4000000000", 54, U32(4000000000u)},
        {"byte:36:0x7A", 36, "z"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.damage);
        std::string bad = ReadFileBytes(MakeCatalogue(dir.file("H.MSG"), source, {c.damage}));
        ASSERT_EQ(bad.size(), good.size());
        EXPECT_EQ(bad.substr(c.offset, c.bytes.size()), c.bytes);
        // Together with the equal size, these two comparisons prove that a switch changes its own
        // bytes and nothing else.
        EXPECT_EQ(bad.substr(0, c.offset), good.substr(0, c.offset));
        EXPECT_EQ(bad.substr(c.offset + c.bytes.size()), good.substr(c.offset + c.bytes.size()));
    }
    EXPECT_EQ(ReadFileBytes(MakeCatalogue(dir.file("T.MSG"), source, {"truncate:30"})), good.substr(0, 30));
    EXPECT_EQ(ReadFileBytes(MakeCatalogue(dir.file("Z.MSG"), source, {"empty"})), "");
    // In turn: no message 2 exists, the kind is unknown, a value is missing, byte 999 lies beyond
    // the 63-byte file, and a value is left over.
    for (const char *wrong : {"check:2", "melt", "truncate", "byte:999:1", "trailer-size:1:2"}) {
        SCOPED_TRACE(wrong);
        EXPECT_EQ(RunMsgwrite(source, dir.file("W.MSG"), {wrong}).status, 1);
    }
    // A switch after one that cut the file or moved its offsets stays inside the file.
    for (std::vector<std::string> combo : {std::vector<std::string>{"truncate:30", "check:0"},
                                           {"past-end:1", "check:0"},
                                           {"first-offset:0", "past-end:100"}}) {
        SCOPED_TRACE(combo[0] + " " + combo[1]);
        auto r = RunMsgwrite(source, dir.file("W.MSG"), combo);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.errors.find("damage"), std::string::npos) << r.errors;
    }
    std::string noTrailer = "check = 0\n[0]\nx\n";
    // Without any argument format the catalogue has no trailer, so there is no size to damage and
    // the switch must fail.
    EXPECT_EQ(RunMsgwrite(noTrailer, dir.file("W.MSG"), {"trailer-size:5"}).status, 1);
}

} // namespace
