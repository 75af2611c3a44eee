/*
 * Draws shapes, lines, text and pictures into the 32-bit pixels of a target bitmap. Callers pass
 * coordinates relative to the canvas origin; the drawing code adds originX_ and originY_ and cuts
 * the result to TargetClip() before it touches a scan line. Opaque pictures and CopyRect go
 * through StretchBlt, which hands unscaled copies to BitBlt, and both work row by row with RopRow
 * or FillRow; transparent pictures have their own loop in StretchDraw. DrawText first splits text
 * into LaidLine entries, then measures and renders them. PenPos is shared state: LineTo starts
 * from it, and LineTo and TextOut move it.
 */
#include "platform/graphics/Canvas.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/graphics/Bitmap.h"

namespace {

// Result of a ternary raster operation code (the second byte of the operation) on a
// pattern, source and destination, bit by bit.
inline uint32_t Rop3(unsigned code, uint32_t p, uint32_t s, uint32_t d) {
    // Each set bit of code adds one combination of inputs: bit 2 of the index stands for the
    // pattern, bit 1 for the source, bit 0 for the destination. Code 0xCC has bits 2, 3, 6 and 7
    // set, exactly those with the source bit on, so the result is s.
    uint32_t r = 0;
    for (unsigned i = 0; i < 8; ++i)
        if ((code >> i) & 1)
            r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
    // The complements above set the top byte, which has to stay zero in a stored pixel.
    return r & 0xFFFFFF;
}

// Four pixels at a time for the bitwise operations (source and destination never overlap
// there: overlapping copies within one picture work from a copy of the source).
typedef uint32_t Pixels4 __attribute__((vector_size(16)));

// op is called with both vectors and single pixels, so it must be a generic callable. memcpy does
// the loading and storing because dst and src may start at any pixel and need not be aligned to 16
// bytes.
template <class Op> void Combine(uint32_t *dst, const uint32_t *src, int n, Op op) {
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        Pixels4 d, s;
        std::memcpy(&d, dst + i, sizeof d);
        std::memcpy(&s, src + i, sizeof s);
        d = op(d, s);
        std::memcpy(dst + i, &d, sizeof d);
    }
    // The one to three pixels left over when n is not a multiple of four.
    for (; i < n; ++i)
        dst[i] = op(dst[i], src[i]);
}

// One row of a raster operation: n pixels from src onto dst.
void RopRow(uint32_t *dst, const uint32_t *src, int n, uint32_t rop, uint32_t pattern) {
    switch (rop) {
    case SRCCOPY:
        // memmove rather than memcpy, because BitBlt may shift a row sideways within one bitmap,
        // where src and dst overlap.
        std::memmove(dst, src, static_cast<size_t>(n) * 4);
        return;
    // AND, OR and XOR need no mask: two pixels with a zero top byte give a zero top byte. The
    // inverting cases below do need it.
    case SRCAND:
        Combine(dst, src, n, [](auto d, auto s) { return d & s; });
        return;
    case SRCPAINT:
        Combine(dst, src, n, [](auto d, auto s) { return d | s; });
        return;
    case SRCINVERT:
        Combine(dst, src, n, [](auto d, auto s) { return d ^ s; });
        return;
    case NOTSRCCOPY:
        for (int i = 0; i < n; ++i)
            dst[i] = ~src[i] & 0xFFFFFF;
        return;
    case SRCERASE:
        for (int i = 0; i < n; ++i)
            dst[i] = src[i] & ~dst[i] & 0xFFFFFF;
        return;
    default: {
        // The general path evaluates the code for each pixel, and is the one branch here that
        // reads pattern.
        unsigned code = (rop >> 16) & 0xFF;
        for (int i = 0; i < n; ++i)
            dst[i] = Rop3(code, pattern, src[i], dst[i]);
    }
    }
}

