/*
 * Feeds short assembled scripts to ReadInstruction and checks the fields it leaves in a
 * SceneInstruction, together with the number of bytes it left unread. The fixture turns source
 * text into bytes, copies them into a buffer of exactly their size and reads one instruction
 * against a variable list. Each test reuses one SceneInstruction for its reads, so a zero or empty
 * text expected after an earlier read also proves that old values were cleared. The table
 * functions are tested without the fixture, and the last two tests check the assembler by its
 * error messages and by the 16-bit words it writes.
 */
#include "scene/Instructions.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/Crypt.h"
#include "foundation/TextUtil.h"
#include "tests/support/Script.h"

using namespace scene;

namespace {

class Reader : public ::testing::Test {
protected:
    // The list holds texts made by NewText, which the fixture owns and must release here as well
    // as before each refill.
    ~Reader() override { FreeTexts(vars); }

    void SetVars(const std::vector<std::string> &values) {
        FreeTexts(vars);
        // Inserting at Count() appends, so values[0] becomes $1, values[1] becomes $2 and so on.
        for (const auto &v : values)
            vars.Insert(static_cast<int32_t>(vars.Count()), NewText(v.c_str()));
    }

    // Reads the first instruction of the assembled source; the bytes it left.
    size_t ReadOne(const std::string &source, bool trace = true) {
        bytes = testsupport::AssembleScript(dir.path(), source);
        return ReadBytes(bytes, trace);
    }

    size_t ReadBytes(const std::string &b, bool trace = true) {
        // An exact-size copy, so that the sanitizers see any read past the content.
        buffer.assign(b.begin(), b.end());
        const uint8_t *p = buffer.data();
        const uint8_t *end = p + buffer.size();
        // ReadInstruction moves p forward, so end - p below is the unread remainder; 0 means the
        // content was used up.
        read = ReadInstruction(p, end, vars, in, trace);
        return static_cast<size_t>(end - p);
    }

    testsupport::TempDir dir;
    VariableList vars{10};
    std::string bytes;
    std::vector<uint8_t> buffer;
    SceneInstruction in;
    bool read = false;
};

} // namespace

TEST(InstructionTable, SignaturesCodesAndScopes) {
    EXPECT_STREQ(CodeName(0), "Bmp");
    EXPECT_STREQ(CodeName(87), "BmpExist");
    EXPECT_STREQ(CodeName(1000), "If");
    EXPECT_STREQ(CodeName(1018), "Numline");
    EXPECT_STREQ(CodeName(1019), "");
    EXPECT_STREQ(CodeSignature(35), "R,R,N,N,N");
    EXPECT_STREQ(CodeSignature(1017), "N,N,N,N");
    // Commands take indexes 0 to 87, so the first keyword, 1000, follows them at 88.
    EXPECT_EQ(SignatureIndex(1000), 88); // code - 912
    EXPECT_EQ(ArgumentCount(""), 0);
    EXPECT_EQ(ArgumentCount("S"), 1);
    EXPECT_EQ(ArgumentCount("S,M,N,N"), 4);
    EXPECT_EQ(ArgumentCount("(N,N)"), 2);
    EXPECT_EQ(ArgumentCount("N,N),S"), 2); // counting stops at ')'
    int globals = 0;
    for (int c = 0; c < kCommandCount; ++c)
        globals += IsGlobal(c);
    // The count and the loop below work together: an extra global code changes the count, and a
    // listed code that is not global fails the loop.
    EXPECT_EQ(globals, kGlobalCodeCount);
    for (int c : kGlobalCodes)
        EXPECT_TRUE(IsGlobal(c)) << c;
    EXPECT_FALSE(IsGlobal(81)); // Avi carries an id and kind for the implicit wait
    EXPECT_FALSE(IsGlobal(86));
    for (int i = 0; i < kKeywordCount; ++i)
        EXPECT_EQ(kKeywordCodes[i], 1000 + i);
}

