/*
 * Draws on small bitmaps through their canvases and checks single pixels or counts of changed
 * ones. The first tests cover block copies: raster operations, clipping, overlap within one
 * picture and stretching. The later ones cover shapes, lines, text and text layout. Expected
 * values are worked out from the inputs, except for text, where sizes depend on the installed font
 * and are compared with ranges or with other measurements.
 */
#include "platform/graphics/Canvas.h"

#include <gtest/gtest.h>

#include "platform/graphics/Bitmap.h"

namespace {

void Fill(TBitmap &b, uint32_t pixel) {
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x)
            b.ScanLine(y)[x] = pixel;
}

// Counts the pixels of r that differ from the given one, right and bottom edges excluded. r must
// lie inside the bitmap, as nothing here clips it.
int CountNot(const TBitmap &b, const TRect &r, uint32_t pixel) {
    int n = 0;
    for (int y = r.Top; y < r.Bottom; ++y)
        for (int x = r.Left; x < r.Right; ++x)
            n += b.ScanLine(y)[x] != pixel;
    return n;
}

} // namespace

TEST(Canvas, RasterOperationsCombinePixels) {
    struct Case {
        uint32_t rop;
        uint32_t expected;
    };
    // The two values overlap in part, so each operation below has a result of its own: SRCAND
    // gives 0x30300C, SRCERASE 0xC0C003. Inverted results are masked to 24 bits because ~ also
    // sets the top byte.
    const uint32_t s = 0x00F0F00F, d = 0x003C3C3C;
    const Case cases[] = {
        {SRCCOPY, s},        {SRCAND, s & d},     {SRCPAINT, s | d},   {SRCINVERT, s ^ d},
        {NOTSRCCOPY, ~s & 0xFFFFFF}, {SRCERASE, s & ~d & 0xFFFFFF}, {MERGEPAINT, (~s | d) & 0xFFFFFF},
        {BLACKNESS, 0},      {WHITENESS, 0xFFFFFF}, {DSTINVERT, ~d & 0xFFFFFF},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.rop);
        TBitmap src(4, 4), dst(4, 4);
        Fill(src, s);
        Fill(dst, d);
        // The 2 by 2 block at 1, 1 covers rows and columns 1 and 2, so the corners 0, 0 and 3, 3
        // show whether anything spilled over.
        ASSERT_TRUE(BitBlt(*dst.Canvas(), 1, 1, 2, 2, *src.Canvas(), 0, 0, c.rop));
        EXPECT_EQ(c.expected, dst.ScanLine(1)[1]);
        EXPECT_EQ(c.expected, dst.ScanLine(2)[2]);
        EXPECT_EQ(d, dst.ScanLine(0)[0]);
        EXPECT_EQ(d, dst.ScanLine(3)[3]);
    }
}

TEST(Canvas, MaskThenPictureDrawsOnlyTheShape) {
    // The scene's transparency: the mask (white outside the shape, black inside) with SRCAND,
    // then the picture (black outside) with SRCPAINT.
    TBitmap scene(3, 1), mask(3, 1), picture(3, 1);
    uint32_t back[3] = {0x102030, 0x405060, 0x708090};
    for (int x = 0; x < 3; ++x)
        scene.ScanLine(0)[x] = back[x];
    mask.ScanLine(0)[0] = 0xFFFFFF;
    mask.ScanLine(0)[1] = 0x000000;
    mask.ScanLine(0)[2] = 0xFFFFFF;
    picture.ScanLine(0)[1] = 0xFF00FF;
    // AND with white keeps the background, AND with black clears the hole that the OR then fills.
    // In the other order the mask would erase the shape just painted.
    BitBlt(*scene.Canvas(), 0, 0, 3, 1, *mask.Canvas(), 0, 0, SRCAND);
    BitBlt(*scene.Canvas(), 0, 0, 3, 1, *picture.Canvas(), 0, 0, SRCPAINT);
    EXPECT_EQ(back[0], scene.ScanLine(0)[0]);
    EXPECT_EQ(0xFF00FFu, scene.ScanLine(0)[1]);
    EXPECT_EQ(back[2], scene.ScanLine(0)[2]);
}

