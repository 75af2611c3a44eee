/*
 * Paints the classic bevelled look from a few primitives. Frame3D draws one-pixel rings and
 * shrinks the caller's rectangle, and the edges, button faces and scroll bar arrows are built by
 * stacking such rings from the outside in. Functions that set the brush leave it changed, so a
 * caller must set its own before drawing on. Other helpers grey text and pictures for disabled
 * controls, draw small marks pixel by pixel, or build a bitmap from character art.
 */
#include "platform/forms/Theme.h"

#include <cstdlib>
#include <cstring>
#include <map>

namespace platform::theme {

void Frame3D(TCanvas &canvas, TRect &r, TColor topLeft, TColor bottomRight, int width) {
    for (int i = 0; i < width && !r.IsEmpty(); ++i) {
        canvas.Brush.Style = bsSolid;
        canvas.Brush.Color = topLeft;
        // The light lines stop one pixel short, so the dark colour owns the top right and bottom
        // left corners. A rectangle from 0 to 10 gets light pixels 0 to 8 and a dark line at 9,
        // then shrinks to 1 to 9.
        canvas.FillRect({r.Left, r.Top, r.Right - 1, r.Top + 1});
        canvas.FillRect({r.Left, r.Top, r.Left + 1, r.Bottom - 1});
        canvas.Brush.Color = bottomRight;
        canvas.FillRect({r.Left, r.Bottom - 1, r.Right, r.Bottom});
        canvas.FillRect({r.Right - 1, r.Top, r.Right, r.Bottom});
        r = {r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1};
    }
}

void RaisedEdge(TCanvas &canvas, TRect &r) {
    Frame3D(canvas, r, clBtnHighlight, cl3DDkShadow);
    Frame3D(canvas, r, cl3DLight, clBtnShadow);
}

void SunkenEdge(TCanvas &canvas, TRect &r) {
    Frame3D(canvas, r, clBtnShadow, clBtnHighlight);
    Frame3D(canvas, r, cl3DDkShadow, cl3DLight);
}

TRect ButtonFace(TCanvas &canvas, TRect r, bool pressed, bool isDefault) {
    // A 75 by 25 button leaves 71 by 21 for content when raised and 73 by 23 when pressed; the
    // default frame takes one more pixel on each side.
    if (isDefault)
        Frame3D(canvas, r, cl3DDkShadow, cl3DDkShadow);
    if (pressed) {
        Frame3D(canvas, r, clBtnShadow, clBtnShadow);
    } else {
        RaisedEdge(canvas, r);
    }
    canvas.Brush.Style = bsSolid;
    canvas.Brush.Color = clBtnFace;
    canvas.FillRect(r);
    return r;
}

void FocusRect(TCanvas &canvas, const TRect &r) {
    if (r.IsEmpty())
        return;
    TColor c = clBlack;
    // Right and Bottom lie just outside the rectangle, hence the - 1; steps of two leave the gaps
    // between dots.
    for (int x = r.Left; x < r.Right; x += 2) {
        canvas.SetPixel(x, r.Top, c);
        canvas.SetPixel(x, r.Bottom - 1, c);
    }
    for (int y = r.Top; y < r.Bottom; y += 2) {
        canvas.SetPixel(r.Left, y, c);
        canvas.SetPixel(r.Right - 1, y, c);
    }
}

void DisabledText(TCanvas &canvas, std::string_view text, TRect r, unsigned flags) {
    TColor saved = canvas.Font.Color();
    canvas.Brush.Style = bsClear;
    // The light copy goes first, one pixel down and right, so that the grey text covers it where
    // they overlap.
    canvas.Font.SetColor(clBtnHighlight);
    TRect shifted = r.Offset(1, 1);
    canvas.DrawText(text, shifted, flags);
    canvas.Font.SetColor(clBtnShadow);
    canvas.DrawText(text, r, flags);
    canvas.Font.SetColor(saved);
}

void DisabledPicture(TCanvas &canvas, int x, int y, const TBitmap &picture) {
    uint32_t key = ColorToPixel(picture.TransparentColor());
    for (int py = 0; py < picture.Height(); ++py) {
        const uint32_t *row = picture.ScanLine(py);
        for (int px = 0; px < picture.Width(); ++px) {
            uint32_t p = row[px];
            if (picture.Transparent && p == key)
                continue;
            // The weights add up to 100, so the brightness stays within 0 to 255. A pixel 0xFF0000
            // gives 76 and is drawn; 0xC0C0C0 gives 192 and is left out.
            int lum = (((p >> 16) & 0xFF) * 30 + ((p >> 8) & 0xFF) * 59 + (p & 0xFF) * 11) / 100;
            if (lum < 192) {
                // Rows run down and pixels run right, so a later dark pixel paints over an earlier
                // highlight, which survives only along the lower right edges.
                canvas.SetPixel(x + px + 1, y + py + 1, clBtnHighlight);
                canvas.SetPixel(x + px, y + py, clBtnShadow);
            }
        }
    }
}

void CheckMark(TCanvas &canvas, int x, int y, TColor color) {
    // A tick: rising to the right from a short fall.
    for (int i = 0; i < 3; ++i)
        for (int t = 0; t < 3; ++t)
            canvas.SetPixel(x + i, y + 2 + i + t, color);
    // The strokes join: the third column starts at y + 4, the fourth at y + 3, and the seventh
    // reaches y.
    for (int i = 0; i < 4; ++i)
        for (int t = 0; t < 3; ++t)
            canvas.SetPixel(x + 3 + i, y + 3 - i + t, color);
}

TRect ScrollBarFrame(TCanvas &canvas, const TRect &bar) {
    const int side = bar.Width();
    canvas.Brush = TBrush{cl3DLight, bsSolid};
    canvas.FillRect(bar);
    const TRect up = Bounds(bar.Left, bar.Top, side, side);
    const TRect down = Bounds(bar.Left, bar.Bottom - side, side, side);
    for (int k = 0; k < 2; ++k) {
        const bool isUp = k == 0;
        const TRect face = ButtonFace(canvas, isUp ? up : down, false, false);
        const int cx = face.Left + face.Width() / 2, cy = face.Top + face.Height() / 2;
        // Rows 1, 3, 5 and 7 pixels wide form the arrow; both directions fill the same four rows,
        // from cy - 2 to cy + 1, in opposite order.
        for (int i = 0; i < 4; ++i)
            for (int dx = -i; dx <= i; ++dx)
                canvas.SetPixel(cx + dx, isUp ? cy - 2 + i : cy + 1 - i, clBtnText);
    }
    return Rect(bar.Left, bar.Top + side, bar.Right, bar.Bottom - side);
}

void RightArrow(TCanvas &canvas, int x, int y, TColor color) {
    // The tip is at x + 3, and the columns grow to 7 pixels high at x.
    for (int i = 0; i < 4; ++i)
        for (int j = -i; j <= i; ++j)
            canvas.SetPixel(x + 3 - i, y + j, color);
}

void PictureFromArt(TBitmap &out, const char *const *rows, int height, const char *palette,
                    TColor background) {
    std::map<char, TColor> colours;
    for (const char *p = palette; *p;) {
        while (*p == ' ')
            ++p;
        if (!*p)
            break;
        char key = *p++;
        while (*p == ' ')
            ++p;
        char *end = nullptr;
        // strtol leaves end at the first character that is not part of the number, where the next
        // pair begins. A repeated key takes its last colour.
        long rgb = std::strtol(p, &end, 16);
        colours[key] = RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
        p = end;
    }
    // The first row sets the width, so no other row may be shorter.
    int width = height > 0 ? static_cast<int>(std::strlen(rows[0])) : 0;
    out.SetSize(width, height);
    uint32_t bg = ColorToPixel(background);
    for (int y = 0; y < height; ++y) {
        uint32_t *line = out.ScanLine(y);
        for (int x = 0; x < width; ++x) {
            char c = rows[y][x];
            auto it = colours.find(c);
            line[x] = it == colours.end() ? bg : ColorToPixel(it->second);
        }
    }
    out.Transparent = true;
    out.SetTransparentColor(background);
    out.Changed();
}

} // namespace platform::theme
