/*
 * Checks the markup inside message texts and its painting into a rich edit control. ParseMarkup
 * removes the codes from the text in place and records spans whose positions refer to the stripped
 * text. RichEditApplyMarkup then reads those spans from the same reader and formats the control.
 * The order matters: parse first, give the stripped text to the control, then apply.
 */
#include "foundation/MessageMarkup.h"
#include "foundation/Messages.h"
#include "platform/forms/RichEdit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The expected font is the reader's default unless a case names another one.
struct Span {
    uint32_t start, length, colour, style;
    std::string font = "MS Sans Serif";
    bool operator==(const Span &) const = default;
};

std::ostream &operator<<(std::ostream &out, const Span &s)
{
    return out << "{" << s.start << "," << s.length << ",c" << s.colour << ",s" << s.style << "," << s.font << "}";
}

// A reader without a file: the markup defaults of an opening.
struct Reader {
    TMessages m{"", 0};

    std::vector<Span> Parse(std::string &text)
    {
        text.push_back('\0');
        m.ParseMarkup(text.data());
        // The parser shortens the text inside its own storage, so the string is cut at the new NUL
        // afterwards.
        text.resize(std::strlen(text.c_str()));
        std::vector<Span> spans;
        // An attribute keeps the style in its low four bits and the colour in the next four: 0x13
        // would be colour 1 with style 3.
        for (uint32_t i = 0; i < m.SpanCount(); ++i)
            spans.push_back({m.SpanStart(i), m.SpanLength(i), (m.spanAttributes.At(i) >> 4) & 15,
                             m.spanAttributes.At(i) & 15, m.spanFonts.At(i)});
        return spans;
    }
};

TEST(MessageMarkup, CodesAndSpans)
{
    // Codes act on spans opened after them, so a %r just after an opening does not colour that
    // span. Styles add up, with %o 1, %l 2, %s 4 and %i 8, so %s%i gives 12; of several colours
    // the last one counts. A span that is not closed keeps length 0. A font name is cut to 128
    // characters.
    const std::string font200(200, 'F');
    struct Case {
        std::string text;
        std::string stripped;
        std::vector<Span> spans;
    } cases[] = {
        {"%r%[red%] plain", "red plain", {{0, 3, 1, 0}}},
        {"%[%rx%]", "x", {{0, 1, 0, 0}}},
        {"a%]b%[c", "abc", {{2, 0, 0, 0}}},
        {"%r%o%]%[x%]", "x", {{0, 1, 0, 0}}},              // an unmatched ] resets to the defaults
        {"50 % %[x%]", "50 % x", {{5, 1, 0, 0}}},
        {"%$[Arial]%[x%]", "x", {{0, 1, 0, 0, "Arial"}}},
        {"%$[" + font200 + "]%[x%]", "x", {{0, 1, 0, 0, font200.substr(0, 128)}}},
        {"%[A%]%r%[B%[C%]%[D%]%]", "ABCD", {{0, 1, 0, 0}, {1, 3, 1, 0}, {2, 1, 1, 0}, {3, 1, 0, 0}}},
        {"%r%[a%[b%]%[c%]%]", "abc", {{0, 3, 1, 0}, {1, 1, 1, 0}, {2, 1, 1, 0}}},
        {"%o%l%[x%]%s%i%[y%]", "xy", {{0, 1, 0, 3}, {1, 1, 0, 12}}},
        {"%u%g%y%[x%]%w%k%[y%]", "xy", {{0, 1, 5, 0}, {1, 1, 4, 0}}},
        {"%i%r%[%u%[x%]y%]", "xy", {{0, 2, 1, 8}, {0, 1, 3, 8}}},
        {"100%", "100%", {}},
        {"%#1 %x %%", "%#1 %x %%", {}},
        {"%$", "", {}},
        {"%$x", "", {}},
        {"a%$[Courier%[x%]", "a", {}},                    // the font name runs to the end
        {"", "", {}},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.text);
        Reader r;
        std::string text = c.text;
        EXPECT_EQ(r.Parse(text), c.spans);
        EXPECT_EQ(text, c.stripped);
    }
}

TEST(MessageMarkup, SpanQueriesTakeTheFirstSpanAtAStart)
{
    Reader r;
    // Two spans start at position 2, the outer one with style 1 and colour 0, the inner one with
    // colour 1 as well. Queries by position answer from the outer one, which was opened first.
    std::string text = "ab%o%[%r%[c%]%]%$[Arial]%[d%]";
    r.Parse(text);
    EXPECT_EQ(text, "abcd");
    EXPECT_EQ(r.m.SpanStyle(2), 1u);
    EXPECT_EQ(r.m.SpanColour(2), 0u);
    EXPECT_STREQ(r.m.SpanFont(3), "Arial");
    // No span starts at position 0, so the answers are colour 0 and an empty font name.
    EXPECT_EQ(r.m.SpanColour(0), 0u);
    EXPECT_STREQ(r.m.SpanFont(0), "");
}

