/*
 * Takes the '%' codes out of a message text in place, records the marked spans, and paints them
 * into a rich edit. ParseMarkup fills four parallel lists (start, length, attribute, font) with
 * one entry per span in opening order, and the Span lookups search them by start position.
 * Painting lays the default over the whole text first and the spans over it, so a later span wins
 * where two overlap. Font names read from the text belong to ownedFonts_, and the font list merely
 * points at them or at defaultFont.
 */
#include "foundation/MessageMarkup.h"

#include "foundation/Messages.h"
#include "platform/forms/RichEdit.h"

#include <algorithm>
#include <cstring>

namespace {

// The order sets the value: position plus 1, times 16, so 'r' is 16, 'u' 48 and 'w' 96.
// RichEditSetRun relies on these numbers.
constexpr char kColourLetters[] = "rgukyw";
// The position is the bit number: 'o' is 1, 'l' 2, 's' 4 and 'i' 8.
constexpr char kStyleLetters[] = "olsi";

// Position of a code letter in a list, -1 when it is not one.
int LetterIndex(const char *letters, char c)
{
    // strchr would find the list's own terminator, and a '%' at the end of the text would pass for
    // a code.
    if (c == '\0')
        return -1;
    const char *at = std::strchr(letters, c);
    return at ? static_cast<int>(at - letters) : -1;
}

} // namespace

// Entries of spanFonts may point at these names, so ParseMarkup clears that list first.
void TMessages::FreeSpanFonts()
{
    for (char *font : ownedFonts_)
        delete[] font;
    ownedFonts_.clear();
}

char *TMessages::ParseMarkup(char *text)
{
    spanStarts.Clear();
    spanLengths.Clear();
    spanAttributes.Clear();
    spanFonts.Clear();
    FreeSpanFonts();
    // Leaves after the lists are cleared, so that no spans of the previous text remain.
    if (text == nullptr || *text == '\0')
        return text;

    const uint32_t defaultAttribute = static_cast<uint32_t>(defaultStyle | defaultColour);
    uint32_t attribute = defaultAttribute;
    char *font = defaultFont;
    uint32_t position = 0;
    uint32_t nextSpan = 0;
    TArray<int> open(10); // start of each open span, its span number as the tag

    // Writing can share the buffer with reading, because codes are dropped and nothing is added:
    // out cannot overtake in.
    char *out = text;
    const char *in = text;
    while (*in) {
        if (*in != '%') {
            *out++ = *in++;
            ++position;
            continue;
        }
        const char code = in[1];
        int index;
        if ((index = LetterIndex(kColourLetters, code)) >= 0) {
            // Replaces the colour and keeps the four style bits; the style codes, in contrast, add
            // up.
            attribute = (attribute & 0x0F) | (static_cast<uint32_t>(index + 1) << 4);
            in += 2;
        } else if ((index = LetterIndex(kStyleLetters, code)) >= 0) {
            attribute |= 1u << index;
            in += 2;
        } else if (code == '[') {
            const int32_t top = open.Insert(static_cast<int32_t>(open.Count()), static_cast<int>(position));
            if (top >= 0 && open.SetTag(top, static_cast<int32_t>(nextSpan)) < 0)
                open.Remove(top); // deeper than the tags reach: the span stays open
            const int32_t at = static_cast<int32_t>(spanStarts.Count());
            // A span takes the attribute and font in force at its '['. With no default attribute,
            // "%r%[ab%]c" becomes "abc" with one span: start 0, length 2, attribute 16.
            spanStarts.Insert(at, position);
            spanLengths.Insert(at, 0);
            spanAttributes.Insert(at, attribute);
            spanFonts.Insert(at, font);
            ++nextSpan;
            in += 2;
        } else if (code == ']') {
            // A ']' without an open span sets no length, but still brings back the defaults.
            if (open.Count() > 0) {
                const int32_t top = static_cast<int32_t>(open.Count() - 1);
                const uint32_t start = static_cast<uint32_t>(open.At(top));
                const int32_t number = open.GetTag(top);
                open.Remove(top);
                if (number >= 0)
                    spanLengths.Set(number, position - start);
            }
            const uint32_t stillOpen = open.Count();
            if (stillOpen > 0 && stillOpen - 1 < spanAttributes.Count()) {
                attribute = spanAttributes.At(static_cast<int32_t>(stillOpen - 1));
                font = spanFonts.At(static_cast<int32_t>(stillOpen - 1));
            } else {
                attribute = defaultAttribute;
                font = defaultFont;
            }
            in += 2;
        } else if (code == '$') {
            in += 2;
            // "%$[Arial]" skips the '[' and takes "Arial". Without a ']' the name runs to the end
            // of the text.
            if (*in)
                ++in; // the character after "%$"
            const char *name = in;
            while (*in && *in != ']')
                ++in;
            const size_t length = std::min<size_t>(static_cast<size_t>(in - name), MARKUP_FONT_CHARS);
            char *copy = new char[length + 1];
            std::memcpy(copy, name, length);
            copy[length] = '\0';
            ownedFonts_.push_back(copy);
            font = copy;
            if (*in == ']')
                ++in;
        } else {
            *out++ = *in++; // the '%' stays; the next character is read on its own
            ++position;
        }
    }
    *out = '\0';
    return text;
}

