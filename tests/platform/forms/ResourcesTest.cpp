/*
 * Checks that pictures and cursors are found by name, and that the cursor calls reach the
 * simulated screen. A numbered cursor has to be entered in Screen before a control can show it by
 * that number.
 */
#include <gtest/gtest.h>

#include "platform/forms/Cursors.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/forms/Resources.h"
#include "platform/testing/Driver.h"

using platform::testing::Driver;

TEST(Resources, PicturesAndCursorsByNameAndTheSystemCursor) {
    Driver d;
    TBitmap flag(16, 11);
    flag.ScanLine(3)[4] = 0x00FF00;
    platform::RegisterBitmapResource("FR", flag);
    TBitmap out;
    ASSERT_TRUE(platform::LoadBitmapResource("fr", out));
    EXPECT_EQ(16, out.Width());
    EXPECT_EQ(0x00FF00u, out.ScanLine(3)[4]);
    // A failed load returns false and leaves the target alone: it still has the width of 16 from
    // the earlier picture.
    EXPECT_FALSE(platform::LoadBitmapResource("GB", out));
    EXPECT_EQ(16, out.Width());

    const CursorImage *found = platform::LoadCursorResource("curs01");
    ASSERT_NE(nullptr, found);
    // A program cursor by number: the control over which the mouse rests shows it.
    Screen->SetCursors(30, found);
    EXPECT_EQ(found, Screen->Cursors(30));
    TForm *form = NewForm<TForm>(Application);
    form->Name = "F";
    form->Show();
    auto *image = new TImage(form);
    image->Name = "Hot";
    image->SetParent(form);
    image->Cursor = 30;
    d.MouseMove("F.Hot", 3, 3);
    EXPECT_EQ(30, d.Backend().Cursor());

    // The display counter, the confinement and the position.
    EXPECT_EQ(-1, ShowCursor(false));
    EXPECT_EQ(0, ShowCursor(true));
    TRect area = Bounds(10, 20, 100, 50);
    ClipCursor(&area);
    EXPECT_TRUE(d.Backend().Clipped());
    EXPECT_EQ(area, d.Backend().Clip());
    ClipCursor(nullptr);
    EXPECT_FALSE(d.Backend().Clipped());
    SetCursorPos(33, 44);
    TPoint p;
    ASSERT_TRUE(GetCursorPos(&p));
    EXPECT_EQ((TPoint{33, 44}), p);
}
