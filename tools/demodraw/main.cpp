// demodraw: draws the pictures of the demo course (the installation, its parts with their
// masks, the splash picture, the box icons, the help pages' backgrounds and the program icon)
// into a course folder.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "app/forms/HelpLayouts.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"

namespace {

// Draws each picture of the course from hand-placed coordinates and queues it as file bytes;
// nothing reaches the disk until the end. Main makes one Picture per file and hands it to a Draw
// function, whose shapes mostly end in Picture::Put, the place where clipping and the mask are
// handled. Save and SaveIcon turn the finished pixels into BMP or ICO bytes and append them to the
// shared list gFiles. WriteAll must therefore run last, and main calls it only when every save
// reported success.
const char kUsage[] = R"(usage: demodraw FOLDER
Draws the demo course's pictures under FOLDER: BMP/DEMO.BMP (the installation), BMP/COMP.BMP,
BMP/VALVE.BMP, BMP/GAUGE.BMP, BMP/FAN.BMP with their masks in BMP/MASK, BMP/SPLASH.BMP, the box icons
BMP/ICONERR.BMP, ICONWARN, ICONQUEST, ICONINFO, the help pages' backgrounds BMP/HELP02.BMP and
BMP/HELP04.BMP, and the program icon BMP/DEMO.ICO.
)";

using Rgb = uint32_t; // $RRGGBB

// Blends two colours channel by channel, with t clamped to 0..1 so that no rounded channel can
// leave 0..255 and spill into its neighbour. Mixing 0xC0392B with black at 0.6 gives a red of 192
// * 0.4 = 76.8, rounded to 77.
Rgb Mix(Rgb a, Rgb b, double t) {
    t = std::fmin(1, std::fmax(0, t));
    auto ch = [&](int s) {
        double x = ((a >> s) & 0xFF) * (1 - t) + ((b >> s) & 0xFF) * t;
        return static_cast<Rgb>(std::lround(x)) << s;
    };
    return ch(16) | ch(8) | ch(0);
}

