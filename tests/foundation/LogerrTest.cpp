/*
 * Checks a file object that indexes the lines of a text file, reads them by number or in sequence,
 * and writes formatted lines ended by CR LF. Readers size their buffer from the longest line plus
 * one for the ending NUL. An object without an open file refuses both reading and writing. The
 * trace helpers build on it by appending runs between a start stamp and an end stamp. Written
 * files are compared only after the writing object has gone out of scope.
 */
#include "foundation/Logerr.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"

using testsupport::ReadFileBytes;
using testsupport::TempDir;
using testsupport::WriteFileBytes;

namespace {

// Every line of a file read in sequence.
std::vector<std::string> ReadAll(TLogerr &log) {
    std::vector<std::string> lines;
    std::vector<char> buf(static_cast<size_t>(log.LongestLine()) + 1);
    // Line number 0 asks for the line after the one last read, and the loop ends when ReadLine
    // refuses to go past the last one.
    while (log.ReadLine(buf.data(), 0))
        lines.emplace_back(buf.data());
    return lines;
}

} // namespace

// The count is the number of line feeds plus one, so "a\nb\n" has three lines, the last one empty,
// and an empty file has one. A CR before the line feed is not part of the line.
TEST(TLogerr, IndexesLinesOfTextFiles) {
    TempDir dir;
    const std::string path = dir.file("f.txt");
    struct Case {
        const char *bytes;
        std::vector<std::string> lines;
    } cases[] = {
        {"", {""}},
        {"a\nb", {"a", "b"}},
        {"a\nb\n", {"a", "b", ""}},
        {"k=1\r\n\r\nk=\xff\r\n", {"k=1", "", "k=\xff", ""}},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(WriteFileBytes(path, c.bytes));
        TLogerr log(path.c_str(), 32, '\n');
        ASSERT_TRUE(log.Opened());
        EXPECT_EQ(static_cast<int>(c.lines.size()), log.LineCount()) << c.bytes;
        // Short files report 1024, so a buffer of 1025 is enough for them.
        EXPECT_EQ(1024, log.LongestLine());
        EXPECT_EQ(c.lines, ReadAll(log)) << c.bytes;
        char buf[1025];
        EXPECT_FALSE(log.ReadLine(buf, 0)); // past the last line
    }

    ASSERT_TRUE(WriteFileBytes(path, "one\r\ntwo\r\nthree\r\n"));
    TLogerr log(path.c_str(), 32, '\n');
    char buf[1025];
    ASSERT_TRUE(log.ReadLine(buf, 2));
    EXPECT_STREQ("two", buf);
    ASSERT_TRUE(log.ReadLine(buf, 0));
    EXPECT_STREQ("three", buf);
    EXPECT_FALSE(log.ReadLine(buf, 5));
    EXPECT_FALSE(log.SeekLine(0));
    ASSERT_TRUE(log.ReadLine(buf, 1));
    EXPECT_STREQ("one", buf);
}

TEST(TLogerr, LongestLineSizesTheBuffer) {
    TempDir dir;
    const std::string path = dir.file("long.txt");
    const std::string longLine(1500, 'q');
    ASSERT_TRUE(WriteFileBytes(path, "short\r\n" + longLine + "\r\nend"));
    TLogerr log(path.c_str(), 32, '\n');
    // The length includes the line end: 1500 characters plus CR LF make 1502, which is above the
    // 1024 reported for short files.
    EXPECT_EQ(1502, log.LongestLine());
    std::vector<char> buf(static_cast<size_t>(log.LongestLine()) + 1);
    ASSERT_TRUE(log.ReadLine(buf.data(), 2));
    EXPECT_EQ(longLine, buf.data());
}

