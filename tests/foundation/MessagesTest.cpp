/*
 * Writes small message catalogues into a temporary folder and opens them with TMessages to pin
 * down reading, entry checks, damage, formats, caching, reopening, versions, path lookup and
 * redirection. MakeCatalogue turns a short source text, with optional damage commands, into a file
 * and returns its path, which goes to the constructor or to Open. Results are read back through
 * GetRaw and GetText and from the object's public fields. The current folder, the program path and
 * the system box log are shared by the whole process, so tests that touch them hold a CwdGuard or
 * a BoxLog.
 */
#include "foundation/CheckConstant.h"
#include "foundation/Messages.h"
#include "platform/files/Path.h"
#include "platform/files/SystemBox.h"
#include "tests/support/Catalogue.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

using testsupport::MakeCatalogue;
using testsupport::ReadFileBytes;
using testsupport::TempDir;
using testsupport::WriteFileBytes;

namespace {

const int32_t kCheck = CheckConstant();

// Three messages, CR LF line ends, a trailer of formats.
const char kThree[] = "version = 4.2\n"
                      "[0] %d\n"
                      "first\n"
                      "[1] %s %s\n"
                      "two\n"
                      "lines\n"
                      "[2]\n"
                      "caf\xE9 \x80\xFF\n";

// The member initialiser of saved runs before the constructor body, so the old folder is recorded
// before the change. Declare the guard after any TempDir it points into: locals are destroyed in
// reverse order, so the process leaves the folder while the TempDir still exists.
struct CwdGuard {
    std::string saved = std::filesystem::current_path().string();
    explicit CwdGuard(const std::string &to) { std::filesystem::current_path(to); }
    // Runs on an early return from a failed ASSERT too, so later tests don't inherit the folder or
    // the program path.
    ~CwdGuard()
    {
        std::filesystem::current_path(saved);
        platform::SetProgramPath("");
    }
};

// Clears the log at both ends, so counts start from zero and nothing is left for the next test.
// boxes() returns a copy, so call it again after each action instead of keeping an old result.
struct BoxLog {
    BoxLog() { platform::ClearSystemBoxLog(); }
    ~BoxLog() { platform::ClearSystemBoxLog(); }
    std::vector<platform::SystemBoxRecord> boxes() const { return platform::SystemBoxLog(); }
};

TEST(Messages, ReadsEveryMessageWithEachKey)
{
    TempDir dir;
    // The same expectations must hold for zero, positive and negative keys: the key changes the
    // stored form, never the text that is read.
    for (int32_t key : {0, 4711, -123, 30011}) {
        SCOPED_TRACE(key);
        std::string path = MakeCatalogue(dir.file("K.MSG"), "key = " + std::to_string(key) + "\n" + kThree);
        TMessages m(path.c_str(), kCheck);
        ASSERT_EQ(m.state, TMessages::STATE_OPEN);
        EXPECT_EQ(m.messageCount, 3u);
        EXPECT_EQ(m.ScrambleKey(), key);
        EXPECT_STREQ(m.GetRaw(0), "first");
        EXPECT_STREQ(m.GetRaw(1), "two\nlines");
        EXPECT_STREQ(m.GetRaw(2), "caf\xE9 \x80\xFF");
        EXPECT_STREQ(m.GetRaw(3), "");
        EXPECT_STREQ(m.GetRaw(1000000), "");
        // The stored text keeps its CR LF: "two", two line-end bytes and "lines" make 10. The
        // other 5 bytes are the entry's fixed overhead, which an empty message has as well.
        EXPECT_EQ(m.EntryLength(1), 10u + 5u);
        EXPECT_EQ(m.EntryLength(3), 0u);
        // There is one format per message, and message 2's empty one counts.
        EXPECT_EQ(m.formatCount, 3u);
        EXPECT_STREQ(m.formatTable[1], "%s %s");
        // The option takes effect at the next read, without reopening. By default GetRaw drops the
        // CR, as the earlier check of message 1 shows.
        m.options = TMessages::OPT_KEEP_CR;
        EXPECT_STREQ(m.GetRaw(1), "two\r\nlines");
    }
}

TEST(Messages, EmptyMessagesAndCatalogues)
{
    TempDir dir;
    // Only message 1 has a text, but the count line makes three entries, so 0 and 2 exist and are
    // empty.
    TMessages m(MakeCatalogue(dir.file("E.MSG"), "count = 3\n[1]\nx\n").c_str(), kCheck);
    EXPECT_EQ(m.messageCount, 3u);
    EXPECT_EQ(m.EntryLength(0), 5u);
    EXPECT_STREQ(m.GetRaw(0), "");
    EXPECT_STREQ(m.GetRaw(1), "x");

    // A catalogue without messages is valid. Its state tells it apart from a corrupt one, which
    // also reports zero messages.
    TMessages none(MakeCatalogue(dir.file("N.MSG"), "count = 0\n").c_str(), kCheck);
    EXPECT_EQ(none.state, TMessages::STATE_OPEN);
    EXPECT_EQ(none.messageCount, 0u);
    EXPECT_STREQ(none.GetRaw(0), "");
}

TEST(Messages, LongEntriesGrowTheBuffer)
{
    TempDir dir;
    const std::string longText(3000, 'L');
    // Message 1 repeats "%1%@[0]" 30 times, each being the first argument followed by the whole of
    // message 0. The result is 30 * (3 + 3000) = 90090 characters, far more than any single entry
    // holds.
    std::string source = "key = 5\n[0]\n" + longText + "\n[1] %s\n";
    for (int i = 0; i < 30; ++i)
        source += "%1%@[0]";
    source += "\n";
    TMessages m(MakeCatalogue(dir.file("L.MSG"), source).c_str(), kCheck);
    // Checked before the first read, so opening alone must make the buffer larger than the longest
    // entry, 3000 characters plus 5 bytes of overhead.
    EXPECT_GT(m.bufferSize, 3000u + 5u);
    EXPECT_EQ(m.GetRaw(0), longText);
    std::string expected;
    for (int i = 0; i < 30; ++i)
        expected += "arg" + longText;
    EXPECT_EQ(m.GetText(1, "arg"), expected);
    // A plain read must still give the full text after the long expansion.
    EXPECT_EQ(m.GetRaw(0), longText);
}

TEST(Messages, EntryCheck)
{
    TempDir dir;
    // Byte 40 is the first byte of message 0's text: "first" becomes "Xirst", its check stays.
    std::string changed = MakeCatalogue(dir.file("C.MSG"), kThree, {"byte:40:88"});
    // A modulus of 0 turns the check off, so the altered text comes back as it stands.
    TMessages m(changed.c_str(), 0);
    EXPECT_STREQ(m.GetRaw(0), "Xirst");
    // The modulus is consulted at each read, so changing the field affects the open catalogue at
    // once.
    m.checkModulus = kCheck;
    // An entry that fails is not dropped: each of its characters is replaced by 0xFF, so the
    // length stays 5.
    EXPECT_EQ(std::string(m.GetRaw(0)), std::string(5, '\xFF'));
    EXPECT_STREQ(m.GetRaw(1), "two\nlines");
    m.checkModulus = kCheck + 1; // the wrong constant fails every non-empty entry
    EXPECT_EQ(std::string(m.GetRaw(2)), std::string(7, '\xFF'));

    // Here the stored check of message 2 is damaged and its text is intact. The failure stays with
    // that entry, and message 0 still reads normally.
    std::string badCheck = MakeCatalogue(dir.file("D.MSG"), kThree, {"check:2"});
    TMessages d(badCheck.c_str(), kCheck);
    EXPECT_STREQ(d.GetRaw(0), "first");
    EXPECT_EQ(std::string(d.GetRaw(2)), std::string(7, '\xFF'));
}

TEST(Messages, DamagedFilesOpenAsCorrupt)
{
    TempDir dir;
    const std::string source = std::string("key = 77\n") + kThree;
    // Each string is one damage applied to an otherwise good catalogue: cut files, entry offsets
    // that run backwards or past the end, entries that are too short, and wrong table or trailer
    // positions and sizes.
    const std::vector<std::string> damages = {
        "empty",           "truncate:10",     "truncate:30",   "truncate:60",
        "truncate:79",     "backwards:1",     "past-end:2",    "past-end:3",
        "short-entry:0",   "short-entry:2",   "first-offset:7", "first-offset:16",
        "first-offset:0xFFFFFFF0", "table-offset:2", "table-offset:0xFFFF",
        "trailer-size:0xFFFFFFFF", "trailer-size:100",
    };
    for (const auto &damage : damages) {
        SCOPED_TRACE(damage);
        std::string path = MakeCatalogue(dir.file("X.MSG"), source, {damage});
        TMessages m(path.c_str(), kCheck);
        EXPECT_FALSE(m.state == TMessages::STATE_OPEN);
        EXPECT_EQ(m.state, TMessages::STATE_CORRUPT);
        // A corrupt catalogue exposes no messages, even where the damage touches only one entry,
        // so reads fall back to the empty string.
        EXPECT_EQ(m.messageCount, 0u);
        EXPECT_STREQ(m.GetRaw(0), "");
        EXPECT_STREQ(m.GetText(1, "a", "b"), "");
        // Caching must cope with a catalogue that has no messages.
        m.CacheAll();
        EXPECT_EQ(m.formatCount, 0u);
    }
}

TEST(Messages, MissingFileIsReportedOnlyInAuthorMode)
{
    TempDir dir;
    BoxLog log;
    const std::string missing = dir.file("NONE.MSG");
    TMessages m(missing.c_str(), kCheck);
    // A missing file leaves the object closed, not corrupt: that state is for files that open but
    // hold bad data.
    EXPECT_EQ(m.state, TMessages::STATE_CLOSED);
    EXPECT_STREQ(m.GetText(0), "");
    EXPECT_TRUE(log.boxes().empty());

    m.debug = 1;
    EXPECT_FALSE(m.Open(missing.c_str(), kCheck));
    // ASSERT stops the test here, because the next checks index the first record.
    ASSERT_EQ(log.boxes().size(), 1u);
    EXPECT_EQ(log.boxes()[0].caption, missing);
    EXPECT_EQ(log.boxes()[0].text, "The system cannot find the file specified.");
    EXPECT_EQ(log.boxes()[0].icon, platform::BOX_ICON_INFORMATION);
    EXPECT_EQ(m.debug, 1); // opening keeps the debug flag

    // A folder exists but does not open: no report.
    std::filesystem::create_directory(dir.file("F.MSG"));
    EXPECT_FALSE(m.Open(dir.file("F.MSG").c_str(), kCheck));
    EXPECT_EQ(m.state, TMessages::STATE_CLOSED);
    EXPECT_EQ(log.boxes().size(), 1u);
}

TEST(Messages, TrailerFormats)
{
    TempDir dir;
    // With "open" the last format is lost: two messages give one format, and one message gives
    // none. With "yes" a lone empty format still counts, and with "no" there are none.
    struct Case {
        const char *source;
        std::vector<std::string> formats;
    } cases[] = {
        {"[0] %d\na\n[1] %s %s\nb\n", {"%d", "%s %s"}},
        {"trailer = open\n[0] %d\na\n[1] %s %s\nb\n", {"%d"}},
        {"key = -31\n[0] %d\na\n[1] %s %s\nb\n", {"%d", "%s %s"}},
        {"[0]\na\n[1] %lX\nb\n[2]\nc\n", {"", "%lX", ""}},
        {"trailer = no\n[0] %d\na\n", {}},
        {"trailer = yes\n[0]\na\n", {""}},
        {"trailer = open\n[0]\na\n", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.source);
        TMessages m(MakeCatalogue(dir.file("T.MSG"), c.source).c_str(), kCheck);
        ASSERT_EQ(m.state, TMessages::STATE_OPEN);
        // The sizes must agree before the loop indexes both lists.
        ASSERT_EQ(m.formatCount, c.formats.size());
        for (size_t i = 0; i < c.formats.size(); ++i)
            EXPECT_EQ(m.formatTable[i], c.formats[i]);
        EXPECT_STREQ(m.GetRaw(0), "a");
    }
    // A caller's table replaces the trailer's.
    TMessages m(MakeCatalogue(dir.file("T.MSG"), cases[0].source).c_str(), kCheck);
    // The null pointer ends the table. The empty string before it is a real entry, so the count is
    // 3.
    const char *table[] = {"%s", "%d %d", "", nullptr};
    m.SetArgFormats(table);
    EXPECT_EQ(m.formatCount, 3u);
    std::string conversion;
    // Asks for the second conversion of message 1, whose format is "%d %d".
    EXPECT_EQ(m.ArgKind(1, conversion, 2), ArgKindType::Int);
    EXPECT_EQ(conversion, "%d");
    // Message 7 lies beyond the three formats, and such arguments count as text.
    EXPECT_EQ(m.ArgKind(7, conversion, 1), ArgKindType::Text);
    // Null removes the table and does not bring the trailer's formats back. Reopening does that.
    m.SetArgFormats(nullptr);
    EXPECT_EQ(m.formatCount, 0u);
}

TEST(Messages, CacheKeepsTextsOfTheTimeOfCaching)
{
    TempDir dir;
    // No key is given, so the letters stand plainly in the file and can be replaced there. The
    // check is off because the replaced texts would fail it.
    std::string path = MakeCatalogue(dir.file("C.MSG"), "check = 0\n[0]\naaaa\n[1]\nbbbb\n[2]\ncccc\n");
    TMessages m(path.c_str(), 0);
    m.Cache(1);
    // Caching a message twice or asking for one out of range adds nothing, so the count stays 1.
    m.Cache(1);
    m.Cache(99);
    EXPECT_EQ(m.cacheKeys->Count(), 1u);
    // Rewrite the file's texts in place: cached messages do not change.
    std::string bytes = ReadFileBytes(path);
    // Each letter is replaced by one byte, so the entry offsets stay valid.
    for (char &c : bytes)
        if (c == 'a' || c == 'b' || c == 'c')
            c = 'z';
    ASSERT_TRUE(WriteFileBytes(path, bytes));
    EXPECT_STREQ(m.GetRaw(1), "bbbb");
    // Message 0 is not cached, so it is read from the file again and shows the new text.
    EXPECT_STREQ(m.GetRaw(0), "zzzz");
    m.Uncache(1);
    EXPECT_STREQ(m.GetRaw(1), "zzzz");
    m.CacheAll();
    EXPECT_EQ(m.cacheKeys->Count(), 3u);
    // After CacheAll the keys are 0, 1 and 2. Removing the first shifts the others, and the two
    // reads prove that keys and texts still match.
    m.Uncache(0); // positions of the later ones move down
    EXPECT_STREQ(m.GetRaw(2), "zzzz");
    EXPECT_STREQ(m.GetRaw(1), "zzzz");
    m.UncacheAll();
    EXPECT_EQ(m.cacheKeys->Count(), 0u);
    EXPECT_EQ(m.cachedTexts.Count(), 0u);
}

TEST(Messages, ReopenResetsTheCallersSettings)
{
    TempDir dir;
    std::string path = MakeCatalogue(dir.file("R.MSG"), kThree);
    TMessages m(path.c_str(), kCheck);
    m.Cache(0);
    m.options = TMessages::OPT_KEEP_CR | TMessages::OPT_SHOW_NUMBERS;
    m.conversionLine = 1;
    m.debug = 1;
    std::strcpy(m.redirectName, "PRODUCT");
    const char *table[] = {"%d", nullptr};
    m.SetArgFormats(table);
    // The modulus changes from kCheck to 0, so the check below proves that Open stores the new
    // one.
    ASSERT_TRUE(m.Open(path.c_str(), 0));
    EXPECT_EQ(m.options, 0);
    EXPECT_EQ(m.checkModulus, 0);
    EXPECT_EQ(m.conversionLine, 0);
    EXPECT_STREQ(m.redirectName, "");
    EXPECT_EQ(m.debug, 1);
    EXPECT_EQ(m.cacheKeys->Count(), 0u);
    EXPECT_EQ(m.formatCount, 3u); // the catalogue's own formats again
    m.Close();
    EXPECT_EQ(m.state, TMessages::STATE_CLOSED);
    EXPECT_EQ(m.messageCount, 0u);
    EXPECT_STREQ(m.GetRaw(0), "");
}

TEST(Messages, CheckVersion)
{
    TempDir dir;
    BoxLog log;
    TMessages m(MakeCatalogue(dir.file("V.MSG"), kThree).c_str(), kCheck);
    EXPECT_TRUE(m.CheckVersion(4, 2));
    // A lower minor number than the file's 4.2 is refused too. No box appears, as debug is still
    // 0.
    EXPECT_FALSE(m.CheckVersion(4, 0));
    EXPECT_TRUE(log.boxes().empty());
    m.debug = 1;
    EXPECT_FALSE(m.CheckVersion(11, 0));
    ASSERT_EQ(log.boxes().size(), 1u);
    // The caption carries the file's name and its own version, not the 11.0 asked for.
    EXPECT_EQ(log.boxes()[0].caption, "V.MSG 4.2");
    EXPECT_EQ(log.boxes()[0].text, "The data is invalid.");
}

TEST(Messages, RelativePathsComeFromTheProgramsFolder)
{
    TempDir cwd, prog;
    // The same relative name exists in both folders with different texts, so the text shows which
    // file was opened.
    MakeCatalogue(prog.file("MSG/EN/COMMON.MSG"), "[0]\nprogram folder\n");
    MakeCatalogue(cwd.file("MSG/EN/COMMON.MSG"), "[0]\ncurrent folder\n");
    MakeCatalogue(prog.file("SORBANE.MSG"), "[0]\nown catalogue\n");
    CwdGuard guard(cwd.path());
    platform::SetProgramPath(prog.file("SORBANE.EXE"));

    TMessages m("MSG\\EN\\COMMON.MSG", kCheck);
    EXPECT_EQ(m.state, TMessages::STATE_OPEN);
    EXPECT_STREQ(m.GetRaw(0), "program folder");
    // Letter case does not matter; the file must exist from the current folder as well.
    EXPECT_TRUE(m.Open("msg\\en\\common.msg", kCheck));
    EXPECT_STREQ(m.GetRaw(0), "program folder");
    std::filesystem::remove(cwd.file("MSG/EN/COMMON.MSG"));
    // The program folder's copy still exists, but the name no longer resolves from the current
    // folder, so opening fails.
    EXPECT_FALSE(m.Open("MSG\\EN\\COMMON.MSG", kCheck));

    // Without a path the catalogue is the one beside the program, with the program's name and the
    // extension .MSG.
    TMessages own(kCheck);
    EXPECT_STREQ(own.GetRaw(0), "own catalogue");
}

TEST(Messages, OneMessageCatalogueRedirects)
{
    TempDir dir;
    MakeCatalogue(dir.file("FR/COMMON.MSG"), "check = 0\n[0]\nfran\xE7\x61is\n[1]\ndeux\n", {"check:0"});
    MakeCatalogue(dir.file("MSG/FR/COMMON.MSG"), "[0]\nrelative\n[1]\nx\n");
    MakeCatalogue(dir.file("COMMON.MSG"), "[0]\n%@[FR -1]\n");
    // The first ".." steps off the file name and the second off EN, so from MSG/EN/COMMON.MSG the
    // path leads to MSG/FR. The words before the redirect do not stop it.
    MakeCatalogue(dir.file("MSG/EN/COMMON.MSG"), "[0]\nsee %@[..\\..\\FR -1]\n");
    MakeCatalogue(dir.file("LOOP.MSG"), "[0]\n%@[.. -1]\n");
    CwdGuard guard(dir.path());
    platform::SetProgramPath(dir.file("PROG.EXE"));

    TMessages m(dir.file("COMMON.MSG").c_str(), kCheck);
    ASSERT_EQ(m.state, TMessages::STATE_OPEN);
    // Two messages are the target's count. The catalogue that was named has one.
    EXPECT_EQ(m.messageCount, 2u);
    EXPECT_STREQ(m.GetRaw(0), "fran\xE7\x61is"); // opened without the entry check
    EXPECT_EQ(m.checkModulus, 0);
    EXPECT_STREQ(m.redirectName, "");

    EXPECT_TRUE(m.Open(dir.file("MSG/EN/COMMON.MSG").c_str(), kCheck));
    EXPECT_STREQ(m.GetRaw(0), "relative");

    // A catalogue that names itself is followed a bounded number of times.
    m.Open(dir.file("LOOP.MSG").c_str(), kCheck);
    // Its ".." leads back to the same file, so once the limit is reached the catalogue itself
    // stays open with its one message.
    EXPECT_EQ(m.state, TMessages::STATE_OPEN);
    EXPECT_EQ(m.messageCount, 1u);
}

} // namespace