// A picture with the few shapes the course needs, and a mask beside it (black where the
// picture is drawn, white where the scene shows through).
struct Picture {
    TBitmap image, mask;
    // Fill goes through Put, which marks every pixel as drawn, so the mask has to be set back to
    // white after it. In the other order the whole background would count as part of the picture.
    Picture(int w, int h, Rgb background) : image(w, h), mask(w, h) {
        Fill(0, 0, w, h, background);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                mask.ScanLine(y)[x] = 0xFFFFFF;
    }
    int W() const { return image.Width(); }
    int H() const { return image.Height(); }
    // Pixels outside the picture are dropped, so shapes may run over the edge without checks of
    // their own. Image and mask change together here; code that writes to the image by another way
    // must update the mask itself, as Text does.
    void Put(int x, int y, Rgb c) {
        if (x < 0 || y < 0 || x >= W() || y >= H())
            return;
        image.ScanLine(y)[x] = c;
        mask.ScanLine(y)[x] = 0;
    }
    void Fill(int x0, int y0, int x1, int y1, Rgb c) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                Put(x, y, c);
    }
    // Divides by the height less one, so the last row gets exactly the bottom colour: with 376
    // rows, row 375 gives 375 / 375 = 1. The lower bound of 1 keeps a single row from dividing by
    // zero.
    void Gradient(int x0, int y0, int x1, int y1, Rgb top, Rgb bottom) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                Put(x, y, Mix(top, bottom, double(y - y0) / std::max(1, y1 - y0 - 1)));
    }
    // A box lit from the top left, with a dark edge.
    void Box(int x0, int y0, int x1, int y1, Rgb c) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                // The mean of the horizontal and vertical fractions runs from 0 at the top left
                // towards 1 at the bottom right, taking the colour from 35% towards white to 35%
                // towards black.
                double t = (double(x - x0) / (x1 - x0) + double(y - y0) / (y1 - y0)) / 2;
                Rgb v = Mix(Mix(c, 0xFFFFFF, 0.35), Mix(c, 0x000000, 0.35), t);
                if (x == x0 || y == y0 || x == x1 - 1 || y == y1 - 1)
                    v = Mix(c, 0x000000, 0.6);
                Put(x, y, v);
            }
    }
    // A shaded disc (a sphere lit from the top left) or a flat one.
    void Disc(double cx, double cy, double r, Rgb c, bool shaded = true) {
        for (int y = int(cy - r) - 1; y <= int(cy + r) + 1; ++y)
            for (int x = int(cx - r) - 1; x <= int(cx + r) + 1; ++x) {
                // Distances are measured from the pixel's centre, hence the 0.5, which keeps a
                // disc with a whole-number centre symmetrical.
                double dx = x + 0.5 - cx, dy = y + 0.5 - cy, d = std::sqrt(dx * dx + dy * dy);
                if (d > r)
                    continue;
                // The value is above 0.5 towards the top left and below it towards the bottom
                // right. A flat disc uses exactly 0.5, which mixes in nothing and keeps the
                // colour; the darker rim of 1.5 pixels is applied to both kinds.
                double light = shaded ? ((-dx - dy) / (2 * r) + 0.5) : 0.5;
                Rgb v = light > 0.5 ? Mix(c, 0xFFFFFF, (light - 0.5) * 0.9) : Mix(c, 0x000000, (0.5 - light) * 0.9);
                if (d > r - 1.5)
                    v = Mix(c, 0x000000, 0.6);
                Put(x, y, v);
            }
    }
    void Ring(double cx, double cy, double r, double width, Rgb c) {
        for (int y = int(cy - r) - 1; y <= int(cy + r) + 1; ++y)
            for (int x = int(cx - r) - 1; x <= int(cx + r) + 1; ++x) {
                double dx = x + 0.5 - cx, dy = y + 0.5 - cy, d = std::sqrt(dx * dx + dy * dy);
                if (d <= r && d >= r - width)
                    Put(x, y, c);
            }
    }
    // A thick line with round ends.
    void Line(double x0, double y0, double x1, double y1, double width, Rgb c) {
        double len = std::hypot(x1 - x0, y1 - y0);
        // Two discs for each pixel of length leave no gaps between them. The minimum of one step
        // keeps a line of zero length from dividing by zero below.
        int steps = std::max(1, int(len * 2));
        for (int i = 0; i <= steps; ++i) {
            double t = double(i) / steps;
            Disc(x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, width / 2, c, false);
        }
    }
    // A pipe: a dark outline, its colour and a highlight along it.
    void Pipe(const std::vector<std::pair<int, int>> &points, Rgb c) {
        // Each pass covers the whole path before the next begins. Drawing segment by segment
        // instead would lay the wide outline of one segment over the finished corner of the
        // segment before it.
        for (int pass = 0; pass < 3; ++pass)
            for (size_t i = 1; i < points.size(); ++i) {
                auto [x0, y0] = points[i - 1];
                auto [x1, y1] = points[i];
                double w = pass == 0 ? 16 : pass == 1 ? 12 : 4;
                Rgb col = pass == 0 ? Mix(c, 0, 0.6) : pass == 1 ? c : Mix(c, 0xFFFFFF, 0.5);
                // The narrow third pass is moved 2.5 pixels up on a horizontal segment and 2.5
                // pixels left on any other, which matches the light from the top left.
                double off = pass == 2 ? -2.5 : 0;
                bool horizontal = y0 == y1;
                Line(x0 + (horizontal ? 0 : off), y0 + (horizontal ? off : 0), x1 + (horizontal ? 0 : off),
                     y1 + (horizontal ? off : 0), w, col);
            }
    }
    void Text(int x, int y, const std::string &text, int height, Rgb c, bool bold = false) {
        TCanvas *canvas = image.Canvas();
        // A clear brush keeps what is already drawn behind the letters.
        canvas->Brush.Style = bsClear;
        canvas->Font.SetName("Arial");
        canvas->Font.SetHeight(-height);
        canvas->Font.SetStyle(bold ? TFontStyles(fsBold) : TFontStyles());
        // TColor holds blue in the high byte and red in the low one, so the two are swapped:
        // 0x203040 becomes 0x403020.
        canvas->Font.SetColor(static_cast<TColor>(((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF)));
        canvas->TextOut(x, y, text);
        // TextOut writes to the image without passing through Put, so the mask is opened here, for
        // the whole rectangle of the text and not just its letters. The bounds test does the
        // clipping that Put would have done.
        int w = canvas->TextWidth(text), h = canvas->TextHeight(text);
        for (int yy = y; yy < y + h; ++yy)
            for (int xx = x; xx < x + w; ++xx)
                if (xx >= 0 && yy >= 0 && xx < W() && yy < H())
                    mask.ScanLine(yy)[xx] = 0;
    }
    // Sets the same font name, height and style as Text, so that a width measured here fits the
    // text drawn later with the same arguments.
    int TextWidth(const std::string &text, int height, bool bold = false) {
        TCanvas *canvas = image.Canvas();
        canvas->Font.SetName("Arial");
        canvas->Font.SetHeight(-height);
        canvas->Font.SetStyle(bold ? TFontStyles(fsBold) : TFontStyles());
        return canvas->TextWidth(text);
    }
    // Where the mask is white the picture is black, so that drawing it through its mask
    // (AND the mask, then OR the picture) leaves the scene as it was there.
    void ClearOutside() {
        for (int y = 0; y < H(); ++y)
            for (int x = 0; x < W(); ++x)
                if (mask.ScanLine(y)[x])
                    image.ScanLine(y)[x] = 0;
    }
};

