/*
 * Checks a table of text settings indexed by key, the parser that fills it from key=value lines,
 * and the loader that reads such lines from an INI file named after the program. The first two
 * tests use Config objects of their own. The LoadIni tests work through process-wide state: the
 * program path must be set before loading, and it is put back to empty at the end so that later
 * tests are not affected.
 */
#include "foundation/Config.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "platform/files/Errors.h"
#include "platform/files/Path.h"
#include "platform/files/SystemBox.h"
#include "tests/support/TempDir.h"

using testsupport::ReadFileBytes;
using testsupport::TempDir;
using testsupport::WriteFileBytes;

TEST(Config, LinesSetValuesVerbatimByKey) {
    Config config;
    // A key that no line has set reads as an empty text, not as null.
    for (int key = 0; key < CFG_KEY_COUNT; ++key)
        EXPECT_STREQ("", config[key]);
    // Keys match in either case but must begin at the first character. The value is all that
    // follows the equals sign, with its blanks, quotes and semicolons.
    struct Case {
        const char *line;
        bool taken;
        int key;
        const char *value;
    } cases[] = {
        {"language=FR", true, CFG_LANGUAGE, "FR"},
        {"Language= FR ", true, CFG_LANGUAGE, " FR "},
        {" Language=DE", false, CFG_LANGUAGE, " FR "},
        {"Flag=", true, CFG_FLAG, ""},
        {"Unit=A", true, CFG_UNIT, "A"},
        {"Unit=B", true, CFG_UNIT, "B"},
        {"IPSERV=\"10.0.0.1\" ;x", true, CFG_IPSERV, "\"10.0.0.1\" ;x"},
        {"Random=1-3;5-7", true, CFG_RANDOM, "1-3;5-7"},
        {"[Sorbane]", false, CFG_RANDOM, "1-3;5-7"},
        {"Languag", false, CFG_LANGUAGE, " FR "},
        {"", false, CFG_LANGUAGE, " FR "},
    };
    // The rows share one Config and depend on their order: for a refused line, the expected value
    // is the one an earlier row stored.
    for (const Case &c : cases) {
        EXPECT_EQ(c.taken, ParseIniLine(config, c.line)) << c.line;
        EXPECT_STREQ(c.value, config[c.key]) << c.line;
    }
}

TEST(Config, SetStoresFormattedCopiesAndOldPointersStayValid) {
    Config config;
    char *before = config[CFG_GAZ];
    // The value holds percent signs, so it is passed as an argument; used as the format itself, it
    // would be read as conversions.
    EXPECT_TRUE(config.Set(CFG_GAZ, "%s", "R%d 50%"));
    EXPECT_STREQ("R%d 50%", config[CFG_GAZ]);
    char *first = config[CFG_GAZ];
    EXPECT_TRUE(config.Set(CFG_GAZ, "%s", "R134a"));
    EXPECT_STREQ("R%d 50%", first); // a pointer once read stays valid
    EXPECT_STREQ("", before);
    EXPECT_TRUE(config.Set(CFG_EVALUATE, "%d", 12));
    EXPECT_STREQ("12", config[CFG_EVALUATE]);
    EXPECT_TRUE(config.Set(CFG_EDITOR, "%s", std::string(300, 'e').c_str()));
    // A value is cut to 127 characters: 300 go in and 127 come out.
    EXPECT_EQ(std::string(127, 'e'), config[CFG_EDITOR]);
    // A key outside the table is refused by Set, and reading one still gives an empty text.
    EXPECT_FALSE(config.Set(16, "%s", "x"));
    EXPECT_FALSE(config.Set(-1, "%s", "x"));
    EXPECT_STREQ("", config[16]);
}

TEST(LoadIni, ReadsTheProgramsConfigurationFile) {
    TempDir dir;
    platform::SetProgramPath(dir.file("sorbane"));
    const std::string ini = dir.file("sorbane.INI");
    const std::string bytes =
        "; comment\r\n[Sorbane]\r\nLanguage=FR\r\n language=DE\r\nUnit=A\r\n\r\nunit=B \r\n"
        "Flag=-D -r TRACE.LOG\r\nRandom=";
    ASSERT_TRUE(WriteFileBytes(ini, bytes));
    // Loading must manage with read access only, and the byte comparison below shows that the file
    // is left as it was.
    ASSERT_EQ(0, ::chmod(ini.c_str(), 0444));
    platform::ClearSystemBoxLog();
    EXPECT_EQ(0, LoadIni());
    // The second language line begins with a blank, so it is no setting and FR stays. The second
    // unit line replaces A and keeps its trailing blank, while the CR LF is dropped.
    EXPECT_STREQ("FR", gConfig[CFG_LANGUAGE]);
    EXPECT_STREQ("B ", gConfig[CFG_UNIT]);
    EXPECT_STREQ("-D -r TRACE.LOG", gConfig[CFG_FLAG]);
    EXPECT_STREQ("", gConfig[CFG_RANDOM]);
    EXPECT_TRUE(platform::SystemBoxLog().empty());
    EXPECT_EQ(bytes, ReadFileBytes(ini));
    platform::SetProgramPath("");
}

TEST(LoadIni, AMissingFileShowsTheSystemErrorBoxWithCode2) {
    TempDir dir;
    platform::SetProgramPath(dir.file("prog.bin"));
    platform::ClearSystemBoxLog();
    EXPECT_EQ(-1, LoadIni());
    const auto log = platform::SystemBoxLog();
    ASSERT_EQ(1u, log.size());
    // The program's extension is replaced, so prog.bin looks for prog.INI. The box carries that
    // path as its text and the system's wording for error 2 as its caption.
    EXPECT_EQ(dir.file("prog.INI"), log[0].text);
    EXPECT_EQ(platform::ErrorText(2), log[0].caption);
    EXPECT_EQ(platform::BOX_ICON_ERROR, log[0].icon);
    EXPECT_EQ(platform::BOX_OK, log[0].buttons);
    platform::SetProgramPath("");
    platform::ClearSystemBoxLog();
}
