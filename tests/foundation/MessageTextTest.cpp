/*
 * Checks the final text of messages read from catalogue files that each test builds in a temporary
 * folder. A message's format line says how its numbered arguments are written, and its text may
 * pull in other messages with %@ or single lines of a conversion catalogue with %#. Catalogues
 * named in references are looked for beside the one that is open. The options, the redirect name
 * and the conversion line are fields of the reader that steer later reads, so the tests set them
 * between calls.
 */
#include "foundation/CheckConstant.h"
#include "foundation/Messages.h"
#include "platform/files/SystemBox.h"
#include "tests/support/Catalogue.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using testsupport::MakeCatalogue;
using testsupport::TempDir;

namespace {

// Read once before the tests run, so that each reader here is opened with the same constant.
const int32_t kCheck = CheckConstant();

// The format and the text become the two lines of one catalogue entry, and an empty format is
// allowed.
struct TextCase {
    const char *format;
    const char *text;
    std::vector<MsgArg> args;
    std::string expected;
};

// One catalogue holding a message per case; each is read with its arguments.
void ExpectTexts(const std::vector<TextCase> &cases, const std::string &settings = "")
{
    TempDir dir;
    std::string source = "key = 321\n" + settings;
    // The index of a case is also its message number, which is how the second loop finds it again.
    for (size_t i = 0; i < cases.size(); ++i)
        source += "[" + std::to_string(i) + "] " + cases[i].format + "\n" + cases[i].text + "\n";
    TMessages m(MakeCatalogue(dir.file("T.MSG"), source).c_str(), kCheck);
    // Stops here if the catalogue did not open, since the text comparisons would then say nothing
    // useful.
    ASSERT_EQ(m.state, TMessages::STATE_OPEN);
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].text);
        // The number of arguments is passed along, so a placeholder beyond it can be left empty:
        // with two arguments, "a%3b" gives "ab".
        EXPECT_EQ(m.GetTextArgs(static_cast<uint32_t>(i), cases[i].args.data(), cases[i].args.size()),
                  cases[i].expected);
    }
}

TEST(MessageText, Placeholders)
{
    // A placeholder is a percent sign and one character, 1 to 9 or a to f in either case, so %a is
    // the tenth argument and %F the fifteenth; %0 and %G stay as written. This long argument is
    // cut to 80 characters before it is inserted, and the brackets around it remain.
    const std::string hundred(100, 'h');
    ExpectTexts({
        {"%s %d", "%1 and %2", {"text", 5}, "text and 5"},
        {"%s %d", "%2 before %1", {"text", 5}, "5 before text"},
        {"", "%0 and %G stay", {"x"}, "%0 and %G stay"},
        {"%s", "[%1]", {hundred}, "[" + hundred.substr(0, 80) + "]"},
        {"%.2f %.2lf", "%1|%2", {1.5, 1.5}, "1.50|1.50"},
        {"%5d %-4s %08.3f %lX", "[%1][%2][%3][%4]", {42, "ab", 3.14159, -1},
         "[   42][ab  ][0003.142][FFFFFFFF]"},
        {"%d %d %d %d %d %d %d %d %d %d %d %d %d %d %02d", "%a %F %f",
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, "10 15 15"},
        {"%s %s %s", "a%3b", {"x", "y"}, "ab"}, // no third argument: nothing
        {"", "%1 %2", {42, "x"}, "42 x"},     // an empty format formats texts
        {"%s", "%1 %% done", {"50"}, "50 %% done"},
        {"%s", "100%", {}, "100%"},
        {"%d", "%1", {"12"}, "12"},
        {"%02X", "#%1", {10}, "#0A"},
        {"%s", "%1", {"%r%[x%]"}, "x"}, // markup inside an argument is markup too
    });
}

TEST(MessageText, WithoutFormatsEveryArgumentIsAText)
{
    // The setting leaves the formats out of the catalogue, so the numbers 7 and 2.5 are written in
    // their plain form.
    ExpectTexts({{"", "%1/%2/%3", {"a", 7, 2.5}, "a/7/2.5"}}, "trailer = no\n");
}

TEST(MessageText, ShowNumbersAndNoMarkup)
{
    TempDir dir;
    TMessages m(MakeCatalogue(dir.file("N.MSG"), "[0]\n%r%[red%] %1\n[1]\nsee %@[0]\n").c_str(), kCheck);
    // Options are looked at on each read, so the open reader can be switched without opening it
    // again. Message 1 gets an @ after its number; it is the one that holds a reference.
    m.options = TMessages::OPT_SHOW_NUMBERS;
    EXPECT_STREQ(m.GetText(0, "x"), "#0");
    EXPECT_STREQ(m.GetText(1), "#1@");
    // This option leaves the codes in the text, but the arguments are still filled in.
    m.options = TMessages::OPT_NO_MARKUP;
    EXPECT_STREQ(m.GetText(0, "x"), "%r%[red%] x");
    m.options = 0;
    EXPECT_STREQ(m.GetText(0, "x"), "red x");
    // The normal read strips the codes and records the one span around "red".
    EXPECT_EQ(m.SpanCount(), 1u);
}