TEST_F(Reader, ArgumentSlotsFollowTheSignature) {
    // Bmp (S,N,N): the string takes no index.
    EXPECT_EQ(ReadOne(R"(Bmp "VALVE" 10 -20 on Bmp 7)"), 0u);
    EXPECT_TRUE(read);
    EXPECT_EQ(in.code, 0);
    EXPECT_EQ(in.resultVar, -1);
    EXPECT_STREQ(in.text, "VALVE");
    EXPECT_EQ(in.ints[0], 10);
    EXPECT_EQ(in.ints[1], -20);
    EXPECT_TRUE(in.hasObject);
    EXPECT_EQ(in.objectId, 7);
    EXPECT_EQ(in.objectKind, 2);
    EXPECT_EQ(in.argCount, 3);
    // Each literal is followed by a space, the last one too.
    EXPECT_STREQ(in.trace, "VALVE 10 -20 ");

    // MetrixLin (R,R,N,N,N): reals 0 and 1, integers 2, 3 and 4.
    EXPECT_EQ(ReadOne("MetrixLin 1.5 -2 3 4 5 on Bmp 1"), 0u);
    EXPECT_FLOAT_EQ(in.reals[0], 1.5f);
    EXPECT_FLOAT_EQ(in.reals[1], -2.0f);
    EXPECT_EQ(in.ints[2], 3);
    EXPECT_EQ(in.ints[3], 4);
    EXPECT_EQ(in.ints[4], 5);
    EXPECT_STREQ(in.trace, "1.5 -2 3 4 5 ");

    // Avi (S,N,N,M) and a global command with a result and no object.
    EXPECT_EQ(ReadOne(R"(Avi "FILM" 1 2 LOOP on Avi 3)"), 0u);
    EXPECT_EQ(in.code, 82);
    EXPECT_EQ(in.ints[0], 1);
    EXPECT_EQ(in.ints[1], 2);
    // The mode word LOOP reaches the reader as the integer 2, at index 2 because the string took
    // no index.
    EXPECT_EQ(in.ints[2], 2);
    EXPECT_EQ(ReadOne(R"(DialogBox "Go?" YESNOCANCEL 5 6 -> $3)"), 0u);
    EXPECT_EQ(in.code, 76);
    // Result variables are counted from zero here, so $3 is stored as 2, and -1 means that there
    // is none.
    EXPECT_EQ(in.resultVar, 2);
    EXPECT_EQ(in.ints[0], 2);
    EXPECT_EQ(in.ints[2], 6);
    EXPECT_FALSE(in.hasObject);

    // An empty signature reads no argument, only the object.
    EXPECT_EQ(ReadOne("Show on Panel 9\nShow on Panel 9"), 8u);
    EXPECT_EQ(in.argCount, 0);
    EXPECT_EQ(in.objectKind, 1);
}

// The signature letter, not the variable, decides the conversion: $4 holds "2.5", which MoveX
// reads as the integer 2 and Zoom as the real 2.5. Integers skip leading blanks and stop at the
// first character that does not fit, so " -7xyz" gives -7. 70000 becomes 70000 - 65536 = 4464.
TEST_F(Reader, ReferencesResolveByTheirLetter) {
    SetVars({"12", " -7xyz", "70000", "2.5", "text"});
    struct Case {
        const char *source;
        int16_t i0, i1;
        float r0;
        const char *text;
    } cases[] = {
        // variable 0 and variables past the list give the empty value
        {"MoveX $0 $9 on Bmp 1", 0, 0, 0, ""},
        {"MoveX $1 $2 on Bmp 1", 12, -7, 0, ""},
        {"MoveX $3 $4 on Bmp 1", 4464, 2, 0, ""}, // 70000 truncated to 16 bits
        {"Zoom $4 on Bmp 1", 0, 0, 2.5f, ""},
        {"Zoom $5 on Bmp 1", 0, 0, 0.0f, ""},
        {"Hint $1 on Bmp 1", 0, 0, 0, "12"},
        {"Hint $5 on Bmp 1", 0, 0, 0, "text"},
        {"Hint $6 on Bmp 1", 0, 0, 0, ""},
        // a reference still takes its index: the literal after it lands at index 1
        {"MoveX $0 5 on Bmp 1", 0, 5, 0, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.source);
        ReadOne(c.source);
        EXPECT_EQ(in.ints[0], c.i0);
        EXPECT_EQ(in.ints[1], c.i1);
        EXPECT_FLOAT_EQ(in.reals[0], c.r0);
        EXPECT_STREQ(in.text, c.text);
    }
    ReadOne("MoveX $1 5 on Bmp 1");
    EXPECT_STREQ(in.trace, "5 "); // references add nothing to the trace text
}