TEST(MessageMarkup, DeepNestingDoesNotBreak)
{
    Reader r;
    std::string text;
    for (int i = 0; i < 1500; ++i)
        text += "%[";
    text += "x";
    // There are 100 more closings than openings, and the surplus must do no harm.
    for (int i = 0; i < 1600; ++i)
        text += "%]";
    r.Parse(text);
    EXPECT_EQ(text, "x");
    EXPECT_EQ(r.m.SpanCount(), 1500u);
    // The outermost span encloses only the x, since the codes themselves take no room in the
    // stripped text.
    EXPECT_EQ(r.m.SpanLength(0), 1u);
}

// Runs of a control as (start, length, colour, style, font, size).
std::string Runs(const TRichEdit &edit)
{
    std::string out;
    for (const auto &run : edit.Runs()) {
        char buf[160];
        std::snprintf(buf, sizeof buf, "[%zu+%zu %06X s%u %s %d]", run.Start, run.Length, run.Attributes.Color,
                      run.Attributes.Style, run.Attributes.Name.c_str(), run.Attributes.Size);
        out += buf;
    }
    return out;
}

TEST(RichEditRuns, MarkupPaintedIntoTheControl)
{
    // Colours are written with blue first, so red is 0000FF. Marked text takes the control's size
    // 12 and the rest the reader's size 8. The control's Tag shifts the painting: with 1, the span
    // at 1+2 is painted at 2+2, and the first character keeps the control's own Tahoma.
    struct Case {
        const char *text;
        int tag;
        const char *runs;
    } cases[] = {
        {"a%r%o%[bc%]d", 0,
         "[0+1 000000 s0 MS Sans Serif 8][1+2 0000FF s1 MS Sans Serif 12][3+1 000000 s0 MS Sans Serif 8]"},
        {"a%r%o%[bc%]d", 1,
         "[0+1 000000 s0 Tahoma 12][1+1 000000 s0 MS Sans Serif 8][2+2 0000FF s1 MS Sans Serif 12]"},
        {"%g%l%s%i%[x%]%u%[y%]%y%[z%]%w%[w%]%k%[k%]", 0,
         "[0+1 00FF00 s14 MS Sans Serif 12][1+1 FF0000 s0 MS Sans Serif 12]" // closing resets the style
         "[2+1 00FFFF s0 MS Sans Serif 12][3+1 FFFFFF s0 MS Sans Serif 12][4+1 000000 s0 MS Sans Serif 12]"},
        {"%$[Arial]%[x%]y%[z", 0, "[0+1 000000 s0 Arial 12][1+2 000000 s0 MS Sans Serif 8]"},
        {"%[%r%[xy%]z%]", 0, "[0+3 000000 s0 MS Sans Serif 12]"}, // same start: the first span's format
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        Reader r;
        std::string text = c.text;
        r.Parse(text);
        TRichEdit edit;
        edit.Font.Name = "Tahoma";
        edit.Font.Size = 12;
        edit.Tag = c.tag;
        // The text must be in the control before the markup is applied, because the spans are only
        // positions in it.
        edit.SetText(text);
        RichEditApplyMarkup(edit, r.m);
        EXPECT_EQ(Runs(edit), c.runs);
        EXPECT_EQ(edit.SelLength(), 0);
    }
}

TEST(RichEditRuns, DefaultsComeFromTheReader)
{
    Reader r;
    // The value 48 follows the attribute layout: 48 / 16 = 3, the colour %u sets, which the
    // control shows as FF0000.
    r.m.SetFont(0, 48, 10, "A font name longer than twenty");
    // The default font name keeps 20 characters.
    EXPECT_STREQ(r.m.defaultFont, "A font name longer t");
    std::string text = "ab%[c%]";
    r.Parse(text);
    TRichEdit edit;
    edit.Font.Size = 9;
    edit.SetText(text);
    RichEditApplyMarkup(edit, r.m);
    // Unmarked text uses the reader's size 10, while the marked c uses the control's size 9.
    EXPECT_EQ(Runs(edit), "[0+2 FF0000 s0 A font name longer t 10][2+1 FF0000 s0 A font name longer t 9]");
}

} // namespace
