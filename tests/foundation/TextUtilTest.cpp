/*
 * Runs the text helpers over tables of inputs: two option parsers, several ways of splitting a
 * text into a list, numbered fields, number conversion and the system error box. ListPass and
 * ArgvPass drive one parser each through a whole pass and write its results as one string, so the
 * same words can be compared across both. The parsers and the box log keep state between calls, so
 * it is reset before use; split lists are emptied with FreeTexts between checks.
 */
#include "foundation/TextUtil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/files/Errors.h"
#include "platform/files/SystemBox.h"

namespace {

// The results of a whole pass of an option parser, as "D r=TRACE.LOG ? -1".
std::string ListPass(const std::vector<std::string> &words, const char *letters) {
    // The parser remembers its place between calls, so without this a pass would carry on from
    // where the last one stopped.
    ResetOptionParsers();
    TArray<char *> list(10);
    // The list elements are pointers into these writable, zero-terminated copies, so the storage
    // has to outlive the pass.
    std::vector<std::vector<char>> storage;
    for (const std::string &w : words) {
        storage.emplace_back(w.begin(), w.end());
        storage.back().push_back('\0');
    }
    for (auto &s : storage)
        list.Insert(static_cast<int32_t>(list.Count()), s.data());
    std::string out;
    // Ten calls are more than any case needs. A parser that never reports the end leaves a string
    // without the final "-1", and the comparison fails instead of hanging.
    for (int i = 0; i < 10; ++i) {
        const int c = GetOptList(list, letters);
        if (c == -1)
            return out + "-1";
        out += static_cast<char>(c);
        // The argument pointer is null for a letter that takes none, even right after one that
        // did: "-x5 -D" gives "x=5 D".
        if (gOptListArg)
            out += std::string("=") + gOptListArg;
        out += " ";
    }
    return out;
}

std::string ArgvPass(const std::vector<std::string> &words, const char *letters) {
    ResetOptionParsers();
    std::vector<std::vector<char>> storage;
    // This parser starts after the program name, so a dummy first word is needed for the real
    // words to be read.
    storage.push_back({'p', 'r', 'o', 'g', '\0'});
    for (const std::string &w : words) {
        storage.emplace_back(w.begin(), w.end());
        storage.back().push_back('\0');
    }
    std::vector<char *> argv;
    for (auto &s : storage)
        argv.push_back(s.data());
    std::string out;
    for (int i = 0; i < 10; ++i) {
        const int c = GetOptArgv(static_cast<int>(argv.size()), argv.data(), letters, 0);
        if (c == -1)
            return out + "-1";
        out += static_cast<char>(c);
        if (gOptArgvArg)
            out += std::string("=") + gOptArgvArg;
        out += " ";
    }
    return out;
}

std::string Pieces(TArray<char *> &list) {
    std::string out;
    // The brackets are added here and are not part of the pieces. An empty piece shows as [], and
    // the SplitFields results below are fields without brackets of their own.
    for (uint32_t i = 0; i < list.Count(); ++i)
        out += std::string("[") + list.At(static_cast<int32_t>(i)) + "]";
    return out;
}

} // namespace

