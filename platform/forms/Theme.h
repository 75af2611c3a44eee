#pragma once
#include <string_view>

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"

// Drawing in the plain classic look of the forms.
namespace platform::theme {

// A frame of the given width, lighter at the top and left; the rectangle shrinks inside it.
void Frame3D(TCanvas &canvas, TRect &r, TColor topLeft, TColor bottomRight, int width = 1);
// The two-line edge of a raised button or a sunken field; the rectangle shrinks inside it.
void RaisedEdge(TCanvas &canvas, TRect &r);
void SunkenEdge(TCanvas &canvas, TRect &r);
// A push button's face: raised (or pressed in), with the black frame of the default button.
// Returns the area left for the content.
TRect ButtonFace(TCanvas &canvas, TRect r, bool pressed, bool isDefault);
// The dotted focus rectangle.
void FocusRect(TCanvas &canvas, const TRect &r);
// Text as drawn on a disabled control: grey with a white shadow.
void DisabledText(TCanvas &canvas, std::string_view text, TRect r, unsigned flags);
// A picture greyed for a disabled control.
void DisabledPicture(TCanvas &canvas, int x, int y, const TBitmap &picture);
// A vertical scroll bar's ground and its two arrow buttons (square, the bar's width) in the
// rectangle; returns the track between the buttons, where the caller draws its thumb.
TRect ScrollBarFrame(TCanvas &canvas, const TRect &bar);
// A check mark in a 7 by 7 box at (x, y).
void CheckMark(TCanvas &canvas, int x, int y, TColor color);
// A small right-pointing triangle (sub-menus) centred at (x, y).
void RightArrow(TCanvas &canvas, int x, int y, TColor color);

// Fills a bitmap from rows of characters: each character is looked up in the palette text
// "c RRGGBB c RRGGBB ..." ('.' and unknown characters give the transparent background,
// which becomes the bitmap's transparent colour).
void PictureFromArt(TBitmap &out, const char *const *rows, int height, const char *palette,
                    TColor background = clFuchsia);

} // namespace platform::theme