// Every file is made in memory first and written at the end; a failed write removes what this
// run wrote.
std::vector<std::pair<std::filesystem::path, std::string>> gFiles;

// Copies the bitmap row by row into one unbroken block, top row first, for the encoder. The bytes
// are queued, so later changes to the bitmap do not reach the file.
bool Save(const TBitmap &bitmap, const std::filesystem::path &path) {
    std::vector<uint32_t> pixels;
    for (int y = 0; y < bitmap.Height(); ++y)
        pixels.insert(pixels.end(), bitmap.ScanLine(y), bitmap.ScanLine(y) + bitmap.Width());
    gFiles.emplace_back(path, platform::EncodeBmp24(bitmap.Width(), bitmap.Height(), pixels.data()));
    return true;
}

// Writes the queue in order and stops at the first failure, removing the files finished so far and
// the one in progress; folders it created stay. An error from making a folder needs no test of its
// own, because opening the file in it then fails.
bool WriteAll() {
    std::vector<std::filesystem::path> written;
    for (const auto &[path, bytes] : gFiles) {
        std::error_code ec;
        std::filesystem::create_directories(path.parent_path(), ec);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        // The flush belongs to the test: without it, bytes still in the stream's buffer could fail
        // to reach the disk only when the stream closes, where nobody would notice.
        if (!out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())) || !out.flush()) {
            std::fprintf(stderr, "demodraw: cannot write %s\n", path.c_str());
            for (const auto &done : written)
                std::filesystem::remove(done, ec);
            std::filesystem::remove(path, ec);
            return false;
        }
        written.push_back(path);
    }
    return true;
}