TEST(Canvas, BlitsAreClippedAtEveryEdge) {
    TBitmap src(4, 4), dst(6, 6);
    Fill(src, 0xFFFFFF);
    // Partly outside the destination on the left and top, partly outside the source.
    BitBlt(*dst.Canvas(), -2, -1, 5, 5, *src.Canvas(), 0, 0, SRCCOPY);
    // The four source columns land on -2 to 1 and the four rows on -1 to 2, so columns 0 and 1 of
    // rows 0 to 2 turn white.
    EXPECT_EQ(0xFFFFFFu, dst.ScanLine(0)[0]);
    EXPECT_EQ(0xFFFFFFu, dst.ScanLine(2)[1]);
    EXPECT_EQ(0u, dst.ScanLine(0)[2]); // beyond the source's width
    EXPECT_EQ(0u, dst.ScanLine(3)[0]); // beyond its height
    // The canvas clip holds too.
    TBitmap d2(6, 6);
    d2.Canvas()->SetClip(Bounds(1, 1, 2, 2));
    BitBlt(*d2.Canvas(), 0, 0, 6, 6, *src.Canvas(), 0, 0, SRCCOPY);
    EXPECT_EQ(4, CountNot(d2, Bounds(0, 0, 6, 6), 0));
    // Beyond the far edges: nothing at all, no fault.
    BitBlt(*dst.Canvas(), 100, 100, 5, 5, *src.Canvas(), 0, 0, SRCCOPY);
    BitBlt(*dst.Canvas(), 0, 0, 5, 5, *src.Canvas(), 50, -70, SRCCOPY);
}

TEST(Canvas, OverlappingCopiesWithinOnePicture) {
    for (int direction : {-1, 1}) {
        SCOPED_TRACE(direction);
        TBitmap b(1, 6);
        for (int y = 0; y < 6; ++y)
            b.ScanLine(y)[0] = static_cast<uint32_t>(y + 1);
        // Direction 1 moves rows 0 to 4 down by one, -1 moves rows 1 to 5 up by one. A copy that
        // ran downwards in the first case would read rows it had just written and smear the value
        // 1 over the whole column.
        BitBlt(*b.Canvas(), 0, direction > 0 ? 1 : 0, 1, 5, *b.Canvas(), 0, direction > 0 ? 0 : 1, SRCCOPY);
        for (int y = 0; y < 5; ++y) {
            int at = direction > 0 ? y + 1 : y;
            int from = direction > 0 ? y : y + 1;
            EXPECT_EQ(static_cast<uint32_t>(from + 1), b.ScanLine(at)[0]);
        }
        TBitmap h(6, 1);
        for (int x = 0; x < 6; ++x)
            h.ScanLine(0)[x] = static_cast<uint32_t>(x + 1);
        // Here the old destination counts as well as the source. Pixel 1 becomes 2 ^ 1 = 3; if
        // pixel 2 then read that new value it would give 3 ^ 3 = 0 instead of 3 ^ 2 = 1.
        BitBlt(*h.Canvas(), 1, 0, 5, 1, *h.Canvas(), 0, 0, SRCINVERT);
        for (int x = 1; x < 6; ++x)
            EXPECT_EQ(static_cast<uint32_t>(x + 1) ^ static_cast<uint32_t>(x), h.ScanLine(0)[x]);
    }
}

