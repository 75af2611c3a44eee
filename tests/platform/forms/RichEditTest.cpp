/*
 * Checks the selection of a rich edit and the character attributes set through it, on an edit
 * built without a form. Both tests set the start before the length, since a new start drops the
 * old length, and then read positions, attributes or runs back.
 */
#include "platform/forms/RichEdit.h"

#include <gtest/gtest.h>

namespace {

TEST(RichEdit, SelectionIsClampedToTheText)
{
    TRichEdit edit;
    edit.SetText("hello");
    struct Case {
        int start, length, selStart, selLength;
    } cases[] = {{1, 3, 1, 3}, {4, 10, 4, 1}, {-2, 2, 0, 2}, {9, 1, 5, 0}, {2, -1, 2, 0}};
    // The start is clamped first, the length then to what is left after it: in five characters, 4
    // and 10 give 4 and 1, while 9 and 1 give 5 and 0.
    for (const auto &c : cases) {
        edit.SetSelStart(c.start);
        edit.SetSelLength(c.length);
        EXPECT_EQ(edit.SelStart(), c.selStart);
        EXPECT_EQ(edit.SelLength(), c.selLength);
    }
    edit.SetSelLength(3);
    edit.SetSelStart(1); // a new start empties the selection
    EXPECT_EQ(edit.SelLength(), 0);
}

TEST(RichEdit, SelectionAttributesChangeTheSelectedCharactersOnly)
{
    TRichEdit edit;
    edit.Font.Name = "Tahoma";
    edit.SetText("abcdef");
    edit.SetSelStart(1);
    edit.SetSelLength(2);
    edit.SelAttributes.SetColor(0x0000FF);
    edit.SelAttributes.SetStyle(TRichEdit::fsBold | TRichEdit::fsItalic);
    edit.SetSelStart(2);
    edit.SetSelLength(3);
    edit.SelAttributes.SetName("Arial");
    edit.SelAttributes.SetSize(14);
    edit.SetSelStart(5); // an empty selection changes nothing
    edit.SelAttributes.SetColor(0x00FF00);

    EXPECT_EQ(edit.AttributesAt(0).Name, "Tahoma");
    EXPECT_EQ(edit.AttributesAt(2).Color, 0x0000FFu);
    EXPECT_EQ(edit.AttributesAt(2).Name, "Arial");
    EXPECT_EQ(edit.AttributesAt(5).Color, 0u);
    edit.SetSelStart(1);
    EXPECT_EQ(edit.SelAttributes.Style(), TRichEdit::fsBold | TRichEdit::fsItalic);
    EXPECT_EQ(edit.SelAttributes.Size(), 8);

    auto runs = edit.Runs();
    // The two overlapping changes cut the text into a, b, c, de and f; c carries both, so it joins
    // neither neighbour.
    ASSERT_EQ(runs.size(), 5u);
    EXPECT_EQ(runs[1].Start, 1u);
    EXPECT_EQ(runs[1].Length, 1u);
    EXPECT_EQ(runs[3].Start, 3u);
    EXPECT_EQ(runs[3].Length, 2u);
    EXPECT_EQ(runs[3].Attributes.Size, 14);

    edit.SetText("new");
    EXPECT_EQ(edit.Runs().size(), 1u);
    EXPECT_EQ(edit.SelStart(), 0);
}

} // namespace