// Raster operations that do not read the source.
bool UsesSource(uint32_t rop) {
    // Bits i and i ^ 2 differ only in the source input. For code 0xF0 the bits 0 to 3 are all 0
    // and 4 to 7 all 1, so each pair agrees and the source is unused; for 0xCC bits 0 and 2
    // already differ.
    unsigned code = (rop >> 16) & 0xFF;
    // The result does not depend on S when swapping the S bit of the index changes nothing.
    for (unsigned i = 0; i < 8; ++i)
        if (((code >> i) & 1) != ((code >> (i ^ 2)) & 1))
            return true;
    return false;
}

// Meant for operations for which UsesSource is false; that is why a constant 0 can stand in for
// the source below without changing the result.
void FillRow(uint32_t *dst, int n, uint32_t rop, uint32_t pattern) {
    unsigned code = (rop >> 16) & 0xFF;
    if (rop == PATCOPY || rop == BLACKNESS || rop == WHITENESS) {
        uint32_t v = rop == BLACKNESS ? 0 : rop == WHITENESS ? 0xFFFFFF : pattern;
        std::fill_n(dst, n, v);
        return;
    }
    for (int i = 0; i < n; ++i)
        dst[i] = Rop3(code, pattern, 0, dst[i]);
}

} // namespace

// Keeps the pointer without a check. Drawing dereferences it, so the bitmap must be non-null and
// still exist whenever the canvas is used.
TCanvas::TCanvas(TBitmap *target) : target_(target) {}

// The clip is held in target coordinates and is not shifted by the origin. Cutting it to the
// bitmap's current size on each call keeps the scan line writes in range, even if SetClip was
// given a larger area.
TRect TCanvas::TargetClip() const {
    TRect full = Bounds(0, 0, target_->Width(), target_->Height());
    return clipSet_ ? clip_.Intersect(full) : full;
}

void TCanvas::SetClip(const TRect &targetArea) {
    clip_ = targetArea;
    clipSet_ = true;
}

void TCanvas::ResetClip() {
    clipSet_ = false;
    clip_ = {};
}

// Expects r in canvas coordinates and adds the origin itself, so passing an area already in target
// coordinates would shift it twice. Nothing is reported when the area is clipped away.
void TCanvas::Changed(const TRect &r) {
    if (target_->OnChange) {
        TRect t = r.Offset(originX_, originY_).Intersect(TargetClip());
        if (!t.IsEmpty())
            target_->Changed(t);
    }
}

// Takes target coordinates, unlike FillRect. It does not notify, so that callers can paint several
// pieces and then report once.
void TCanvas::FillTarget(const TRect &targetArea, uint32_t pixel) {
    TRect r = targetArea.Intersect(TargetClip());
    if (r.IsEmpty())
        return;
    for (int y = r.Top; y < r.Bottom; ++y)
        std::fill_n(target_->ScanLine(y) + r.Left, r.Width(), pixel);
}

void TCanvas::FillRect(const TRect &r) {
    if (Brush.Style == bsClear)
        return;
    FillTarget(r.Offset(originX_, originY_), ColorToPixel(Brush.Color));
    Changed(r);
}

// The one-pixel frame lies inside r and uses the brush colour; the pen plays no part. Right and
// bottom are exclusive, so the last column painted is Right - 1.
void TCanvas::FrameRect(const TRect &r) {
    if (r.IsEmpty())
        return;
    uint32_t p = ColorToPixel(Brush.Color);
    TRect t = r.Offset(originX_, originY_);
    FillTarget({t.Left, t.Top, t.Right, t.Top + 1}, p);
    FillTarget({t.Left, t.Bottom - 1, t.Right, t.Bottom}, p);
    FillTarget({t.Left, t.Top, t.Left + 1, t.Bottom}, p);
    FillTarget({t.Right - 1, t.Top, t.Right, t.Bottom}, p);
    Changed(r);
}