TEST(Canvas, StretchCopiesByNearestPixelsAndMirrors) {
    TBitmap src(2, 2), dst(4, 4);
    src.ScanLine(0)[0] = 1;
    src.ScanLine(0)[1] = 2;
    src.ScanLine(1)[0] = 3;
    src.ScanLine(1)[1] = 4;
    dst.Canvas()->CopyRect(Bounds(0, 0, 4, 4), *src.Canvas(), Bounds(0, 0, 2, 2));
    const uint32_t up[4][4] = {{1, 1, 2, 2}, {1, 1, 2, 2}, {3, 3, 4, 4}, {3, 3, 4, 4}};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(up[y][x], dst.ScanLine(y)[x]);
    TBitmap mirrored(2, 2);
    // A width of -2 from x 2 covers columns 1 and 0, running leftwards, so the source's left pixel
    // ends up on the right.
    StretchBlt(*mirrored.Canvas(), 2, 0, -2, 2, *src.Canvas(), 0, 0, 2, 2, SRCCOPY);
    EXPECT_EQ(2u, mirrored.ScanLine(0)[0]);
    EXPECT_EQ(1u, mirrored.ScanLine(0)[1]);
    TBitmap down(1, 1);
    // Shrinking picks one source pixel, the top left, and does not average the four.
    StretchBlt(*down.Canvas(), 0, 0, 1, 1, *src.Canvas(), 0, 0, 2, 2, SRCCOPY);
    EXPECT_EQ(1u, down.ScanLine(0)[0]);
    // An operation without source fills the whole destination, even where the source
    // rectangle lies past the source picture.
    TBitmap filled(4, 4);
    filled.Canvas()->Brush.Color = static_cast<TColor>(0x0000FF);
    StretchBlt(*filled.Canvas(), 0, 0, 4, 4, *src.Canvas(), 1, 1, 3, 3, PATCOPY);
    // This runs after the brush fill and takes the left two columns, which leaves brush colour in
    // columns 2 and 3.
    StretchBlt(*filled.Canvas(), 0, 0, 2, 4, *src.Canvas(), 5, 5, 2, 2, BLACKNESS);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(x < 2 ? 0u : ColorToPixel(static_cast<TColor>(0x0000FF)),
                      filled.ScanLine(y)[x])
                << x << "," << y;
}

TEST(Canvas, ShapesAndLinesStayInTheirPixels) {
    TBitmap b(10, 10);
    TCanvas &c = *b.Canvas();
    c.Brush.Color = clWhite;
    // Right and bottom are excluded: columns 2 to 4 by rows 2 to 3 make six pixels.
    c.FillRect({2, 2, 5, 4});
    EXPECT_EQ(6, CountNot(b, Bounds(0, 0, 10, 10), 0));
    c.Brush.Color = clRed;
    // The frame is one pixel wide and lies inside the rectangle, so 9, 9 is painted and 8, 8 is
    // not.
    c.FrameRect({0, 0, 10, 10});
    EXPECT_EQ(ColorToPixel(clRed), b.ScanLine(9)[9]);
    EXPECT_EQ(0u, b.ScanLine(8)[8]);
    c.Pen.Color = clBlue;
    c.MoveTo(1, 6);
    c.LineTo(5, 6);
    EXPECT_EQ(ColorToPixel(clBlue), b.ScanLine(6)[1]);
    EXPECT_EQ(ColorToPixel(clBlue), b.ScanLine(6)[4]);
    EXPECT_EQ(0u, b.ScanLine(6)[5]); // the end point is left out
    EXPECT_EQ((TPoint{5, 6}), c.PenPos);
    // The origin and clip of a control's canvas.
    c.SetOrigin(3, 3);
    // The clip is in bitmap coordinates and does not move with the origin: the fill starts at 3, 3
    // and stops after column and row 4.
    c.SetClip(Bounds(3, 3, 2, 2));
    c.Brush.Color = clLime;
    c.FillRect({0, 0, 10, 10});
    EXPECT_EQ(ColorToPixel(clLime), b.ScanLine(4)[4]);
    EXPECT_NE(ColorToPixel(clLime), b.ScanLine(5)[5]);
    // Reading goes through the origin too, so 0, 0 here is bitmap pixel 3, 3.
    EXPECT_EQ(clLime, c.Pixel(0, 0));
}