// The installation: a cooling circuit on a test bench.
void DrawBackground(Picture &p) {
    const int w = p.W(), h = p.H();
    // Wall and floor meet 130 pixels above the bottom, at y 554 in a picture 684 high. The floor
    // joints below start from the same height.
    p.Gradient(0, 0, w, h - 130, 0xDCE6EE, 0xAFC2D2);
    p.Gradient(0, h - 130, w, h, 0x8C8C84, 0x5E5E58);
    for (int x = 0; x < w; x += 80)
        p.Fill(x, h - 130, x + 1, h, 0x74746C);
    // The bench's panel and its plate.
    p.Box(40, 30, 844, h - 150, 0xC9D3DA);
    p.Box(60, 44, 420, 92, 0x2F4F6F);
    p.Text(76, 54, "Cooling circuit R134a", 24, 0xFFFFFF, true);
    // Condenser with its fins and fan.
    p.Box(400, 60, 740, 210, 0x8A949C);
    // Fins 2 pixels wide stand every 6 pixels, from x 412 to a last one at 724. The fan's housing
    // comes after them because it has to cover those in the middle.
    for (int x = 412; x < 728; x += 6)
        p.Fill(x, 70, x + 2, 200, 0x5F6A72);
    p.Disc(570, 135, 62, 0x2A323A, false); // the fan's housing; the fan is a part of its own
    p.Text(410, 214, "Condenser", 16, 0x203040, true);
    // Evaporator with its coil.
    p.Box(500, 400, 780, 540, 0x9CB4C8);
    // Six runs lie 20 pixels apart, at y 418 to 518. A pipe's outline is 16 thick, so 4 pixels of
    // the evaporator show between neighbours.
    for (int i = 0; i < 6; ++i)
        p.Pipe({{520, 418 + i * 20}, {760, 418 + i * 20}}, 0x4A7FB5);
    p.Text(510, 544, "Evaporator", 16, 0x203040, true);
    // The compressor's base plate.
    p.Box(90, 520, 330, 548, 0x505050);
    // Pipes: discharge (hot), liquid line, after the valve (cold), suction.
    p.Pipe({{300, 440}, {350, 440}, {350, 135}, {400, 135}}, 0xC0392B);
    p.Pipe({{740, 135}, {790, 135}, {790, 255}}, 0xE67E22);
    p.Pipe({{790, 320}, {790, 380}, {820, 380}, {820, 470}, {780, 470}}, 0x2E86C1);
    p.Pipe({{500, 470}, {430, 470}, {430, 500}, {320, 500}}, 0x5DADE2);
    p.Text(362, 300, "discharge", 14, 0x7B241C);
    p.Text(800, 180, "liquid", 14, 0x7E5109);
    p.Text(440, 508, "suction", 14, 0x1B4F72);
    // A label for each part the trainee can examine.
    p.Text(92, 330, "Compressor", 16, 0x203040, true);
    p.Text(690, 280, "Valve", 16, 0x203040, true);
    p.Text(232, 170, "HP gauge", 16, 0x203040, true);
}

// The disc gives the round top; the fill, as wide as the disc's 156 pixels, squares off the body
// from y 90 to 160. The box starts at y 100, so ten rows of the darker fill remain as a band. The
// foot comes first so that the body stands in front of it.
void DrawCompressor(Picture &p) {
    p.Box(10, 150, 220, 170, 0x333333);
    p.Disc(115, 90, 78, 0x2E7D32);
    p.Fill(37, 90, 193, 160, 0x1B5E20);
    p.Box(37, 100, 193, 160, 0x2E7D32);
    p.Box(60, 112, 120, 140, 0xEEEEEE);
    p.Text(66, 114, "K1", 20, 0x111111, true);
    p.Disc(180, 60, 10, 0xAAAAAA);
}

// The side stubs overlap the body by two pixels and run out to both edges of the 80 pixel wide
// picture. The hand wheel is drawn after the stem, so its spokes lie over it.
void DrawValve(Picture &p) {
    p.Box(10, 34, 70, 70, 0xB8860B);
    p.Box(30, 14, 50, 36, 0x8B6508);
    p.Ring(40, 12, 12, 4, 0xB22222);
    p.Line(28, 12, 52, 12, 3, 0xB22222);
    p.Line(40, 0, 40, 24, 3, 0xB22222);
    p.Box(0, 44, 12, 60, 0x8B6508);
    p.Box(68, 44, 80, 60, 0x8B6508);
}