void TCanvas::Rectangle(int left, int top, int right, int bottom) {
    TRect r{left, top, right, bottom};
    if (r.IsEmpty())
        return;
    if (Brush.Style != bsClear)
        FillTarget(r.Offset(originX_, originY_), ColorToPixel(Brush.Color));
    // The outline goes over the fill and grows inwards. With a pen width of 3 and a rectangle from
    // 0 to 10, the top strip covers rows 0 to 2 and the bottom strip rows 7 to 9. A width below 1
    // counts as 1.
    if (Pen.Style != psClear) {
        int w = std::max(1, Pen.Width);
        uint32_t p = ColorToPixel(Pen.Color);
        TRect t = r.Offset(originX_, originY_);
        FillTarget({t.Left, t.Top, t.Right, t.Top + w}, p);
        FillTarget({t.Left, t.Bottom - w, t.Right, t.Bottom}, p);
        FillTarget({t.Left, t.Top, t.Left + w, t.Bottom}, p);
        FillTarget({t.Right - w, t.Top, t.Right, t.Bottom}, p);
    }
    Changed(r);
}

void TCanvas::PlotPen(int x, int y, uint32_t pixel) {
    int w = std::max(1, Pen.Width);
    // Centres an odd square on the point; an even one extends further right and down. Width 3
    // gives half 1 and covers x - 1 to x + 1, width 2 gives half 0 and covers x and x + 1.
    int half = (w - 1) / 2;
    FillTarget(Bounds(x + originX_ - half, y + originY_ - half, w, w), pixel);
}

// Steps along the line with Bresenham's integer algorithm. The end point is not plotted, so
// consecutive calls do not draw the shared point twice.
void TCanvas::LineTo(int x, int y) {
    int x0 = PenPos.X, y0 = PenPos.Y;
    // The position moves even with a clear pen, so later segments still start at the right place.
    PenPos = {x, y};
    if (Pen.Style == psClear)
        return;
    uint32_t p = ColorToPixel(Pen.Color);
    int dx = std::abs(x - x0), dy = -std::abs(y - y0);
    int sx = x0 < x ? 1 : -1, sy = y0 < y ? 1 : -1;
    // dy is negative, so err balances the two axes. From (0,0) to (3,1), dx is 3, dy is -1 and err
    // starts at 2; the points plotted are (0,0), (1,0) and (2,1).
    int err = dx + dy;
    int count = 0;
    while (!(x0 == x && y0 == y)) {
        bool on = true;
        // Dots alternate one step on and one off; dashes are six on and three off. count starts at
        // zero in each call, so the pattern restarts with every segment.
        if (Pen.Style == psDot)
            on = (count & 1) == 0;
        else if (Pen.Style == psDash)
            on = (count % 9) < 6;
        if (on)
            PlotPen(x0, y0, p);
        ++count;
        // Both tests must use the same e2, taken before err changes; when both hold, the step is
        // diagonal.
        int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
    int w = std::max(1, Pen.Width);
    TRect area{std::min(PenPos.X, x) - w, std::min(PenPos.Y, y) - w, std::max(PenPos.X, x) + w,
               std::max(PenPos.Y, y) + w};
    Changed(area.Union({std::min(x, x0) - w, std::min(y, y0) - w, std::max(x, x0) + w,
                        std::max(y, y0) + w}));
}

TColor TCanvas::Pixel(int x, int y) const {
    int tx = x + originX_, ty = y + originY_;
    // A point outside the clip gives -1 even if the bitmap has a pixel there.
    if (!TargetClip().Contains(tx, ty))
        return -1;
    return target_->Pixel(tx, ty);
}

void TCanvas::SetPixel(int x, int y, TColor color) {
    int tx = x + originX_, ty = y + originY_;
    // This check is what keeps the direct scan line write below within the bitmap.
    if (!TargetClip().Contains(tx, ty))
        return;
    target_->ScanLine(ty)[tx] = ColorToPixel(color);
    Changed(Bounds(x, y, 1, 1));
}

void TCanvas::TextOut(int x, int y, std::string_view text) {
    TRect cell = Bounds(x, y, TextWidth(text), TextHeight(text));
    // The background has to be painted before the text, or it would cover the glyphs. With a clear
    // brush the old pixels remain behind the text.
    if (Brush.Style != bsClear)
        FillTarget(cell.Offset(originX_, originY_), ColorToPixel(Brush.Color));
    platform::RenderText(*target_, TargetClip(), x + originX_, y + originY_, Font, text,
                         Font.Color());
    // Moves the pen to the right end of the text, so a following TextOut at PenPos continues on
    // the same line.
    PenPos = {x + cell.Width(), y};
    Changed(cell);
}

// Unlike TextOut, fills the whole clipped rectangle rather than just the text cell, cuts the
// glyphs to it, and leaves PenPos where it was.
void TCanvas::TextRect(const TRect &r, int x, int y, std::string_view text) {
    TRect t = r.Offset(originX_, originY_).Intersect(TargetClip());
    if (t.IsEmpty())
        return;
    if (Brush.Style != bsClear)
        FillTarget(t, ColorToPixel(Brush.Color));
    platform::RenderText(*target_, t, x + originX_, y + originY_, Font, text, Font.Color());
    Changed(r);
}

int TCanvas::TextWidth(std::string_view text) const { return platform::MeasureText(Font, text); }

// The height comes from the font alone, so empty text still has the height of one line.
int TCanvas::TextHeight(std::string_view) const { return platform::GetFontMetrics(Font).height; }

TSize TCanvas::TextExtent(std::string_view text) const {
    return {TextWidth(text), TextHeight(text)};
}

namespace {

struct LaidLine {
    std::string text;      // without prefix marks
    int underline = -1;    // index in text of the marked character, or -1
};

// Removes the '&' marks of a line: "&&" is one '&', "&x" marks x.
LaidLine StripPrefix(std::string_view line, bool prefix) {
    // A later mark replaces an earlier one, and a single '&' at the end is dropped. "&Save &&
    // E&xit" becomes "Save & Exit" with underline 8, the index of the x.
    LaidLine out;
    if (!prefix) {
        out.text = line;
        return out;
    }
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '&') {
            if (i + 1 < line.size() && line[i + 1] == '&') {
                out.text.push_back('&');
                ++i;
                continue;
            }
            if (i + 1 < line.size()) {
                out.underline = static_cast<int>(out.text.size());
                continue;
            }
            continue;
        }
        out.text.push_back(line[i]);
    }
    return out;
}