// COMMON.MSG beside OTHER.MSG and PROD.MSG (their own keys, checked with them), PLAIN.MSG (a zero
// header key: read with the reader's key and modulus) and BAD.MSG (cut short).
class References : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The option spoils the check of message 2. Reading it through message 9 below gives three
        // 0xFF bytes, as many as "bad" has letters.
        MakeCatalogue(dir.file("OTHER.MSG"), "key = 99\ncheck = key\n[0]\nzero\n[1]\nother one\n[2]\nbad\n",
                      {"check:2"});
        MakeCatalogue(dir.file("PROD.MSG"), "key = 5\ncheck = key\n[0]\nproduct\n");
        // key 4711 = 0x1267: clearing bytes 4 and 5 leaves a zero key in the header.
        MakeCatalogue(dir.file("PLAIN.MSG"), "key = 4711\n[0]\nborrowed key\n", {"byte:4:0", "byte:5:0"});
        // A catalogue cut to 30 bytes exists but cannot be used, so a reference to it inserts
        // nothing.
        MakeCatalogue(dir.file("BAD.MSG"), "[0]\nx\n", {"truncate:30"});
        // Each message tries one form of reference: by number within this catalogue, by name and
        // number in another one, through the redirect name, or malformed.
        path = MakeCatalogue(dir.file("COMMON.MSG"), "key = 4711\n"
                                                      "[0] %s\n"
                                                      "A%@[2]B\n"
                                                      "[1]\n"
                                                      "%@[OTHER 1]!\n"
                                                      "[2]\n"
                                                      "<%1 %@[3]>\n"
                                                      "[3]\n"
                                                      "three\n"
                                                      "[4]\n"
                                                      "%@[? 0]\n"
                                                      "[5]\n"
                                                      "x%@[3\n"
                                                      "[6]\n"
                                                      "%@[12] 5 more\n"
                                                      "[7]\n"
                                                      "a%@[word]b\n"
                                                      "[8]\n"
                                                      "(%@[OTHER 9]%@[OTHER -7]%@[BAD 0]%@[NONE 0])\n"
                                                      "[9]\n"
                                                      "%@[OTHER 2]\n"
                                                      "[10]\n"
                                                      "%@[PLAIN 0]\n"
                                                      "[11]\n"
                                                      "%@[ 3 ]%@[3]%@[-1]%@[+3]\n"
                                                      "[12]\n"
                                                      "%@[FR -1]\n"
                                                      "[13]\n"
                                                      "%@[..\\FR -1]\n");
    }
    // The folder must last as long as the readers, because the neighbouring catalogues are looked
    // up in it while messages are read.
    TempDir dir;
    std::string path;
};