TEST(Options, BothParsersOverTheSameWords) {
    // A colon after a letter means that the option takes an argument, so r and x do and the rest
    // do not.
    const char *flags = "r:x:SDiwCtgbeV?";
    struct Case {
        std::vector<std::string> words;
        const char *letters, *list, *argv;
    } cases[] = {
        {{"-D", "-r", "TRACE.LOG"}, flags, "D r=TRACE.LOG -1", "D r=TRACE.LOG -1"},
        {{"-x5", "-D"}, flags, "x=5 D -1", "x=5 D -1"},
        {{"-DS", "/w"}, flags, "D S -1", "D S -1"}, // the first word's switch rules
        {{"/D", "/rLOG"}, flags, "D r=LOG -1", "D r=LOG -1"},
        {{"D", "-S"}, flags, "-1", "-1"},
        {{"-D", "--", "-S"}, flags, "D -1", "D -1"},
        {{"-D", "", "-S"}, flags, "D -1", "D -1"},
        {{"-", "-S"}, flags, "-1", "-1"},
        {{"-Zq"}, "SD", "? -1", "? ? -1"},
        {{"-:"}, "SD", "? -1", "? -1"},
        {{"-r"}, flags, "? -1", "? -1"},
        {{"-r", "-D"}, flags, "r=-D -1", "r=-D -1"}, // the next word, whatever it is
        {{}, flags, "-1", "-1"},
        {{"-l", "FR", "-s", "1:2:3:0"}, "l:s:", "l=FR s=1:2:3:0 -1", "l=FR s=1:2:3:0 -1"},
    };
    for (const Case &c : cases) {
        std::string name;
        for (const std::string &w : c.words)
            name += "'" + w + "' ";
        // The expected strings are separate because the parsers differ on unknown letters: for
        // "-Zq" the list parser reports one "?" and then the end, the argv parser one "?" per
        // letter.
        EXPECT_EQ(c.list, ListPass(c.words, c.letters)) << name;
        EXPECT_EQ(c.argv, ArgvPass(c.words, c.letters)) << name;
    }
}

TEST(Options, AFinishedPassKeepsReturningTheEnd) {
    ResetOptionParsers();
    char d[] = "-D";
    TArray<char *> list(4);
    list.Insert(0, d);
    EXPECT_EQ('D', GetOptList(list, "D"));
    EXPECT_EQ(-1, GetOptList(list, "D"));
    EXPECT_EQ(-1, GetOptList(list, "D"));
}

TEST(Split, PiecesOfTexts) {
    TArray<char *> list(10);
    struct Case {
        const char *text;
        char separator;
        int count;
        const char *pieces;
    } chars[] = {
        {"a::b:", ':', 3, "[a][][b]"}, {":", ':', 1, "[]"}, {"", ':', 0, ""},
        {"-D -r T", ' ', 3, "[-D][-r][T]"}, {"a  b", ' ', 3, "[a][][b]"},
        {"no separator", '#', 1, "[no separator]"},
    };
    for (const Case &c : chars) {
        // A separator closes the piece before it, so a final one adds nothing: "a::b:" has three
        // pieces, ":" one empty piece and "" none.
        EXPECT_EQ(c.count, SplitChar(list, c.text, c.separator)) << c.text;
        EXPECT_EQ(c.pieces, Pieces(list)) << c.text;
        FreeTexts(list);
    }
    EXPECT_EQ(3, SplitText(list, "q\n## a1\n## a2", "\n## "));
    EXPECT_EQ("[q][a1][a2]", Pieces(list));
    FreeTexts(list);
    // A separator at the very start still yields an empty first piece.
    EXPECT_EQ(2, SplitText(list, "\n## x", "\n## "));
    EXPECT_EQ("[][x]", Pieces(list));
    FreeTexts(list);

    // SplitAt drops empty pieces and returns the length of the whole list, not the number added:
    // 2, then 3 after one more piece, then 4.
    EXPECT_EQ(2, SplitAt(list, "1-3;5-7;", ';'));
    EXPECT_EQ(3, SplitAt(list, ";;2-4", ';')); // appended to what is there
    EXPECT_EQ("[1-3][5-7][2-4]", Pieces(list));
    EXPECT_EQ(4, SplitAt(list, std::string(200, 'r').c_str(), ';'));
    // A piece is cut to 127 characters; the remaining 73 of the 200 do not become another piece.
    EXPECT_EQ(127u, std::string(list.At(3)).size());
    FreeTexts(list);

    // The empty third field ends the split, so c is never reached.
    EXPECT_EQ(2, SplitFields(list, "[a][b][][c]", '['));
    EXPECT_EQ("[a][b]", Pieces(list));
    FreeTexts(list);
    // Text before the first separator is skipped here, unlike in SplitChar.
    EXPECT_EQ(3, SplitFields(list, "1100:0400 [FR][Title][?\\DATA]", '['));
    EXPECT_EQ("[FR][Title][?\\DATA]", Pieces(list));
    FreeTexts(list);
}