namespace {

// When several spans start at the same position, the one opened first answers.
int32_t FirstSpanAt(TArray<unsigned int> &starts, uint32_t start)
{
    for (uint32_t i = 0; i < starts.Count(); ++i)
        if (starts.At(static_cast<int32_t>(i)) == start)
            return static_cast<int32_t>(i);
    return -1;
}

} // namespace

const char *TMessages::SpanFont(uint32_t start)
{
    const int32_t i = FirstSpanAt(spanStarts, start);
    const char *font = i >= 0 ? spanFonts.At(i) : nullptr;
    return font ? font : "";
}

uint32_t TMessages::SpanColour(uint32_t start)
{
    const int32_t i = FirstSpanAt(spanStarts, start);
    return i >= 0 ? (spanAttributes.At(i) >> 4) & 0x0F : 0;
}

uint32_t TMessages::SpanStyle(uint32_t start)
{
    const int32_t i = FirstSpanAt(spanStarts, start);
    return i >= 0 ? spanAttributes.At(i) & 0x0F : 0;
}

void RichEditSetRun(TRichEdit &control, uint32_t start, uint32_t length, uint32_t colour,
                    uint32_t style, const char *font, int32_t size)
{
    control.SetSelStart(static_cast<int>(start) + control.Tag);
    control.SetSelLength(static_cast<int>(length));
    // The red component is in the lowest byte, so 0x0000FF is red and 0xFF0000 blue.
    uint32_t rgb = 0x000000;
    switch (colour) {
    case 16: rgb = 0x0000FF; break;
    case 32: rgb = 0x00FF00; break;
    case 48: rgb = 0xFF0000; break;
    case 80: rgb = 0x00FFFF; break;
    case 96: rgb = 0xFFFFFF; break;
    default: break;
    }
    control.SelAttributes.SetColor(rgb);
    uint8_t styles = 0;
    if (style & 1)
        styles |= TRichEdit::fsBold;
    if (style & 2)
        styles |= TRichEdit::fsUnderline;
    if (style & 4)
        styles |= TRichEdit::fsStrikeOut;
    if (style & 8)
        styles |= TRichEdit::fsItalic;
    // Set even when no bit is on, which clears the style an earlier run left there.
    control.SelAttributes.SetStyle(styles);
    if (font && *font)
        control.SelAttributes.SetName(font);
    if (size != 0)
        control.SelAttributes.SetSize(size);
}

void RichEditApplyDefault(TRichEdit &control, const TMessages &reader)
{
    RichEditSetRun(control, 0, static_cast<uint32_t>(control.Text().size()),
                   static_cast<uint32_t>(reader.defaultColour), 0, reader.defaultFont, reader.defaultSize);
    control.SetSelLength(0);
}

void RichEditApplyMarkup(TRichEdit &control, TMessages &reader)
{
    RichEditApplyDefault(control, reader);
    for (uint32_t i = 0; i < reader.SpanCount(); ++i) {
        const uint32_t start = reader.SpanStart(i);
        // SpanColour gives the code from 1 up, while RichEditSetRun expects it times 16.
        RichEditSetRun(control, start, reader.SpanLength(i), reader.SpanColour(start) * 16,
                       reader.SpanStyle(start), reader.SpanFont(start), control.Font.Size);
    }
    control.SetSelLength(0);
}