TEST_F(References, BothFormsAndTheirLimits)
{
    TMessages m(path.c_str(), kCheck);
    ASSERT_EQ(m.state, TMessages::STATE_OPEN);
    // References are followed one level deep, so the %@[3] brought in by message 0 stays as text.
    // Message 8 inserts nothing for an unknown number, a negative one, an unusable catalogue and a
    // missing one. In message 11 blanks and a plus sign around the number are accepted and -1
    // gives nothing, which leaves "three" three times.
    struct Case {
        uint32_t n;
        std::string expected;
    } cases[] = {
        {0, "A<x %@[3]>B"}, // inserted as stored: its placeholders take this message's arguments
        {1, "other one!"},
        {4, ""},            // "?" with no redirect name: a catalogue named "?" does not exist
        {5, "xthree"},      // no closing ']': the text ends at the reference
        {6, " 5 more"},     // read as the named form "12]" 5
        {7, "ab"},
        {8, "()"},
        {9, std::string(3, '\xFF')},
        {10, "borrowed key"},
        {11, "threethreethree"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(m.GetText(c.n, "x"), c.expected);
    }
    // The question mark stands for the redirect name, so message 4 now reads message 0 of
    // PROD.MSG.
    std::strcpy(m.redirectName, "PROD");
    EXPECT_STREQ(m.GetText(4), "product");
}

TEST_F(References, MissingCataloguesAreReportedInAuthorMode)
{
    // The box log is shared by the whole process, so entries from earlier tests are cleared first.
    platform::ClearSystemBoxLog();
    TMessages m(path.c_str(), kCheck);
    // The box appears only in this mode; without it a missing catalogue just gives an empty text.
    m.debug = 1;
    m.GetText(8);
    auto boxes = platform::SystemBoxLog();
    ASSERT_EQ(boxes.size(), 1u); // NONE.MSG only: the others exist
    EXPECT_NE(boxes[0].caption.find("NONE.MSG"), std::string::npos);
    platform::ClearSystemBoxLog();
}

TEST_F(References, NegativeNumbersSetTheRedirectName)
{
    TMessages m(path.c_str(), kCheck);
    // A named reference with a negative number inserts nothing. It sets the redirect name to the
    // given folder followed by the open catalogue's own file name.
    EXPECT_STREQ(m.GetText(12), "");
    EXPECT_STREQ(m.redirectName, "FR\\COMMON.MSG");
    EXPECT_STREQ(m.GetText(13), "");
    EXPECT_EQ(std::string(m.redirectName), dir.path() + "/FR/COMMON.MSG");
    // A name that would not fit leaves no redirect rather than a cut path.
    TempDir other;
    std::string longName(300, 'n');
    TMessages l(MakeCatalogue(other.file("L.MSG"), "[0]\n%@[" + longName + " -1]\n[1]\nx\n").c_str(), kCheck);
    // The old value makes the outcome visible: a name that is too long must clear the redirect,
    // not leave the earlier one in force.
    std::strcpy(l.redirectName, "before");
    l.GetText(0);
    EXPECT_STREQ(l.redirectName, "");
}

// COMMON.MSG beside UNITS.CNV, COMMON.CNV and PROD.CNV.
TEST(MessageText, Conversions)
{
    TempDir dir;
    const std::string folder = dir.path();
    // With escapes on, \r and \n become real line ends, so message 0 holds two lines, bar and psi.
    // The reader's conversionLine chooses which of them is inserted.
    MakeCatalogue(dir.file("UNITS.CNV"), "escapes = yes\n"
                                         "[0]\nbar\\r\\npsi\\r\\n\n"
                                         "[1]\nonly\n"
                                         "[2]\na\\rb\\nc\n");
    // Without that setting the backslash and the n stay two ordinary characters.
    MakeCatalogue(dir.file("COMMON.CNV"), "[1]\nown\\nline\n", {});
    MakeCatalogue(dir.file("PROD.CNV"), "eol = lf\n[0]\nprod 0\nprod 1\n");
    std::string path = MakeCatalogue(dir.file("COMMON.MSG"), "[0]\n"
                                                             "p=%#[UNITS 0] end\n"
                                                             "[1]\n"
                                                             "%#[1]!\n"
                                                             "[2]\n"
                                                             "%#[? 0]\n"
                                                             "[3]\n"
                                                             "x%#[UNITS 0\n"
                                                             "[4]\n"
                                                             "(%#[UNITS 5]%#[UNITS 1]%#[MISSING 0]%#[word])\n"
                                                             "[5]\n"
                                                             "%#[UNITS 2]\n"
                                                             "[6]\n"
                                                             "z%#\n");
    struct Case {
        uint32_t n;
        std::string line0, line1;
    } cases[] = {
        {0, "p=bar end", "p=psi end"},
        {1, "own\\nline!", "!"}, // COMMON.CNV written without escapes: one line
        {2, "prod 0", "prod 1"},
        {3, "xbar", "xpsi"},
        {4, "(only)", "()"},
        {5, "a\r", "c"}, // a CR inside the line: its last character goes instead
        {6, "z", "z"},
    };
    TMessages m(path.c_str(), kCheck);
    // Needed for message 2, whose question mark then leads to PROD.CNV.
    std::strcpy(m.redirectName, "PROD");
    for (int line : {0, 1}) {
        // The choice is kept in the reader, so the same messages give other texts on the second
        // round.
        m.conversionLine = line;
        for (const auto &c : cases) {
            SCOPED_TRACE(std::to_string(c.n) + " line " + std::to_string(line));
            EXPECT_EQ(m.GetText(c.n), line == 0 ? c.line0 : c.line1);
        }
    }
    m.conversionLine = 7;
    EXPECT_STREQ(m.GetText(0), "p= end");
}

TEST(MessageText, OpenDoesNotFormatMessageZero)
{
    // A one-message catalogue is expanded at opening only for its references.
    TempDir dir;
    MakeCatalogue(dir.file("UNITS.CNV"), "[0]\nx\n");
    // The message has two placeholders as well as a reference, and at opening there are no
    // arguments to fill them with. Opening must succeed all the same and leave the redirect name
    // empty.
    TMessages m(MakeCatalogue(dir.file("ONE.MSG"), "[0] %s %lX\n%1 %2 %#[UNITS 0]\n").c_str(), kCheck);
    EXPECT_EQ(m.state, TMessages::STATE_OPEN);
    EXPECT_STREQ(m.redirectName, "");
    EXPECT_STREQ(m.GetText(0, "a", 255), "a FF x");
}

} // namespace