void DrawGauge(Picture &p) {
    p.Disc(50, 50, 49, 0x444444);
    p.Disc(50, 50, 42, 0xF4F4F0, false);
    for (int i = 0; i <= 10; ++i) {
        // Since y grows downwards, 135 degrees points to the lower left. Ten steps of 27 degrees
        // turn clockwise through 270 to the lower right, leaving the gap of the dial at the
        // bottom. Marks 0, 5 and 10 are the thick ones.
        double t = (135 + i * 27) * M_PI / 180;
        p.Line(50 + 34 * std::cos(t), 50 + 34 * std::sin(t), 50 + 40 * std::cos(t), 50 + 40 * std::sin(t),
               i % 5 ? 1.5 : 3, 0x222222);
    }
    // Marks 8 to 10 are drawn again over the dark ones, wider and in red.
    for (int i = 8; i <= 10; ++i) {
        double t = (135 + i * 27) * M_PI / 180;
        p.Line(50 + 36 * std::cos(t), 50 + 36 * std::sin(t), 50 + 40 * std::cos(t), 50 + 40 * std::sin(t), 4,
               0xC0392B);
    }
    // The needle stands at 9.2 on the scale of 0 to 10, which is 135 + 248.4 = 383.4 degrees and
    // so among the red marks. The hub is drawn after it to cover its inner end.
    double needle = (135 + 9.2 * 27) * M_PI / 180;
    p.Line(50, 50, 50 + 32 * std::cos(needle), 50 + 32 * std::sin(needle), 3, 0xC0392B);
    p.Disc(50, 50, 5, 0x222222);
    p.Text(38, 62, "bar", 12, 0x333333);
}

void DrawFan(Picture &p) {
    p.Disc(58, 58, 57, 0x3C4650);
    for (int a = 0; a < 3; ++a) {
        double t = a * 2.0944 + 0.3;
        p.Line(58, 58, 58 + 48 * std::cos(t), 58 + 48 * std::sin(t), 16, 0x9AA6B0);
        p.Line(58, 58, 58 + 44 * std::cos(t + 0.25), 58 + 44 * std::sin(t + 0.25), 8, 0x7F8B95);
    }
    p.Disc(58, 58, 11, 0x222222);
}

void DrawSplash(Picture &p) {
    p.Gradient(0, 0, p.W(), p.H(), 0x1F3A5A, 0x4A7FB5);
    // The splash window writes the title and the product line over the middle band (about
    // y 75 to 210 of the picture), so the picture keeps its own drawing above and below it.
    for (int i = 0; i < 5; ++i)
        p.Pipe({{20, 212 + i * 8}, {380, 212 + i * 8}}, i % 2 ? 0x5DADE2 : 0x2E86C1);
    p.Disc(352, 40, 30, 0xF4F4F0, false);
    p.Ring(352, 40, 30, 4, 0x333333);
    p.Line(352, 40, 370, 25, 3, 0xC0392B);
    p.Text(24, 18, "Sorbane", 40, 0xFFFFFF, true);
}