// Breaks one paragraph into lines no wider than width, at blanks; a word wider than the
// width stands alone on its line.
void WrapParagraph(const TFont &font, const LaidLine &para, int width, std::vector<LaidLine> &out) {
    const std::string &s = para.text;
    size_t n = s.size();
    // An empty paragraph still yields one line, so blank lines keep their height.
    if (n == 0) {
        out.push_back(para);
        return;
    }
    std::vector<int> adv(n);
    platform::MeasureAdvances(font, s, adv.data());
    // Cuts trailing blanks, which would upset centring and right alignment, and rebases the
    // underline index to the new line. A mark that falls outside the line leaves its underline at
    // -1.
    auto emit = [&](size_t from, size_t to) {
        size_t end = to;
        while (end > from && s[end - 1] == ' ')
            --end;
        LaidLine line;
        line.text = s.substr(from, end - from);
        int u = para.underline;
        if (u >= static_cast<int>(from) && u < static_cast<int>(end))
            line.underline = u - static_cast<int>(from);
        out.push_back(std::move(line));
    };
    size_t start = 0;
    bool first = true;
    while (start < n) {
        // Blanks at the start of the paragraph are kept as indentation; those at the start of a
        // continuation line are skipped.
        if (!first)
            while (start < n && s[start] == ' ')
                ++start;
        if (start >= n)
            break;
        first = false;
        int w = 0;
        size_t i = start, lastSpace = std::string::npos;
        while (i < n) {
            if (s[i] == ' ')
                lastSpace = i;
            // The i > start condition takes at least one character per line, so the loop advances
            // even when width is zero or negative.
            if (w + adv[i] > width && i > start)
                break;
            w += adv[i];
            ++i;
        }
        if (i >= n) {
            emit(start, n);
            break;
        }
        // The blank itself did not fit: the line ends before it and the blank is consumed.
        if (s[i] == ' ') {
            emit(start, i);
            // Goes back to the last blank. With advances of 10 and a width of 50, "one two"
            // overflows at the w, so "one" is emitted and the next line starts at the t.
            start = i + 1;
        } else if (lastSpace != std::string::npos && lastSpace > start) {
            emit(start, lastSpace);
            start = lastSpace + 1;
        } else {
            // No usable blank, so the line runs on to the end of the word instead of splitting it.
            size_t j = i;
            while (j < n && s[j] != ' ')
                ++j;
            emit(start, j);
            start = j;
        }
    }
}

} // namespace

