#include "platform/files/Stream.h"

#include <gtest/gtest.h>

#include "platform/files/Errors.h"
#include "tests/support/TempDir.h"

using platform::Stream;
using testsupport::ReadFileBytes;
using testsupport::TempDir;
using testsupport::WriteFileBytes;

TEST(Stream, TextModeTranslatesLineEndsAndKeepsRawPositions) {
    TempDir dir;
    const std::string path = dir.file("t.txt");
    {
        auto s = Stream::Open(path, "wt");
        ASSERT_TRUE(s);
        EXPECT_EQ(6u, s->Write("ab\ncd\n", 6));
        EXPECT_EQ(8, s->Tell()); // raw bytes on disk
        EXPECT_TRUE(s->Close());
    }
    EXPECT_EQ("ab\r\ncd\r\n", ReadFileBytes(path));

    ASSERT_TRUE(WriteFileBytes(path, "a\r\nb\rc\r"));
    auto s = Stream::Open(path, "rt");
    ASSERT_TRUE(s);
    char buf[16] = {};
    EXPECT_EQ(2u, s->Read(buf, 2));
    EXPECT_EQ(std::string("a\n"), std::string(buf, 2));
    EXPECT_EQ(3, s->Tell());
    // A CR not followed by LF is an ordinary character, also at the very end.
    EXPECT_EQ(4u, s->Read(buf, 16));
    EXPECT_EQ(std::string("b\rc\r"), std::string(buf, 4));
    EXPECT_EQ(EOF, s->GetChar());
    EXPECT_TRUE(s->AtEnd());
    // Seeking to a raw offset lands where the line index expects it.
    ASSERT_TRUE(s->Seek(3, SEEK_SET));
    EXPECT_EQ('b', s->GetChar());

    auto b = Stream::Open(path, "rb");
    ASSERT_TRUE(b);
    EXPECT_EQ(7u, b->Read(buf, 16));
    EXPECT_EQ(std::string("a\r\nb\rc\r"), std::string(buf, 7));
}

TEST(Stream, OpenFailuresSetTheLastError) {
    TempDir dir;
    EXPECT_FALSE(Stream::Open(dir.file("missing"), "rt"));
    EXPECT_EQ(platform::ERROR_FILE_NOT_FOUND, platform::GetLastError());
    EXPECT_FALSE(Stream::Open(dir.file("x"), "q"));
    EXPECT_EQ(platform::ERROR_INVALID_PARAMETER, platform::GetLastError());
}

TEST(Stream, AWriteThatFailsOnlyAtFlushIsReported) {
    auto s = Stream::Open("/dev/full", "wb");
    ASSERT_TRUE(s);
    EXPECT_EQ(3u, s->Write("abc", 3)); // buffered
    EXPECT_FALSE(s->Flush());
    EXPECT_EQ(platform::ERROR_DISK_FULL, platform::GetLastError());
    EXPECT_FALSE(s->Close());
    EXPECT_TRUE(s->IsOpen()); // a failed flush keeps the stream
}