TEST(Fields, FieldsByNumberAndValue) {
    struct Case {
        const char *text;
        int n;
        char separator, stop;
        const char *field;
    } cases[] = {
        {"A#B#X", 0, '#', '#', "A"}, {"A#B#X", 2, '#', '#', "X"}, {"A#B#X", 3, '#', '#', ""},
        {"[a][b]", 2, '[', ']', "b"}, {"[]x", 1, '[', ']', ""},   {"3#12#X", 1, '#', '#', "12"},
    };
    // Field 0 is what stands before the first separator, so in "[a][b]" it is empty and b is
    // number 2. A number beyond the last field gives an empty text, the same as an empty field.
    for (const Case &c : cases)
        EXPECT_STREQ(c.field, GetField(c.text, c.n, c.separator, c.stop)) << c.text << c.n;
    const std::string longField = "#" + std::string(300, 'f');
    EXPECT_EQ(std::string(127, 'f'), GetField(longField.c_str(), 1, '#', '#'));

    EXPECT_EQ(0, FieldOffset("A#B", 0, '#'));
    EXPECT_EQ(2, FieldOffset("A#B", 1, '#'));
    EXPECT_EQ(-1, FieldOffset("A#B", 2, '#'));

    EXPECT_EQ(2, FieldIndex("[S01][s02][x]", "s02", '[', 1));
    // The last argument selects exact case: with 0 "s01" matches S01 as field 1, with 1 it matches
    // nothing.
    EXPECT_EQ(1, FieldIndex("[S01][s02][x]", "s01", '[', 0));
    EXPECT_EQ(-1, FieldIndex("[S01][s02][x]", "s01", '[', 1));
    EXPECT_EQ(-1, FieldIndex("[a][][b]", "b", '[', 1)); // the empty field ends the search
    EXPECT_EQ(2, FieldIndex("[a][][b]", "", '[', 1));
}

TEST(Numbers, HexPowersAndReversal) {
    struct Case {
        const char *text;
        int length;
        int32_t value;
    } cases[] = {
        {"0x1F", 0, 31}, {"1f", 0, 31},  {"0x", 0, 0},          {"1G", 0, 0},
        {"1100", 0, 0x1100}, {"0400", 0, 0x400}, {"FFFFFFFF", 0, -1}, {"12AB", 2, 0x12},
        {"", 0, 0},
    };
    // A length of 0 means the whole text, otherwise only that many characters count: "12AB" with 2
    // gives 0x12. One bad digit makes the whole result 0, so "1G" cannot be told from a real zero.
    for (const Case &c : cases)
        EXPECT_EQ(c.value, HexToInt(c.text, c.length)) << c.text;
    EXPECT_EQ(1, IntPower(7, 0));
    EXPECT_EQ(4096, IntPower(16, 3));
    char text[] = "abcd";
    EXPECT_STREQ("dcba", ReverseText(text));
    char one[] = "x", none[] = "";
    EXPECT_STREQ("x", ReverseText(one));
    EXPECT_STREQ("", ReverseText(none));
}

TEST(ShowSystemError, CaptionIsTheSystemsTextForTheCode) {
    platform::ClearSystemBoxLog();
    ShowSystemError("C:\\SORBANE\\PRODUCT.DAT", 19);
    platform::SetLastError(platform::ERROR_ACCESS_DENIED);
    // The code -1 stands for the last system error, which therefore has to be set just before the
    // call.
    ShowSystemError("HST001.002", -1);
    ShowSystemError("USERS", 107);
    const auto log = platform::SystemBoxLog();
    ASSERT_EQ(3u, log.size());
    EXPECT_EQ("C:\\SORBANE\\PRODUCT.DAT", log[0].text);
    EXPECT_EQ("The media is write protected.", log[0].caption);
    EXPECT_EQ(platform::ErrorText(5), log[1].caption);
    // A code without a system text falls back to its number.
    EXPECT_EQ("Error 107", log[2].caption);
    for (const auto &box : log) {
        EXPECT_EQ(platform::BOX_ICON_ERROR, box.icon);
        EXPECT_EQ(platform::BOX_OK, box.buttons);
    }
    platform::ClearSystemBoxLog();
}