// Returns the height of all lines together. With DT_CALCRECT it draws nothing and resizes r
// instead; for wrapped text, r.Width() on entry is the wrapping width.
int TCanvas::DrawText(std::string_view text, TRect &r, unsigned flags) {
    bool prefix = !(flags & DT_NOPREFIX);
    std::vector<LaidLine> lines;
    auto addParagraph = [&](std::string_view p) {
        // Splitting at '\n' leaves the '\r' of a CR LF pair at the end of the paragraph.
        if (!p.empty() && p.back() == '\r')
            p.remove_suffix(1);
        LaidLine para = StripPrefix(p, prefix);
        // The marks are still removed from the text; only the underline is suppressed.
        if (flags & DT_HIDEPREFIX)
            para.underline = -1;
        // DT_SINGLELINE takes precedence over DT_WORDBREAK.
        if ((flags & DT_WORDBREAK) && !(flags & DT_SINGLELINE))
            WrapParagraph(Font, para, r.Width(), lines);
        else
            lines.push_back(std::move(para));
    };
    if (flags & DT_SINGLELINE) {
        // Line breaks are removed without a blank in their place, so "a\nb" becomes "ab".
        std::string joined;
        for (char c : text)
            if (c != '\n' && c != '\r')
                joined.push_back(c);
        addParagraph(joined);
    } else {
        size_t start = 0;
        while (true) {
            size_t nl = text.find('\n', start);
            addParagraph(text.substr(start, nl == std::string_view::npos ? std::string_view::npos
                                                                          : nl - start));
            if (nl == std::string_view::npos)
                break;
            start = nl + 1;
        }
    }
    platform::FontMetrics m = platform::GetFontMetrics(Font);
    int lineHeight = m.height;
    int total = lineHeight * static_cast<int>(lines.size());
    if (flags & DT_CALCRECT) {
        int widest = 0;
        for (const LaidLine &l : lines)
            widest = std::max(widest, platform::MeasureText(Font, l.text));
        r.Right = r.Left + widest;
        r.Bottom = r.Top + total;
        return total;
    }
    int y = r.Top;
    // Vertical alignment applies to single-line text only; other text starts at the top. A height
    // of 20 and a line of 13 give an offset of 3.
    if (flags & DT_SINGLELINE) {
        if (flags & DT_VCENTER)
            y = r.Top + (r.Height() - lineHeight) / 2;
        else if (flags & DT_BOTTOM)
            y = r.Bottom - lineHeight;
    }
    // DT_NOCLIP lifts the limit to r, but the canvas clip still holds.
    TRect clip = (flags & DT_NOCLIP) ? TargetClip()
                                      : r.Offset(originX_, originY_).Intersect(TargetClip());
    uint32_t colour = ColorToPixel(Font.Color());
    for (const LaidLine &l : lines) {
        int w = platform::MeasureText(Font, l.text);
        int x = r.Left;
        if (flags & DT_CENTER)
            x = r.Left + (r.Width() - w) / 2;
        else if (flags & DT_RIGHT)
            x = r.Right - w;
        platform::RenderText(*target_, clip, x + originX_, y + originY_, Font, l.text,
                             Font.Color());
        // Skipped for an underlined font, where the mark would not stand out. Its position comes
        // from measuring the text before the marked character.
        if (l.underline >= 0 && !(Font.Style() & fsUnderline)) {
            int ux = x + platform::MeasureText(Font, std::string_view(l.text).substr(0, l.underline));
            int uw = platform::MeasureText(Font, std::string_view(l.text).substr(l.underline, 1));
            int uy = y + m.ascent + 1;
            TRect u = Bounds(ux + originX_, uy + originY_, uw, 1).Intersect(clip);
            for (int yy = u.Top; yy < u.Bottom; ++yy)
                std::fill_n(target_->ScanLine(yy) + u.Left, u.Width(), colour);
        }
        y += lineHeight;
    }
    Changed(r);
    return total;
}