// Values out of range wrap to their low 16 bits and are not clamped. 99999999999 is 0x174876E7FF,
// which leaves 0xE7FF, even though the number does not fit in 32 bits either.
TEST_F(Reader, TextToInt16ReadsLikeAReference) {
    struct Case {
        const char *text;
        int16_t value;
    } cases[] = {{"", 0},      {"abc", 0},       {"  +42", 42},  {"-32768", -32768},
                 {"32768", -32768}, {"65536", 0}, {"99999999999", int16_t(0xE7FF)},
                 {"12.9", 12}, {"\t-3 4", -3}};
    for (const Case &c : cases)
        EXPECT_EQ(TextToInt16(c.text), c.value) << c.text;
}

TEST_F(Reader, KeywordsAreUntaggedAndTargetsUnsigned) {
    ReadOne(R"(If $2 "YES" 40000)");
    EXPECT_EQ(in.code, 1000);
    EXPECT_FALSE(in.hasObject);
    // A keyword keeps a variable operand as a plain number, here 402 for $2, and the reader does
    // not look it up. The variable list is empty in this test.
    EXPECT_EQ(in.ints[0], 402);
    EXPECT_STREQ(in.text, "YES");
    // 40000 is stored in 16 bits as 40000 - 65536 = -25536, which is what the trace shows. Target
    // reads the same bits unsigned, so jumps beyond 32767 work.
    EXPECT_EQ(in.Target(1), 40000u);
    EXPECT_STREQ(in.trace, "402 YES -25536 ");
    // A keyword has no object after its arguments, so only the 2-byte code of NOP is left.
    EXPECT_EQ(ReadOne("Loop 3 100\nNOP"), 2u);
    EXPECT_EQ(in.ints[0], 3);
    EXPECT_EQ(in.Target(1), 100u);
    ReadOne("If %LANG% \"FR\" 0");
    EXPECT_EQ(in.ints[0], 200);
    ReadOne("Symbol");
    EXPECT_EQ(in.code, 1016);
    EXPECT_EQ(in.argCount, 0);
}

TEST_F(Reader, UnknownCodesEndAfterTheCode) {
    // These are the edges of both code ranges: 1019 follows the last keyword, 88 the last command,
    // 999 comes before the first keyword and -1 before the first command.
    for (const char *source : {".i16 1019 5 5", ".i16 88 5 5", ".i16 -1 5 5", ".i16 999 5 5"}) {
        SCOPED_TRACE(source);
        // Only the 2-byte code is used up; the two numbers after it, 4 bytes, stay unread.
        EXPECT_EQ(ReadOne(source), 4u);
        EXPECT_TRUE(read);
        EXPECT_TRUE(in.unknown);
    }
    // A code cut short to one byte is unknown and ends the content.
    EXPECT_EQ(ReadBytes(std::string(1, '\0')), 0u);
    EXPECT_TRUE(read);
    EXPECT_TRUE(in.unknown);
    // No byte left: the end of the script.
    EXPECT_EQ(ReadBytes(std::string()), 0u);
    EXPECT_FALSE(read);
}

TEST_F(Reader, OddTagsAndCutShortFieldsStayInsideTheContent) {
    // An unknown tag has no payload and takes no index: the next literal lands at index 0.
    ReadOne("MoveX tag:9 5 on Bmp 1");
    EXPECT_EQ(in.ints[0], 5);
    EXPECT_EQ(in.objectId, 1);

    // Every cut of a full instruction reads without going past the content.
    const std::string full =
        testsupport::AssembleScript(dir.path(), R"(MetrixLin 1.5 2.5 3 4 5 on Bmp 300)");
    const std::string text = testsupport::AssembleScript(dir.path(), R"(Bmp "ABCDEFG" 1 2 on Bmp 4)");
    // Cuts start at 1 because empty content is the end of the script, where read is false.
    for (const std::string *b : {&full, &text})
        for (size_t cut = 1; cut < b->size(); ++cut) {
            EXPECT_EQ(ReadBytes(b->substr(0, cut)), 0u) << cut;
            EXPECT_TRUE(read);
        }
    // Cut inside the object id: the low byte alone is there.
    ReadBytes(full.substr(0, full.size() - 3));
    EXPECT_EQ(in.objectId, 300 & 0xFF);
    // Cut inside the string: the bytes that are there.
    ReadBytes(text.substr(0, 11));
    EXPECT_STREQ(in.text, "ABCDE");
}

