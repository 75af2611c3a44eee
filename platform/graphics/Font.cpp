/*
 * Holds the font's change reporting, and measures and draws text with FreeType. A request goes
 * from the font through FaceOf to the library, which picks a font file, opens it once and keeps
 * one SizedFace for each file, pixel size and fake bold setting. That object renders its glyphs on
 * first use, and measuring and drawing read the same stored advances, so their widths agree. Sizes
 * of one file share a single FreeType face, so the size must be selected again before a glyph is
 * loaded. When no font file can be loaded, measuring falls back to fixed figures and nothing is
 * drawn.
 */
#include "platform/graphics/Font.h"

#include "platform/files/Path.h"
#include "platform/graphics/Cp1252.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <sys/stat.h>

#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "platform/graphics/Bitmap.h"

// Like the other setters, returns without a report when the value is unchanged, so a handler that
// sets the same value again does not call itself forever.
void TFont::SetName(std::string_view name) {
    if (name_ == name)
        return;
    name_ = name;
    Changed();
}

void TFont::SetHeight(int height) {
    if (height_ == height)
        return;
    height_ = height;
    Changed();
}

// The result is positive for either sign of the height, so the sign is lost. A height of -11 gives
// 8.25, rounded to 8.
int TFont::Size() const {
    return height_ < 0 ? static_cast<int>(std::lround(-height_ * 72.0 / 96.0))
                       : static_cast<int>(std::lround(height_ * 72.0 / 96.0));
}

// Stores a negative height, meaning the em and not the cell: 8 points are 10.67 pixels, so -11.
void TFont::SetSize(int points) { SetHeight(-static_cast<int>(std::lround(points * 96.0 / 72.0))); }

void TFont::SetStyle(TFontStyles style) {
    if (style_ == style)
        return;
    style_ = style;
    Changed();
}

void TFont::SetColor(TColor color) {
    if (color_ == color)
        return;
    color_ = color;
    Changed();
}

void TFont::Assign(const TFont &other) {
    if (&other == this)
        return;
    if (SameAs(other))
        return;
    // Copies the fields directly instead of through the setters, which would report up to four
    // times and show the handler a half-changed font.
    CopyFrom(other);
    Changed();
}

