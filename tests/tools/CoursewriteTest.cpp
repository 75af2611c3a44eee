// tools/coursewrite: a whole course folder from readable source folders.
#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/Messages.h"
#include "tests/support/TempDir.h"
#include "tests/support/Tools.h"

using testsupport::ReadFileBytes;
using testsupport::RunTool;
using testsupport::TempDir;
using testsupport::WriteFileBytes;

namespace {

namespace fs = std::filesystem;

// An assertion that fails here ends only this helper, not the test that called it. Parent folders
// are made first, so one call can place a file at a nested path.
void Put(const TempDir &dir, const std::string &relative, const std::string &text) {
    fs::create_directories(fs::path(dir.file(relative)).parent_path());
    ASSERT_TRUE(WriteFileBytes(dir.file(relative), text));
}

} // namespace

TEST(Coursewrite, HelpGoesToStandardOutput) {
    auto run = RunTool("coursewrite", {"--help"});
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.output.find("TABLES.src"), std::string::npos);
    EXPECT_TRUE(run.errors.empty());
}

// The part of the name before .src picks the conversion. Most kinds keep their inner extension
// (P.BMP.src gives P.BMP), but S1.LDE.src loses both and gives S1, and SCO001.001.I32.src gives
// SCO001.001. TABLES.src becomes the GROUP and USERS files in its own folder.
TEST(Coursewrite, ConvertsEachKindAndCopiesTheRestWithLaterSourcesReplacingEarlierOnes) {
    TempDir dir;
    Put(dir, "a/sorbane.INI.src", "Language=EN\nFlag=-D\n");
    Put(dir, "a/MSG/EN/COMMON.MSG.src", "[0]\nfirst\n[1]\nsecond\n");
    Put(dir, "a/LDE/S1.LDE.src", "Exit\n");
    Put(dir, "a/BMP/P.BMP.src", "size 1 1\npixels\nFF0000\n");
    Put(dir, "a/SND/T.WAV.src", "# a short tone\n--ms 10\n");
    Put(dir, "a/DATA/TABLES.src", "group 1 G\nuser 1 1 ANNA\n");
    // The lone line feed shows that a file without .src is copied byte for byte; in an INI source
    // the same byte comes out as CR LF.
    Put(dir, "a/RAW.BIN", std::string("\x01\n\x02", 3));
    Put(dir, "a/DATA/SCO001.001.I32.src", "# a score file\n3 0\n-1 258\n");
    // The later folder replaces the whole file rather than merging lines, so the Flag line from a
    // is gone from the result.
    Put(dir, "b/sorbane.INI.src", "Language=GB\n");
    auto run = RunTool("coursewrite", {dir.file("a"), dir.file("b"), dir.file("out")});
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(ReadFileBytes(dir.file("out/sorbane.INI")), "Language=GB\r\n");
    EXPECT_EQ(ReadFileBytes(dir.file("out/RAW.BIN")), std::string("\x01\n\x02", 3));
    EXPECT_EQ(ReadFileBytes(dir.file("out/BMP/P.BMP")).substr(0, 2), "BM");
    EXPECT_EQ(ReadFileBytes(dir.file("out/SND/T.WAV")).substr(0, 4), "RIFF");
    EXPECT_FALSE(ReadFileBytes(dir.file("out/LDE/S1")).empty());
    // Each number becomes four bytes, lowest first: 3, 0, -1 as four FF bytes, and 258 = 0x0102 as
    // 02 01 00 00.
    EXPECT_EQ(ReadFileBytes(dir.file("out/DATA/SCO001.001")),
              std::string("\x03\0\0\0\0\0\0\0\xFF\xFF\xFF\xFF\x02\x01\0\0", 16));
    EXPECT_TRUE(fs::exists(dir.file("out/DATA/GROUP.dat")));
    EXPECT_TRUE(fs::exists(dir.file("out/DATA/USERS.idx")));
    TMessages catalogue(dir.file("out/MSG/EN/COMMON.MSG").c_str(), 0);
    ASSERT_EQ(catalogue.state, TMessages::STATE_OPEN);
    EXPECT_STREQ(catalogue.GetText(1), "second");

    // Built again over its own earlier output: replaced whole.
    Put(dir, "c/ONLY.TXT.src", "x");
    // The output folder already exists here, but it came from the tool itself, so it is accepted.
    // Nothing from the first build may survive in it.
    run = RunTool("coursewrite", {dir.file("c"), dir.file("out")});
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_FALSE(fs::exists(dir.file("out/sorbane.INI")));
    EXPECT_EQ(ReadFileBytes(dir.file("out/ONLY.TXT")), "x");
}

TEST(Coursewrite, RefusedInputsNameTheFileAndWriteNothing) {
    struct Case {
        const char *file, *text;
    } cases[] = {
        {"MSG/EN/BAD.MSG.src", "key = nonsense\n[0]\nx\n"},
        {"LDE/BAD.LDE.src", "NoSuchCommand 1 2\n"},
        {"BMP/BAD.BMP.src", "size 2 2\npixels\nFF0000\n"},
        {"SND/BAD.WAV.src", "--bits 12\n"},
        {"TABLES.src", "user 1 1\n"},
        {"SCO.I32.src", "1 2 x\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        TempDir dir;
        // A valid source stands beside the bad one, so a tool that wrote files as it went would
        // leave this one behind and fail the test.
        Put(dir, "src/GOOD.INI.src", "Language=EN\n");
        Put(dir, std::string("src/") + c.file, c.text);
        auto run = RunTool("coursewrite", {dir.file("src"), dir.file("out")});
        EXPECT_NE(run.status, 0);
        EXPECT_NE(run.errors.find(fs::path(c.file).filename().string()), std::string::npos) << run.errors;
        EXPECT_FALSE(fs::exists(dir.file("out")));
        // Checks the parent folder too: a working folder with "out" in its name would be a
        // leftover of the failed build.
        for (const auto &entry : fs::directory_iterator(dir.path()))
            EXPECT_EQ(entry.path().filename().string().find("out"), std::string::npos) << entry.path();
    }
}

// An existing folder with foreign content must be refused by name and keep its files, unlike the
// rebuild over the tool's own output above.
TEST(Coursewrite, LeavesAFolderItDidNotMakeAlone) {
    TempDir dir;
    Put(dir, "src/A.INI.src", "x\n");
    Put(dir, "mine/NOTES.TXT", "keep me");
    auto run = RunTool("coursewrite", {dir.file("src"), dir.file("mine")});
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.errors.find("mine"), std::string::npos);
    EXPECT_EQ(ReadFileBytes(dir.file("mine/NOTES.TXT")), "keep me");
    // A source folder that does not exist and a call without an output folder must both fail.
    EXPECT_NE(RunTool("coursewrite", {dir.file("missing"), dir.file("out")}).status, 0);
    EXPECT_NE(RunTool("coursewrite", {dir.file("src")}).status, 0);
}