TEST(Canvas, TextUsesTheInstalledFont) {
    ASSERT_NE("", platform::FontFileFor("MS Sans Serif", false, false));
    EXPECT_NE(std::string::npos, platform::FontFileFor("MS Sans Serif", false, false).find("Sans"));
    EXPECT_NE(platform::FontFileFor("MS Sans Serif", true, false), platform::FontFileFor("MS Sans Serif", false, false));
    TBitmap b(200, 30);
    TCanvas &c = *b.Canvas();
    c.Font.SetName("MS Sans Serif");
    c.Font.SetHeight(-11);
    int w = c.TextWidth("Hello");
    EXPECT_GT(w, 15);
    EXPECT_LT(w, 40);
    // Widths add up across the split, so text can be measured in pieces.
    EXPECT_EQ(c.TextWidth("Hello") + c.TextWidth(" world"), c.TextWidth("Hello world"));
    int h = c.TextHeight("Hello");
    EXPECT_GE(h, 11);
    EXPECT_LE(h, 16);
    c.Font.SetStyle(fsBold);
    EXPECT_GT(c.TextWidth("Hello"), w);
    // Back to the regular style, because w was measured with it and bounds the ink checks below.
    c.Font.SetStyle(0);
    c.Brush.Color = clWhite;
    c.FillRect({0, 0, 200, 30});
    c.Font.SetColor(clBlack);
    c.Brush.Style = bsClear;
    c.TextOut(5, 5, "Hello");
    EXPECT_GT(CountNot(b, Bounds(5, 5, w, h), 0xFFFFFF), 10);
    // Two pixels of slack allow for a glyph edge reaching past the measured width; beyond that the
    // background must be untouched.
    EXPECT_EQ(0, CountNot(b, Bounds(5 + w + 2, 0, 50, 30), 0xFFFFFF));
}

TEST(Canvas, DrawTextBreaksLinesAndMarksAccelerators) {
    TBitmap b(300, 100);
    TCanvas &c = *b.Canvas();
    int line = c.TextHeight("X");
    struct Case {
        const char *text;
        int width;
        unsigned flags;
        int lines;
    };
    // A line count of 0 means that the number depends on the font, so that case is held to a
    // minimum height instead. An empty text still takes one line, and a word wider than the
    // rectangle stays whole.
    const Case cases[] = {
        {"one line", 300, 0, 1},
        {"first\nsecond\nthird", 300, 0, 3},
        {"first\r\nsecond", 300, 0, 2},
        {"a few words that need wrapping", 60, DT_WORDBREAK, 0},
        {"unbreakable_long_word", 20, DT_WORDBREAK, 1},
        {"first\nsecond", 300, DT_SINGLELINE, 1},
        {"", 300, 0, 1},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.text);
        TRect r{0, 0, k.width, 0};
        // DT_CALCRECT measures without drawing and writes the size back into r, which is why each
        // case starts from a fresh rectangle of height 0.
        int height = c.DrawText(k.text, r, k.flags | DT_CALCRECT);
        if (k.lines) {
            EXPECT_EQ(k.lines * line, height);
        } else {
            EXPECT_GT(height, 2 * line);
        }
        EXPECT_EQ(height, r.Height());
        // Wrapped text must also fit the width; the unbreakable word is left out because it may be
        // wider than its 20 pixels.
        if ((k.flags & DT_WORDBREAK) && k.lines == 0) {
            EXPECT_LE(r.Width(), k.width);
        }
    }
    // "&" marks are not drawn and do not count; "&&" is one "&".
    TRect a{0, 0, 300, 0}, plain{0, 0, 300, 0}, amp{0, 0, 300, 0};
    c.DrawText("&Exit", a, DT_CALCRECT);
    c.DrawText("Exit", plain, DT_CALCRECT);
    c.DrawText("A&&B", amp, DT_CALCRECT);
    EXPECT_EQ(plain.Width(), a.Width());
    EXPECT_EQ(c.TextWidth("A&B"), amp.Width());
    TRect noprefix{0, 0, 300, 0};
    // With DT_NOPREFIX the mark is an ordinary character and counts towards the width.
    c.DrawText("&Exit", noprefix, DT_CALCRECT | DT_NOPREFIX);
    EXPECT_EQ(c.TextWidth("&Exit"), noprefix.Width());
}