void TCanvas::Draw(int x, int y, const TBitmap &picture) {
    StretchDraw(Bounds(x, y, picture.Width(), picture.Height()), picture);
}

void TCanvas::StretchDraw(const TRect &dest, const TBitmap &picture) {
    // Zero sizes must be turned away here, because dw and dh are divisors below.
    if (picture.Empty() || dest.Width() == 0 || dest.Height() == 0)
        return;
    TRect t = dest.Offset(originX_, originY_);
    TRect clip = TargetClip();
    // t keeps the signs of the sizes for the scaling, while out is put in ascending order so that
    // the loops and the clipping work.
    TRect out = TRect{std::min(t.Left, t.Right), std::min(t.Top, t.Bottom),
                      std::max(t.Left, t.Right), std::max(t.Top, t.Bottom)}
                    .Intersect(clip);
    if (out.IsEmpty())
        return;
    if (!picture.Transparent) {
        // Canvas() needs a non-const bitmap, hence the cast; the picture serves as the source of
        // the copy.
        TCanvas &src = *const_cast<TBitmap &>(picture).Canvas();
        StretchBlt(*this, dest.Left, dest.Top, dest.Width(), dest.Height(), src, 0, 0,
                   picture.Width(), picture.Height(), CopyMode);
        return;
    }
    // The key is converted once to pixel form so it can be compared directly with stored pixels.
    // This path writes plain pixels and ignores CopyMode.
    uint32_t key = ColorToPixel(picture.TransparentColor());
    int dw = t.Width(), dh = t.Height();
    int pw = picture.Width(), ph = picture.Height();
    for (int y = out.Top; y < out.Bottom; ++y) {
        // Maps each target row to its nearest source row, rounding down: a picture of 2 rows drawn
        // 4 high uses rows 0, 0, 1, 1. The 64-bit product avoids overflow with large sizes.
        int64_t sy = (static_cast<int64_t>(y - t.Top) * ph) / dh;
        if (dh < 0)
            sy = ph - 1 - (static_cast<int64_t>(t.Top - 1 - y) * ph) / (-dh);
        if (sy < 0 || sy >= ph)
            continue;
        const uint32_t *srow = picture.ScanLine(static_cast<int>(sy));
        uint32_t *drow = target_->ScanLine(y);
        for (int x = out.Left; x < out.Right; ++x) {
            int64_t sx = (static_cast<int64_t>(x - t.Left) * pw) / dw;
            if (dw < 0)
                sx = pw - 1 - (static_cast<int64_t>(t.Left - 1 - x) * pw) / (-dw);
            if (sx < 0 || sx >= pw)
                continue;
            uint32_t s = srow[sx];
            if (s != key)
                drow[x] = s;
        }
    }
    Changed(dest);
}

void TCanvas::CopyRect(const TRect &dest, TCanvas &source, const TRect &sourceArea) {
    StretchBlt(*this, dest.Left, dest.Top, dest.Width(), dest.Height(), source, sourceArea.Left,
               sourceArea.Top, sourceArea.Width(), sourceArea.Height(), CopyMode);
}

