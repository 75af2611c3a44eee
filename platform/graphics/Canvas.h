#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Types.h"

class TBitmap;

// Raster operations with their platform numbers.
constexpr uint32_t SRCCOPY = 0x00CC0020;
constexpr uint32_t SRCPAINT = 0x00EE0086;
constexpr uint32_t SRCAND = 0x008800C6;
constexpr uint32_t SRCINVERT = 0x00660046;
constexpr uint32_t SRCERASE = 0x00440328;
constexpr uint32_t NOTSRCCOPY = 0x00330008;
constexpr uint32_t NOTSRCERASE = 0x001100A6;
constexpr uint32_t MERGECOPY = 0x00C000CA;
constexpr uint32_t MERGEPAINT = 0x00BB0226;
constexpr uint32_t PATCOPY = 0x00F00021;
constexpr uint32_t PATPAINT = 0x00FB0A09;
constexpr uint32_t PATINVERT = 0x005A0049;
constexpr uint32_t DSTINVERT = 0x00550009;
constexpr uint32_t BLACKNESS = 0x00000042;
constexpr uint32_t WHITENESS = 0x00FF0062;

using TCopyMode = uint32_t;
constexpr TCopyMode cmSrcCopy = SRCCOPY, cmSrcAnd = SRCAND, cmSrcPaint = SRCPAINT,
                    cmSrcInvert = SRCINVERT, cmBlackness = BLACKNESS, cmWhiteness = WHITENESS;

// Text layout flags of TCanvas::DrawText.
constexpr unsigned DT_TOP = 0x0, DT_LEFT = 0x0, DT_CENTER = 0x1, DT_RIGHT = 0x2, DT_VCENTER = 0x4,
                   DT_BOTTOM = 0x8, DT_WORDBREAK = 0x10, DT_SINGLELINE = 0x20,
                   DT_EXPANDTABS = 0x40, DT_NOCLIP = 0x100, DT_CALCRECT = 0x400,
                   DT_NOPREFIX = 0x800, DT_HIDEPREFIX = 0x100000;

enum TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
enum TBrushStyle { bsSolid, bsClear };

struct TPen {
    TColor Color = clBlack;
    int Width = 1;
    TPenStyle Style = psSolid;
};

struct TBrush {
    TColor Color = clWhite;
    TBrushStyle Style = bsSolid;
};

// Drawing on a bitmap. A canvas can carry an origin and a clip rectangle so that a control
// paints in its own coordinates inside the surface of its window.
class TCanvas {
public:
    explicit TCanvas(TBitmap *target);

    TBitmap *Target() const { return target_; }

    TPen Pen;
    TBrush Brush;
    TFont Font;
    TCopyMode CopyMode = cmSrcCopy;
    TPoint PenPos;

    // Origin: where the canvas's (0, 0) lies on the target. Clip: the part of the target that
    // may change, in target coordinates (always inside the target).
    void SetOrigin(int x, int y) { originX_ = x, originY_ = y; }
    TPoint Origin() const { return {originX_, originY_}; }
    void SetClip(const TRect &targetArea);
    void ResetClip();
    // The clip rectangle in canvas coordinates.
    TRect ClipRect() const { return TargetClip().Offset(-originX_, -originY_); }
    // The clip rectangle in target coordinates, inside the target.
    TRect TargetClip() const;

    void FillRect(const TRect &r);
    void FrameRect(const TRect &r);
    void Rectangle(int left, int top, int right, int bottom);
    void Rectangle(const TRect &r) { Rectangle(r.Left, r.Top, r.Right, r.Bottom); }
    void MoveTo(int x, int y) { PenPos = {x, y}; }
    // A line with the pen from the pen position to (x, y), the end point left out.
    void LineTo(int x, int y);
    TColor Pixel(int x, int y) const;
    void SetPixel(int x, int y, TColor color);

    // Text in the canvas's font and font colour; with a solid brush the character cells are
    // filled with the brush colour first.
    void TextOut(int x, int y, std::string_view text);
    // The same, clipped to the rectangle.
    void TextRect(const TRect &r, int x, int y, std::string_view text);
    int TextWidth(std::string_view text) const;
    int TextHeight(std::string_view text) const;
    TSize TextExtent(std::string_view text) const;
    // Lays text out in the rectangle by the DT_ flags (line feeds break lines; DT_WORDBREAK
    // wraps at blanks; unless DT_NOPREFIX '&' marks the next character and "&&" is one '&').
    // With DT_CALCRECT it draws nothing and sets the rectangle's right and bottom edges to
    // what the text needs. Returns the height of the text.
    int DrawText(std::string_view text, TRect &r, unsigned flags);

    // Draws a picture at its own size with the copy mode, leaving out its transparent colour
    // when it is transparent.
    void Draw(int x, int y, const TBitmap &picture);
    // The same, stretched to the rectangle.
    void StretchDraw(const TRect &dest, const TBitmap &picture);
    // Copies a rectangle of another canvas with the copy mode, stretched when the two
    // rectangles differ in size (a reversed rectangle mirrors).
    void CopyRect(const TRect &dest, TCanvas &source, const TRect &sourceArea);

    // Reports a change of a rectangle given in canvas coordinates to the target's handler.
    void Changed(const TRect &r);

private:
    friend bool BitBlt(TCanvas &, int, int, int, int, TCanvas &, int, int, uint32_t);
    friend bool StretchBlt(TCanvas &, int, int, int, int, TCanvas &, int, int, int, int, uint32_t);
    void FillTarget(const TRect &targetArea, uint32_t pixel);
    void HLine(int x0, int x1, int y, uint32_t pixel);
    void PlotPen(int x, int y, uint32_t pixel);

    TBitmap *target_;
    int originX_ = 0, originY_ = 0;
    TRect clip_;
    bool clipSet_ = false;
};

// Copies a w by h rectangle from the source canvas at (sx, sy) to the destination at (x, y)
// with a raster operation (the destination's brush is the pattern).
bool BitBlt(TCanvas &dest, int x, int y, int w, int h, TCanvas &source, int sx, int sy,
            uint32_t rop);
// The same from a source rectangle of another size, by nearest pixels; negative sizes mirror.
bool StretchBlt(TCanvas &dest, int x, int y, int w, int h, TCanvas &source, int sx, int sy, int sw,
                int sh, uint32_t rop);