// A help picture page: a box under each question, conclusion and note of the page's layout,
// the questions joined downwards and to their conclusions, the answer labels on clear ground.
void DrawHelpPage(Picture &p, const HelpPlace *layout, size_t count) {
    p.Gradient(0, 0, p.W(), p.H(), 0xF4F8FF, 0xE2EAF6);
    // Finds the first layout entry with the given control number, or null when the page has none,
    // so numbers may be missing and the layout needs no order.
    auto place = [&](int control) -> const HelpPlace * {
        for (size_t i = 0; i < count; ++i)
            if (layout[i].control == control)
                return &layout[i];
        return nullptr;
    };
    const Rgb ink = 0x406090;
    // Questions: the two columns of four boxes at the left of each half.
    const int questions[2][4] = {{2, 3, 4, 5}, {8, 9, 10, 11}};
    const int conclusions[2][4] = {{6, 7, 12, 13}, {14, 15, 16, 17}};
    for (int column = 0; column < 2; ++column)
        for (int row = 0; row < 4; ++row) {
            const HelpPlace *q = place(questions[column][row]), *c = place(conclusions[column][row]);
            if (!q || !c)
                continue;
            const double mid = q->top + q->height / 2.0;
            p.Line(q->left + q->width, mid, c->left, mid, 2, ink);
            const double down = row < 3 ? place(questions[column][row + 1])->top : p.H() - 80;
            p.Line(q->left + q->width / 2.0, q->top + q->height, q->left + q->width / 2.0, down, 2, ink);
        }
    // The boxes come after the joining lines so that they cover the round line ends reaching into
    // them.
    for (size_t i = 0; i < count; ++i) {
        const HelpPlace &l = layout[i];
        const bool question = (l.control >= 2 && l.control <= 5) || (l.control >= 8 && l.control <= 11);
        const bool conclusion = !question && l.control >= 2 && l.control <= 17;
        // A control of 34 or any negative number is a note. That leaves 18 and up, except 34, as
        // answer labels, while 0 and 1 get no box; 1 is the title underlined at the end.
        const bool note = l.control == 34 || l.control < 0;
        if (!question && !conclusion && !note) {
            if (l.control >= 18) // an answer label: clear ground under its text
                p.Fill(l.left + 4, l.top + 2, l.left + l.width - 4, l.top + l.height - 2, 0xF0F4FC);
            continue;
        }
        const Rgb fill = question ? 0xD8ECFF : conclusion ? 0xFFF0C8 : 0xFFFFFF;
        // The frame is a fill one pixel larger on each side, which the second fill then covers
        // except for its border.
        p.Fill(l.left - 1, l.top - 1, l.left + l.width + 1, l.top + l.height + 1, ink);
        p.Fill(l.left, l.top, l.left + l.width, l.top + l.height, fill);
    }
    if (const HelpPlace *title = place(1))
        p.Fill(title->left + 40, title->top + title->height - 2, title->left + title->width - 40,
               title->top + title->height, ink);
}

void DrawBoxIcon(Picture &p, Rgb c, const std::string &mark, bool triangle) {
    if (triangle) {
        for (int y = 2; y < 30; ++y) {
            // The half width grows by one every two rows, from 1 at y 2 to 14 at y 29, so the base
            // covers x 2 to 29. The shade deepens down to 27 / 60 = 0.45 towards black.
            int half = (y - 2) / 2 + 1;
            for (int x = 16 - half; x < 16 + half; ++x)
                p.Put(x, y, Mix(c, 0x000000, (y - 2) / 60.0));
        }
    } else {
        p.Disc(16, 16, 15, c);
    }
    // Measured with the same height and weight as it is drawn with, so that the mark is centred on
    // x 16. It sits lower in the triangle, which is too narrow near its tip.
    int tw = p.TextWidth(mark, 20, true);
    p.Text(16 - tw / 2, triangle ? 9 : 5, mark, 20, triangle ? 0x000000 : 0xFFFFFF, true);
}

// A 32 by 32 icon file of one 32-bit picture with its AND mask.
bool SaveIcon(const Picture &p, const std::filesystem::path &path) {
    const int n = 32;
    std::string o;
    // Icon files are little-endian, so the low byte goes first whatever the machine's own order.
    auto put16 = [&](uint32_t v) { o.push_back(char(v & 0xFF)), o.push_back(char(v >> 8 & 0xFF)); };
    auto put32 = [&](uint32_t v) { put16(v & 0xFFFF), put16(v >> 16); };
    // The bitmap header, the colours and the AND mask together: 40 + 4096 + 128 = 4264 bytes. The
    // picture starts at offset 22, after the 6 byte file header and one 16 byte directory entry.
    const uint32_t image = 40 + n * n * 4 + n * 4;
    put16(0), put16(1), put16(1);
    o.push_back(char(n)), o.push_back(char(n)), o.push_back(0), o.push_back(0);
    put16(1), put16(32), put32(image), put32(22);
    // The height is given as 64, twice the real one, because an icon's bitmap header counts the
    // colour rows and the mask rows together.
    put32(40), put32(n), put32(2 * n), put16(1), put16(32), put32(0), put32(n * n * 4);
    put32(0), put32(0), put32(0), put32(0);
    // Rows are stored from the bottom up, in the colours and in the mask alike.
    for (int y = n - 1; y >= 0; --y)
        for (int x = 0; x < n; ++x) {
            // Black in the mask means drawn, which becomes full alpha; other pixels get alpha 0.
            const bool drawn = p.mask.ScanLine(y)[x] == 0;
            put32((drawn ? 0xFF000000u : 0) | p.image.ScanLine(y)[x]);
        }
    for (int y = n - 1; y >= 0; --y) {
        uint32_t bits = 0;
        for (int x = 0; x < n; ++x)
            if (p.mask.ScanLine(y)[x])
                bits |= 1u << (31 - x);
        o.push_back(char(bits >> 24)), o.push_back(char(bits >> 16)), o.push_back(char(bits >> 8)),
            o.push_back(char(bits));
    }
    gFiles.emplace_back(path, o);
    return true;
}

} // namespace