// Copies without scaling. An empty or fully clipped area counts as success. The source is limited
// by its bitmap's bounds, not by the source canvas's clip.
bool BitBlt(TCanvas &dest, int x, int y, int w, int h, TCanvas &source, int sx, int sy,
            uint32_t rop) {
    if (w <= 0 || h <= 0)
        return true;
    TBitmap &dt = *dest.target_;
    TBitmap &st = *source.target_;
    uint32_t pattern = ColorToPixel(dest.Brush.Color);
    // Destination and source rectangles in target coordinates.
    int dx0 = x + dest.originX_, dy0 = y + dest.originY_;
    int sx0 = sx + source.originX_, sy0 = sy + source.originY_;
    TRect d = Bounds(dx0, dy0, w, h).Intersect(dest.TargetClip());
    if (d.IsEmpty())
        return true;
    bool usesSource = UsesSource(rop);
    if (usesSource) {
        // Keep only what the source covers.
        TRect s = Bounds(sx0, sy0, w, h).Intersect(Bounds(0, 0, st.Width(), st.Height()));
        // Moves the covered source part back into destination coordinates. With sx0 = -5, dx0 =
        // 100 and w = 20, a large enough source covers 15 columns, so columns 105 to 119 are
        // written and 100 to 104 stay untouched.
        d = d.Intersect(s.Offset(dx0 - sx0, dy0 - sy0));
        if (d.IsEmpty())
            return true;
    }
    int n = d.Width();
    if (!usesSource) {
        for (int yy = d.Top; yy < d.Bottom; ++yy)
            FillRow(dt.ScanLine(yy) + d.Left, n, rop, pattern);
    } else {
        // Added to a destination position, these give the matching source position; the
        // intersection above keeps it inside the source bitmap.
        int ox = sx0 - dx0, oy = sy0 - dy0;
        bool same = &dt == &st;
        std::vector<uint32_t> copy;
        if (same && rop != SRCCOPY) {
            // Overlap within one picture: work from a copy of the source part.
            copy.resize(static_cast<size_t>(n) * d.Height());
            for (int yy = d.Top; yy < d.Bottom; ++yy)
                std::memcpy(&copy[static_cast<size_t>(yy - d.Top) * n], st.ScanLine(yy + oy) + d.Left + ox,
                            static_cast<size_t>(n) * 4);
        }
        // The source lies level with or below the destination, so going down reads each row before
        // it is overwritten. Moving up by one row copies row 1 to row 0, then row 2 to row 1.
        if (same && rop == SRCCOPY && oy >= 0) {
            for (int yy = d.Top; yy < d.Bottom; ++yy)
                RopRow(dt.ScanLine(yy) + d.Left, st.ScanLine(yy + oy) + d.Left + ox, n, rop, pattern);
        } else if (same && rop == SRCCOPY) {
            // The source lies above, so the order is reversed; going down would overwrite rows
            // still to be read.
            for (int yy = d.Bottom - 1; yy >= d.Top; --yy)
                RopRow(dt.ScanLine(yy) + d.Left, st.ScanLine(yy + oy) + d.Left + ox, n, rop, pattern);
        } else {
            for (int yy = d.Top; yy < d.Bottom; ++yy) {
                const uint32_t *src = copy.empty() ? st.ScanLine(yy + oy) + d.Left + ox
                                                   : &copy[static_cast<size_t>(yy - d.Top) * n];
                RopRow(dt.ScanLine(yy) + d.Left, src, n, rop, pattern);
            }
        }
    }
    // d is already clipped and in target coordinates, so it goes straight to the bitmap and not
    // through TCanvas::Changed.
    if (dt.OnChange)
        dt.Changed(d);
    return true;
}

