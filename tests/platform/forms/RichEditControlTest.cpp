// The rich edit as a control: its runs drawn with their own fonts and colours, wrapped, scrolled.
#include <gtest/gtest.h>

#include "platform/forms/RichEdit.h"
#include "platform/testing/Driver.h"

using platform::testing::Driver;

namespace {

int Count(const TBitmap &b, const TRect &r, uint32_t pixel) {
    int n = 0;
    for (int y = r.Top; y < r.Bottom; ++y)
        for (int x = r.Left; x < r.Right; ++x)
            n += b.ScanLine(y)[x] == pixel;
    return n;
}

} // namespace

TEST(RichEditControl, DrawsRunsWrapsAndScrolls) {
    Driver d;
    TForm *form = NewForm<TForm>(Application);
    form->Name = "F";
    form->SetClientSize(300, 200);
    auto *edit = new TRichEdit(form);
    edit->Name = "Info";
    edit->SetParent(form);
    edit->SetBounds(0, 0, 200, 60);
    edit->SetScrollBars(ssVertical);
    edit->ReadOnly = true;
    form->Show();
    edit->SetText("plain red plain");
    edit->SetSelStart(6);
    edit->SetSelLength(3);
    edit->SelAttributes.SetColor(0x0000FF); // red in $00BBGGRR
    edit->SelAttributes.SetStyle(TRichEdit::fsBold);
    TBitmap &shot = d.Snapshot("F");
    EXPECT_GT(Count(shot, Bounds(0, 0, 200, 60), 0xFF0000), 10); // red ink somewhere
    EXPECT_EQ(1, edit->LineCount());
    // The text set through the control's caption reaches the model; long text wraps.
    edit->SetCaption("one two three four five six seven eight nine ten eleven twelve thirteen fourteen");
    EXPECT_EQ(edit->Caption(), edit->Text());
    int lines = edit->LineCount();
    EXPECT_GE(lines, 3);
    edit->SetText("a\nb\nc\nd\ne\nf\ng\nh");
    EXPECT_EQ(8, edit->LineCount());
    EXPECT_LT(edit->VisibleLines(), 8);
    d.Key("F.Info", VK_DOWN);
    EXPECT_EQ(1, edit->TopLine());
    d.Key("F.Info", VK_END);
    EXPECT_EQ(7, edit->TopLine());
    d.MouseDown("F.Info", mbLeft, 192, 3); // the scroll bar's up arrow
    EXPECT_EQ(6, edit->TopLine());
    edit->SetTopLine(100);
    EXPECT_EQ(7, edit->TopLine());
    std::string dump = d.Dump("F");
    EXPECT_NE(std::string::npos, dump.find("TRichEdit Info")) << dump;
    EXPECT_NE(std::string::npos, dump.find("topline=7"));
}