TEST(TLogerr, ManyLinesKeepTheirOffsetsAsTheIndexGrows) {
    TempDir dir;
    const std::string path = dir.file("many.txt");
    std::string content;
    for (int i = 0; i < 5000; ++i)
        content += "line " + std::to_string(i) + "\r\n";
    ASSERT_TRUE(WriteFileBytes(path, content));
    TLogerr log(path.c_str(), 32, '\n');
    ASSERT_EQ(5001, log.LineCount());
    std::vector<char> buf(static_cast<size_t>(log.LongestLine()) + 1);
    for (int n : {1, 10, 11, 21, 2560, 5000}) {
        ASSERT_TRUE(log.ReadLine(buf.data(), n));
        EXPECT_EQ("line " + std::to_string(n - 1), buf.data());
    }
    ASSERT_TRUE(log.ReadLine(buf.data(), 5001));
    EXPECT_STREQ("", buf.data());
    EXPECT_FALSE(log.ReadLine(buf.data(), 5002));
}

TEST(TLogerr, WritesLinesWithoutTouchingTheCallersText) {
    TempDir dir;
    const std::string path = dir.file("w.txt");
    {
        TLogerr log(path.c_str(), 16, '\n');
        ASSERT_TRUE(log.Opened());
        const char *literal = "two\nparts"; // read-only storage: must not be written to
        // The line feed inside the text becomes a blank in the file, so that one call gives one
        // line. The literal itself must keep it.
        EXPECT_TRUE(log.WriteLine(literal));
        EXPECT_STREQ("two\nparts", literal);
        EXPECT_TRUE(log.Printf("#scan %2d: %s %s", 3, "a", "b"));
        // A text longer than the buffer is cut, never overrun.
        EXPECT_TRUE(log.Printf("%s", std::string(5000, 'x').c_str()));
    }
    // Of the 5000 characters, 2 + 1024 - 1 = 1025 are kept, and the CR LF still follows the cut
    // text. The width in %2d puts the second blank before the 3.
    const std::string expected =
        "two parts\r\n#scan  3: a b\r\n" + std::string(2 + 1024 - 1, 'x') + "\r\n";
    EXPECT_EQ(expected, ReadFileBytes(path));
}

TEST(TLogerr, ClosedLogWritesNothing) {
    TempDir dir;
    TLogerr closed;
    EXPECT_FALSE(closed.Opened());
    EXPECT_EQ(0, closed.LongestLine());
    EXPECT_FALSE(closed.Printf("start %d", 1));
    EXPECT_FALSE(closed.WriteLine("x"));
    char buf[8];
    // Eight bytes are enough here because a closed object has no line to copy.
    EXPECT_FALSE(closed.ReadLine(buf, 0));

    TLogerr missing(dir.file("none.txt").c_str(), 32, '\n');
    EXPECT_FALSE(missing.Opened());
    EXPECT_FALSE(missing.Printf("x"));
    EXPECT_TRUE(ReadFileBytes(dir.file("none.txt")).empty());
    // An empty file would also read back as no bytes, so only this check shows that the failed
    // opening did not create one.
    EXPECT_FALSE(std::ifstream(dir.file("none.txt")).good());
}

TEST(TraceLog, AppendsStampedRunsWithCtimeLines) {
    TempDir dir;
    const std::string path = dir.file("TRACE.LOG");
    // The second run opens the same path again and must add to what the first run left there.
    for (int run = 0; run < 2; ++run) {
        TLogerr log;
        ASSERT_TRUE(OpenTraceLog(log, path.c_str()));
        EXPECT_TRUE(log.Printf("LDE# run %d", run));
        EXPECT_TRUE(WriteTraceEnd(log));
    }
    // ctime's own line feed becomes a blank, then the line's CR LF.
    const std::string stamp = R"([A-Z][a-z]{2} [A-Z][a-z]{2} [ 123]\d \d\d:\d\d:\d\d \d{4} \r\n)";
    // The match has to cover the whole file, so each run gives exactly one start stamp, one text
    // line and one end stamp. The stamp pattern allows a blank before a one-digit day, as ctime
    // writes it.
    const std::regex expected(">>" + stamp + "LDE# run 0\r\n<<" + stamp + ">>" + stamp +
                              "LDE# run 1\r\n<<" + stamp);
    const std::string bytes = ReadFileBytes(path);
    EXPECT_TRUE(std::regex_match(bytes, expected)) << bytes;
}