int main(int argc, char **argv) {
    if (argc == 2 && std::string(argv[1]) == "--help") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    // An argument starting with a dash is refused, so a mistyped switch does not become a folder
    // name.
    if (argc != 2 || argv[1][0] == '-') {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const std::filesystem::path bmp = std::filesystem::path(argv[1]) / "BMP";
    bool ok = true;
    Picture background(1000, 684, 0); // the side panel covers its right 136 pixels during a step
    DrawBackground(background);
    ok = ok && Save(background.image, bmp / "DEMO.BMP");
    struct Part {
        const char *name;
        int w, h;
        std::function<void(Picture &)> draw;
    } parts[] = {{"COMP", 230, 172, DrawCompressor},
                 {"VALVE", 80, 72, DrawValve},
                 {"GAUGE", 100, 100, DrawGauge},
                 {"FAN", 116, 116, DrawFan}};
    for (const Part &part : parts) {
        Picture p(part.w, part.h, 0);
        part.draw(p);
        // Must come between drawing and saving, as the image and its mask are saved as a pair
        // under the same name, the mask in MASK.
        p.ClearOutside();
        ok = ok && Save(p.image, bmp / (std::string(part.name) + ".BMP")) &&
             Save(p.mask, bmp / "MASK" / (std::string(part.name) + ".BMP"));
    }
    Picture splash(400, 250, 0);
    DrawSplash(splash);
    ok = ok && Save(splash.image, bmp / "SPLASH.BMP");
    struct Icon {
        const char *name;
        Rgb colour;
        const char *mark;
        bool triangle;
    } icons[] = {{"ICONERR", 0xC0392B, "x", false}, {"ICONWARN", 0xF1C40F, "!", true},
                 {"ICONQUEST", 0x2E86C1, "?", false}, {"ICONINFO", 0x2E86C1, "i", false}};
    for (const Icon &icon : icons) {
        // These icons are saved without a mask, so the white ground around the shape stays in the
        // file.
        Picture p(32, 32, 0xFFFFFF);
        DrawBoxIcon(p, icon.colour, icon.mark, icon.triangle);
        ok = ok && Save(p.image, bmp / (std::string(icon.name) + ".BMP"));
    }
    Picture help02(604, 376, 0), help04(635, 358, 0);
    DrawHelpPage(help02, kHelp02Layout, std::size(kHelp02Layout));
    DrawHelpPage(help04, kHelp04Layout, std::size(kHelp04Layout));
    ok = ok && Save(help02.image, bmp / "HELP02.BMP") && Save(help04.image, bmp / "HELP04.BMP");
    Picture icon(32, 32, 0);
    icon.Disc(16, 16, 15, 0x2E86C1);
    icon.Disc(16, 16, 11, 0xF4F4F0, false);
    icon.Line(16, 16, 23, 9, 3, 0xC0392B);
    ok = ok && SaveIcon(icon, bmp / "DEMO.ICO");
    // A failed save skips WriteAll altogether, and either failure gives exit status 1.
    return ok && WriteAll() ? 0 : 1;
}