TEST_F(Reader, LongStringsAreCutAndSkipped) {
    const std::string longText(600, 'x');
    // The characters beyond the room must be skipped, not left: otherwise they would be read as
    // the object id, and more than the 2 bytes of NOP would remain.
    EXPECT_EQ(ReadOne("Hint \"" + longText + "\" on Bmp 2\nNOP"), 2u);
    EXPECT_EQ(std::strlen(in.text), size_t(kStringRoom));
    EXPECT_EQ(in.objectId, 2);
}

TEST(Assembler, ReportsBadSourcesByLine) {
    testsupport::TempDir dir;
    struct Case {
        const char *source, *message;
    } cases[] = {
        {"Frobnicate", "line 1: unknown instruction 'Frobnicate'"},
        {"\nShow", "line 2: Show needs its object"},
        {"Sync on Bmp 1", "Sync takes no object"},
        {"GoTo @nowhere", "unknown label 'nowhere'"},
        {"Mask 1 2 3 on Bmp 1", "Mask does not take 3 argument(s)"},
        {"MoveX 40000 1 on Bmp 1", "does not fit in 16 bits"},
        {"Hint \"open on Bmp 1", "closing quote"},
        {"a:\na: NOP", "defined twice"},
    };
    for (const Case &c : cases) {
        const testsupport::ToolResult r = testsupport::RunLdeasm(c.source, dir.file("bad.lde"));
        EXPECT_EQ(r.status, 1) << c.source;
        // The messages are matched as substrings, so a case may give only the telling part; those
        // starting with "line" also fix the line number, and blank lines count.
        EXPECT_NE(r.errors.find(c.message), std::string::npos) << c.source << ": " << r.errors;
    }
}

TEST(Assembler, ObjectNamesAndLabels) {
    testsupport::TempDir dir;
    const std::string b = testsupport::AssembleScript(dir.path(),
                                                      "start: NOP\n"
                                                      "  Show on Background Background ; built in\n"
                                                      "# comment line\n"
                                                      "  Swap Valve 12\n"
                                                      "  GoTo @start\n"
                                                      "end: GoTo @end\n");
    auto i16 = [&](size_t at) {
        // Words are stored low byte first. The uint8_t casts keep a byte of 0x80 or more from
        // being sign-extended over the high byte.
        return static_cast<int16_t>(uint8_t(b[at]) | (uint8_t(b[at + 1]) << 8));
    };
    // Labels and comment lines take no bytes: NOP is at 0, Show at 2, Swap at 10, and the two GoTo
    // at 22 and 26.
    EXPECT_EQ(i16(0), 1013);
    EXPECT_EQ(i16(2), 8);
    EXPECT_EQ(i16(4), -1);
    // An object name that is not a number is stored as its hash, narrowed to 16 bits; Swap does
    // the same with its argument Valve below.
    EXPECT_EQ(i16(6), int16_t(HashText("Background", 4001)));
    EXPECT_EQ(i16(8), 0);
    EXPECT_EQ(i16(10), 85);
    EXPECT_EQ(i16(16), int16_t(HashText("Valve", 4001)));
    // This word is the tag in front of the literal 12.
    EXPECT_EQ(i16(18), 5);
    EXPECT_EQ(i16(20), 12);
    EXPECT_EQ(i16(22), 1012);
    EXPECT_EQ(i16(24), 0);
    // The label end is the position of the very instruction that uses it, 26, so a label may be
    // used on its own line.
    EXPECT_EQ(i16(28), 26);
    EXPECT_EQ(b.size(), 30u);
}