namespace platform {

namespace {

bool FileExists(const std::string &path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

enum class Family { Sans, Serif, Mono };

// The order of the tests decides names that match several words. "DejaVu Sans Mono" is caught as
// Mono first, and "MS Sans Serif" fails the serif test because it also contains "sans". An unknown
// name becomes Sans.
Family FamilyOf(std::string_view name) {
    std::string n = LowerAscii(name);
    auto has = [&](const char *w) { return n.find(w) != std::string::npos; };
    if (has("courier") || has("mono") || has("fixedsys") || has("console") || has("terminal"))
        return Family::Mono;
    if (has("times") || (has("serif") && !has("sans")) || has("roman") || has("albertus") ||
        has("georgia") || has("garamond"))
        return Family::Serif;
    return Family::Sans;
}

struct Glyph {
    // Set once loading has been tried, even if it failed.
    bool loaded = false;
    int advance = 0;
    int left = 0, top = 0; // bitmap offset from the pen position on the base line
    int width = 0, rows = 0;
    // One byte per pixel, width * rows of them from the top row down: 0 is untouched, 255 fully
    // covered.
    std::vector<uint8_t> coverage;
};

// One face at one pixel size, with its 256 code page glyphs made on demand.
class SizedFace {
public:
    SizedFace(FT_Face face, int emPixels, bool fakeBold) : face_(face), em_(emPixels), fakeBold_(fakeBold) {
        // The metrics read below belong to the size currently selected on the face, so this must
        // come first.
        Select();
        // FreeType gives these in 64ths of a pixel. Adding 63 rounds up, so the cell does not cut
        // off a part pixel: 589 (9.2 pixels) becomes 10. The descender is negative below the base
        // line, hence the sign change.
        metrics_.ascent = static_cast<int>((face_->size->metrics.ascender + 63) >> 6);
        metrics_.descent = static_cast<int>((-face_->size->metrics.descender + 63) >> 6);
        metrics_.height = metrics_.ascent + metrics_.descent;
        // Scales font units to 64ths of a pixel, then to pixels. The sign is turned so that a
        // positive value lies below the base line, as in bitmap rows.
        underlinePos_ = static_cast<int>(std::lround(-FT_MulFix(face_->underline_position,
                                                                 face_->size->metrics.y_scale) / 64.0));
        underlineThickness_ = std::max(1, static_cast<int>(std::lround(
                                              FT_MulFix(face_->underline_thickness,
                                                        face_->size->metrics.y_scale) / 64.0)));
    }

    const FontMetrics &Metrics() const { return metrics_; }
    int UnderlinePos() const { return underlinePos_; }
    int UnderlineThickness() const { return underlineThickness_; }

    // The reference stays valid as long as this object, since the glyphs sit in a fixed array.
    const Glyph &Get(unsigned char c) {
        Glyph &g = glyphs_[c];
        if (g.loaded)
            return g;
        // Marked before the work, so a glyph that fails to load stays empty with no advance and is
        // not tried again. Control characters end the same way.
        g.loaded = true;
        if (c < 0x20)
            return g;
        // Another SizedFace may have set a different size on the shared face since the last call.
        Select();
        FT_UInt index = FT_Get_Char_Index(face_, cp1252::ToUnicode(c));
        if (FT_Load_Glyph(face_, index, FT_LOAD_DEFAULT) != 0)
            return g;
        // Must come between loading and rendering, as it changes the outline. The strength is 32
        // 64ths, half a pixel; the advance below gets one whole pixel more to make room.
        if (fakeBold_ && face_->glyph->format == FT_GLYPH_FORMAT_OUTLINE)
            FT_Outline_Embolden(&face_->glyph->outline, 1 << 5);
        if (FT_Render_Glyph(face_->glyph, FT_RENDER_MODE_NORMAL) != 0)
            return g;
        FT_GlyphSlot slot = face_->glyph;
        g.advance = static_cast<int>((slot->advance.x + 32) >> 6) + (fakeBold_ ? 1 : 0);
        g.left = slot->bitmap_left;
        g.top = slot->bitmap_top;
        g.width = static_cast<int>(slot->bitmap.width);
        g.rows = static_cast<int>(slot->bitmap.rows);
        // The coverage is copied out because the next glyph loaded into the face overwrites the
        // slot. Source rows are pitch bytes apart, which can differ from the width.
        g.coverage.resize(static_cast<size_t>(g.width) * g.rows);
        for (int y = 0; y < g.rows; ++y) {
            const uint8_t *src = slot->bitmap.buffer + y * slot->bitmap.pitch;
            if (slot->bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
                // Eight pixels to a byte, leftmost in the highest bit: x = 10 is bit 5 of byte 1.
                for (int x = 0; x < g.width; ++x)
                    g.coverage[y * g.width + x] = ((src[x >> 3] >> (7 - (x & 7))) & 1) ? 255 : 0;
            } else {
                std::copy_n(src, g.width, &g.coverage[y * g.width]);
            }
        }
        return g;
    }

private:
    // A width of 0 tells FreeType to use the height for both.
    void Select() { FT_Set_Pixel_Sizes(face_, 0, static_cast<FT_UInt>(em_)); }

    // Borrowed: FontLibrary opens and closes it.
    FT_Face face_;
    int em_;
    bool fakeBold_;
    FontMetrics metrics_;
    int underlinePos_ = 1, underlineThickness_ = 1;
    std::array<Glyph, 256> glyphs_;
};

// Owns the FreeType library, the open faces and the sized faces. Entries are not removed before
// destruction, so pointers handed out by For stay valid until then.
class FontLibrary {
public:
    FontLibrary() { ok_ = FT_Init_FreeType(&library_) == 0; }
    ~FontLibrary() {
        // Sized faces point into the faces, and the faces belong to the library, so they are
        // released in that order.
        sized_.clear();
        for (auto &f : faces_)
            if (f.second)
                FT_Done_Face(f.second);
        if (ok_)
            FT_Done_FreeType(library_);
    }

    // The sized face of a font; null when no font file can be loaded.
    SizedFace *For(const TFont &font) {
        bool bold = font.Style() & fsBold, italic = font.Style() & fsItalic;
        std::string file = FontFileFor(font.Name(), bold, italic);
        bool fakeBold = false;
        // Reached when none of the family's bold candidates is installed. The regular or italic
        // file is then thickened while rendering.
        if (file.empty() && bold) {
            file = FontFileFor(font.Name(), false, italic);
            fakeBold = true;
        }
        if (file.empty())
            return nullptr;
        FT_Face face = Face(file);
        if (!face)
            return nullptr;
        int em;
        if (font.Height() < 0) {
            em = -font.Height();
        } else if (font.Height() > 0) {
            // A positive height is the character cell.
            double cell = static_cast<double>(face->ascender - face->descender);
            // Converts the cell to an em by the face's own proportions. With 1000 units per em,
            // ascender 950 and descender -300, a height of 16 gives 16 * 1000 / 1250 = 12.8, so
            // 13.
            em = cell > 0 ? static_cast<int>(std::lround(font.Height() * face->units_per_EM / cell))
                          : font.Height();
        } else {
            em = 11;
        }
        em = std::clamp(em, 1, 1000);
        // The fake bold flag is part of the key because the plain and the thickened font come from
        // the same file and size.
        auto key = std::make_tuple(file, em, fakeBold);
        auto it = sized_.find(key);
        if (it == sized_.end())
            it = sized_.emplace(key, std::make_unique<SizedFace>(face, em, fakeBold)).first;
        return it->second.get();
    }

private:
    FT_Face Face(const std::string &file) {
        auto it = faces_.find(file);
        if (it != faces_.end())
            return it->second;
        FT_Face face = nullptr;
        if (!ok_ || FT_New_Face(library_, file.c_str(), 0, &face) != 0)
            face = nullptr;
        // A failure is stored as null too, so a file that cannot be opened is tried once.
        faces_[file] = face;
        return face;
    }

    bool ok_ = false;
    FT_Library library_ = nullptr;
    std::map<std::string, FT_Face> faces_;
    std::map<std::tuple<std::string, int, bool>, std::unique_ptr<SizedFace>> sized_;
};

FontLibrary &Library() {
    static FontLibrary library;
    return library;
}

// The last font asked for, to skip the lookup in the common case.
struct LastFont {
    std::string name;
    int height = 0;
    TFontStyles style = 0;
    SizedFace *face = nullptr;
};

// Colour is not compared, since it has no effect on glyphs. A null face does not count as a match,
// so the full lookup is repeated while no font is found.
SizedFace *FaceOf(const TFont &font) {
    static LastFont last;
    if (last.face && last.height == font.Height() && last.style == font.Style() &&
        last.name == font.Name())
        return last.face;
    SizedFace *face = Library().For(font);
    last = {font.Name(), font.Height(), font.Style(), face};
    return face;
}

} // namespace

std::string FontFileFor(std::string_view name, bool bold, bool italic) {
    static const char *const kLiberation = "/usr/share/fonts/truetype/liberation/";
    static const char *const kDejaVu = "/usr/share/fonts/truetype/dejavu/";
    Family family = FamilyOf(name);
    std::vector<std::string> candidates;
    const char *style = bold && italic ? "BoldItalic" : bold ? "Bold" : italic ? "Italic" : "Regular";
    // The DejaVu sans and mono files call their slanted style Oblique, the serif files Italic, so
    // each needs its own suffix.
    const char *dvStyle = bold && italic ? "-BoldOblique" : bold ? "-Bold" : italic ? "-Oblique" : "";
    const char *dvSerifStyle = bold && italic ? "-BoldItalic" : bold ? "-Bold" : italic ? "-Italic" : "";
    switch (family) {
    case Family::Sans:
        candidates.push_back(std::string(kLiberation) + "LiberationSans-" + style + ".ttf");
        candidates.push_back(std::string(kDejaVu) + "DejaVuSans" + dvStyle + ".ttf");
        break;
    case Family::Serif:
        candidates.push_back(std::string(kLiberation) + "LiberationSerif-" + style + ".ttf");
        candidates.push_back(std::string(kDejaVu) + "DejaVuSerif" + dvSerifStyle + ".ttf");
        candidates.push_back(std::string(kLiberation) + "LiberationSans-" + style + ".ttf");
        break;
    case Family::Mono:
        candidates.push_back(std::string(kLiberation) + "LiberationMono-" + style + ".ttf");
        candidates.push_back(std::string(kDejaVu) + "DejaVuSansMono" + dvStyle + ".ttf");
        candidates.push_back(std::string(kLiberation) + "LiberationSans-" + style + ".ttf");
        break;
    }
    // The order is the preference. Serif and Mono end with Liberation Sans, so a wrong-looking
    // face is chosen before none.
    for (const std::string &c : candidates)
        if (FileExists(c))
            return c;
    return {};
}

FontMetrics GetFontMetrics(const TFont &font) {
    SizedFace *face = FaceOf(font);
    if (!face) {
        // Estimates the cell without a face: a height of -11 gives 13, split into ascent 10 and
        // descent 3.
        int h = font.Height() < 0 ? -font.Height() + 2 : font.Height() > 0 ? font.Height() : 13;
        return {h * 4 / 5, h - h * 4 / 5, h};
    }
    return face->Metrics();
}

// The caller provides room for text.size() values. Without a face a character counts 6 pixels, as
// in MeasureText.
void MeasureAdvances(const TFont &font, std::string_view text, int *advances) {
    SizedFace *face = FaceOf(font);
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        advances[i] = face ? face->Get(c).advance : (c < 0x20 ? 0 : 6);
    }
}

int MeasureText(const TFont &font, std::string_view text) {
    SizedFace *face = FaceOf(font);
    int w = 0;
    for (char ch : text) {
        unsigned char c = static_cast<unsigned char>(ch);
        w += face ? face->Get(c).advance : (c < 0x20 ? 0 : 6);
    }
    return w;
}

int RenderText(TBitmap &target, const TRect &clipArea, int x, int y, const TFont &font,
               std::string_view text, TColor color) {
    SizedFace *face = FaceOf(font);
    // Cutting the clip to the bitmap here keeps the row and column indexes below inside it.
    TRect clip = clipArea.Intersect(Bounds(0, 0, target.Width(), target.Height()));
    if (!face)
        return MeasureText(font, text);
    uint32_t pixel = ColorToPixel(color);
    int cr = (pixel >> 16) & 0xFF, cg = (pixel >> 8) & 0xFF, cb = pixel & 0xFF;
    int baseline = y + face->Metrics().ascent;
    int pen = x;
    for (char ch : text) {
        const Glyph &g = face->Get(static_cast<unsigned char>(ch));
        // The glyph's top counts upwards from the base line while rows count downwards, hence the
        // subtraction. A negative left offset lets a glyph start before the pen.
        int gx = pen + g.left, gy = baseline - g.top;
        TRect box = Bounds(gx, gy, g.width, g.rows).Intersect(clip);
        for (int yy = box.Top; yy < box.Bottom; ++yy) {
            const uint8_t *cov = &g.coverage[static_cast<size_t>(yy - gy) * g.width];
            uint32_t *row = target.ScanLine(yy);
            for (int xx = box.Left; xx < box.Right; ++xx) {
                int a = cov[xx - gx];
                if (a == 0)
                    continue;
                if (a == 255) {
                    row[xx] = pixel;
                    continue;
                }
                uint32_t d = row[xx];
                int dr = (d >> 16) & 0xFF, dg = (d >> 8) & 0xFF, db = d & 0xFF;
                // Moves each channel towards the text colour by a / 255. Black text on 255 with a
                // = 128 gives (-32640 + 127) / 255 = -127, so 128.
                dr += ((cr - dr) * a + 127) / 255;
                dg += ((cg - dg) * a + 127) / 255;
                db += ((cb - db) * a + 127) / 255;
                row[xx] = (static_cast<uint32_t>(dr) << 16) | (static_cast<uint32_t>(dg) << 8) |
                          static_cast<uint32_t>(db);
            }
        }
        pen += g.advance;
    }
    // Taken from the advances, not the ink, so the lines below also run under blanks.
    int width = pen - x;
    auto line = [&](int top, int thickness) {
        TRect r = Bounds(x, top, width, thickness).Intersect(clip);
        for (int yy = r.Top; yy < r.Bottom; ++yy)
            std::fill_n(target.ScanLine(yy) + r.Left, r.Width(), pixel);
    };
    // At least one pixel below the base line, even if the font's own position rounds to 0 or above
    // it.
    if (font.Style() & fsUnderline)
        line(baseline + std::max(1, face->UnderlinePos()), face->UnderlineThickness());
    // A third of the ascent above the base line: 3 pixels for an ascent of 10.
    if (font.Style() & fsStrikeOut)
        line(baseline - face->Metrics().ascent / 3, face->UnderlineThickness());
    return width;
}

} // namespace platform
