#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/graphics/Color.h"
#include "platform/graphics/Types.h"

class TBitmap;

enum : uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = uint8_t;

// A font as the forms name it: a face name, a height in the form library's sense (negative:
// the pixel height of the em; positive: the height of the character cell), styles and a colour.
class TFont {
public:
    TFont() = default;
    TFont(const TFont &other) { CopyFrom(other); }
    TFont &operator=(const TFont &other) {
        Assign(other);
        return *this;
    }

    const std::string &Name() const { return name_; }
    void SetName(std::string_view name);
    int Height() const { return height_; }
    void SetHeight(int height);
    // Points at 96 pixels per inch (a height of -11 is 8 points).
    int Size() const;
    void SetSize(int points);
    TFontStyles Style() const { return style_; }
    void SetStyle(TFontStyles style);
    TColor Color() const { return color_; }
    void SetColor(TColor color);

    // Takes every value of the other font (not its change handler) and reports one change.
    void Assign(const TFont &other);
    bool SameAs(const TFont &other) const {
        return name_ == other.name_ && height_ == other.height_ && style_ == other.style_ &&
               color_ == other.color_;
    }

    // Called after every change.
    std::function<void()> OnChange;

private:
    void CopyFrom(const TFont &other) {
        name_ = other.name_;
        height_ = other.height_;
        style_ = other.style_;
        color_ = other.color_;
    }
    void Changed() {
        if (OnChange)
            OnChange();
    }

    std::string name_ = "MS Sans Serif";
    int height_ = -11;
    TFontStyles style_ = 0;
    TColor color_ = clWindowText;
};

namespace platform {

struct FontMetrics {
    int ascent = 0;  // pixels above the base line
    int descent = 0; // pixels below it
    int height = 0;  // the character cell: ascent + descent
};

// Text is in the Windows code page (cp1252). Fonts come from installed files: the sans-serif
// names the forms use ("MS Sans Serif", "Arial" ...) map to Liberation Sans, serif names to
// Liberation Serif, fixed-pitch names to Liberation Mono (DejaVu when Liberation is missing).
FontMetrics GetFontMetrics(const TFont &font);
// Width of one line of text (no line breaks are interpreted).
int MeasureText(const TFont &font, std::string_view text);
// Advance of each character of the text, for hit testing and word breaking.
void MeasureAdvances(const TFont &font, std::string_view text, int *advances);
// Draws one line with the top of its character cell at y, starting at x, in the colour,
// blended onto the bitmap inside the clip rectangle. Returns the width drawn.
int RenderText(TBitmap &target, const TRect &clip, int x, int y, const TFont &font,
               std::string_view text, TColor color);

// The installed font file a face name and style map to; empty when no font file is installed.
std::string FontFileFor(std::string_view name, bool bold, bool italic);

} // namespace platform