bool StretchBlt(TCanvas &dest, int x, int y, int w, int h, TCanvas &source, int sx, int sy, int sw,
                int sh, uint32_t rop) {
    // Equal negative sizes do not qualify; they continue below, where their signs cancel and no
    // mirroring results.
    if (w == sw && h == sh && w > 0 && h > 0)
        return BitBlt(dest, x, y, w, h, source, sx, sy, rop);
    if (w == 0 || h == 0 || sw == 0 || sh == 0)
        return true;
    // Normalise: mirroring comes from the signs of the two sizes together.
    bool mirrorX = (w < 0) != (sw < 0), mirrorY = (h < 0) != (sh < 0);
    // A negative size extends back from x: x = 10 and w = -4 become x = 6 and w = 4, covering 6 to
    // 9.
    if (w < 0) {
        x += w;
        w = -w;
    }
    if (h < 0) {
        y += h;
        h = -h;
    }
    if (sw < 0) {
        sx += sw;
        sw = -sw;
    }
    if (sh < 0) {
        sy += sh;
        sh = -sh;
    }
    TBitmap &dt = *dest.target_;
    TBitmap &st = *source.target_;
    int dx0 = x + dest.originX_, dy0 = y + dest.originY_;
    int sx0 = sx + source.originX_, sy0 = sy + source.originY_;
    TRect d = Bounds(dx0, dy0, w, h).Intersect(dest.TargetClip());
    if (d.IsEmpty())
        return true;
    uint32_t pattern = ColorToPixel(dest.Brush.Color);
    if (!UsesSource(rop)) {
        // The source plays no part: the whole destination takes the operation.
        for (int yy = d.Top; yy < d.Bottom; ++yy)
            FillRow(dt.ScanLine(yy) + d.Left, d.Width(), rop, pattern);
        if (dt.OnChange)
            dt.Changed(d);
        return true;
    }
    // Source rows and columns for each destination pixel (nearest, 16.16 fixed point).
    std::vector<int> cols(d.Width());
    for (int xx = d.Left; xx < d.Right; ++xx) {
        int64_t i = xx - dx0;
        if (mirrorX)
            i = w - 1 - i;
        cols[xx - d.Left] = sx0 + static_cast<int>((i * sw) / w);
    }
    bool same = &dt == &st;
    std::vector<uint32_t> snapshot;
    const uint32_t *srcBits = st.Bits();
    int srcWidth = st.Width(), srcHeight = st.Height();
    // Scaled reads can reach rows already written, whatever the order of the loop, so the whole
    // bitmap is copied first. The indexing below relies on rows lying one after another, srcWidth
    // pixels each.
    if (same) {
        snapshot.assign(st.Bits(), st.Bits() + static_cast<size_t>(srcWidth) * srcHeight);
        srcBits = snapshot.data();
    }
    std::vector<uint32_t> row(d.Width());
    for (int yy = d.Top; yy < d.Bottom; ++yy) {
        int64_t j = yy - dy0;
        if (mirrorY)
            j = h - 1 - j;
        int srow = sy0 + static_cast<int>((j * sh) / h);
        uint32_t *drow = dt.ScanLine(yy) + d.Left;
        // Destination rows that map outside the source keep their pixels.
        if (srow < 0 || srow >= srcHeight)
            continue;
        const uint32_t *s = srcBits + static_cast<size_t>(srow) * srcWidth;
        // cols runs steadily up or down, so the columns inside the source form one unbroken run,
        // and every entry of row from first to last has been filled for this line.
        int first = -1, last = -1;
        for (int i = 0; i < d.Width(); ++i) {
            int c = cols[i];
            if (c >= 0 && c < srcWidth) {
                row[i] = s[c];
                if (first < 0)
                    first = i;
                last = i;
            }
        }
        if (first < 0)
            continue;
        RopRow(drow + first, row.data() + first, last - first + 1, rop, pattern);
    }
    // Reports the whole clipped destination, including rows or columns that the source did not
    // cover.
    if (dt.OnChange)
        dt.Changed(d);
    return true;
}
