// Drawing speed of the form layer: a full repaint of a main-window-sized form, and a same-size
// blit of its background picture against a plain memory copy of the same bytes.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/forms/Buttons.h"
#include "platform/forms/ComCtrls.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/forms/Menus.h"
#include "platform/forms/StdCtrls.h"
#include "platform/testing/Driver.h"
#include "bench/common/Bench.h"

namespace {

using Clock = std::chrono::steady_clock;

// Measures repaints of a form that ComposeMainWindow builds with a menu, 60 controls and a drawn
// picture, then blits between two separate bitmaps of the form's size. Both go through TimeMs,
// which times each run by itself and lets Median pick the middle value, so a few disturbed runs do
// not shift the figure. The Driver is made before the form, and one PaintAll runs untimed before
// the measured ones. The blit figures are set against a memcpy of as many bytes.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    // With an even count this is the upper of the two middle values: of 200 runs, the 101st
    // smallest. The vector must not be empty, so TimeMs needs at least one run.
    return v[v.size() / 2];
}

template <class F> double TimeMs(F &&f, int runs) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        auto t0 = Clock::now();
        f();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    return Median(times);
}

// Counts the controls as it makes them: status bar, side panel, image and six buttons are 9, and
// the last loop fills up to 60 with 51 scene objects, 17 of each kind.
TForm *ComposeMainWindow() {
    TForm *form = NewForm<TForm>(Application);
    form->Name = "SorWin";
    form->SetBorderStyle(bsSingle);
    form->SetColor(clWhite);
    auto *menu = new TMainMenu(form);
    for (const char *c : {"&Language", "&Option", "&Help", "&Quit"}) {
        auto *item = new TMenuItem(form);
        item->SetCaption(c);
        menu->Items()->Add(item);
    }
    form->SetMenu(menu);
    form->SetBounds(0, 0, 1008, 749);
    int controls = 0;
    auto *status = new TStatusBar(form);
    status->SetParent(form);
    for (int i = 0; i < 5; ++i)
        status->AddPanel().Text = "Panel " + std::to_string(i);
    ++controls;
    auto *side = new TPanel(form);
    side->SetParent(form);
    side->SetWidth(120);
    side->SetAlign(alRight);
    side->SetBevelInner(bvRaised);
    ++controls;
    auto *image = new TImage(form);
    image->SetParent(form);
    image->SetAlign(alClient);
    ++controls;
    // The background picture: a gradient with some detail.
    TBitmap *picture = image->Picture()->Bitmap();
    picture->SetSize(888, 672);
    // Red grows with x, green with y, and blue is the low byte of x ^ y: the pixel at (444, 336)
    // gets 127, 127 and 236, or 0x7F7FEC.
    for (int y = 0; y < picture->Height(); ++y)
        for (int x = 0; x < picture->Width(); ++x)
            picture->ScanLine(y)[x] = static_cast<uint32_t>(((x * 255 / 888) << 16) | ((y * 255 / 672) << 8) | ((x ^ y) & 0xFF));
    picture->Changed();
    const TBitBtnKind kinds[] = {bkHelp, bkOK, bkCancel, bkCustom, bkRetry, bkAll};
    for (int i = 0; i < 6; ++i, ++controls) {
        auto *b = new TBitBtn(side);
        b->SetParent(side);
        b->SetKind(kinds[i]);
        if (kinds[i] == bkCustom)
            b->SetCaption("&Next");
        b->SetBounds(10, 10 + i * 32, 100, 27);
    }
    // Scene objects: transparent hit images and labels over the picture, and some panels.
    for (int i = 0; controls < 60; ++i) {
        // Eight objects to a row: object 10 stands in column 2 of row 1, at x = 230 and y = 110.
        int x = 20 + (i % 8) * 105, y = 20 + (i / 8) * 90;
        if (i % 3 == 0) {
            auto *label = new TLabel(form);
            label->SetParent(form);
            label->SetBounds(x, y, 100, 30);
            label->SetWordWrap(true);
            label->SetTransparent(true);
            label->SetCaption("Pressure gauge " + std::to_string(i));
        } else if (i % 3 == 1) {
            auto *hit = new TImage(form);
            hit->SetParent(form);
            hit->SetBounds(x, y, 60, 60);
            hit->SetTransparent(true);
        } else {
            auto *panel = new TPanel(form);
            panel->SetParent(form);
            panel->SetBounds(x, y, 90, 40);
            panel->SetCaption("Valve " + std::to_string(i));
        }
        ++controls;
    }
    form->Show();
    return form;
}

} // namespace

const char kUsage[] = R"(usage: bench_forms
Composes a form the size of the main window with its controls and prints the time of a full
repaint, and of a same-size blit of its background picture beside a plain copy of the bytes.
Needs no files.
)";

int main(int argc, char **argv) {
    if (bench::HelpAsked(argc, argv, kUsage))
        return 0;
    platform::testing::Driver driver;
    TForm *form = ComposeMainWindow();
    int count = 0;
    // Walks the control tree with a stack instead of recursion. The form itself is not counted,
    // and only windowed controls are pushed, as the others hold no children.
    std::vector<TWinControl *> stack{form};
    while (!stack.empty()) {
        TWinControl *w = stack.back();
        stack.pop_back();
        for (int i = 0; i < w->ControlCount(); ++i) {
            ++count;
            if (auto c = dynamic_cast<TWinControl *>(w->Controls(i)))
                stack.push_back(c);
        }
    }
    form->PaintAll(); // glyph caches warm
    double repaint = TimeMs([&] { form->PaintAll(); }, 200);
    std::printf("full repaint of a %dx%d form with %d controls and a background picture: %.3f ms (target < 5 ms)\n",
                form->Width(), form->Height(), count, repaint);

    TBitmap source(1008, 749), target(1008, 749);
    for (int y = 0; y < 749; ++y)
        for (int x = 0; x < 1008; ++x)
            source.ScanLine(y)[x] = static_cast<uint32_t>(x * 7 + y * 13);
    size_t bytes = static_cast<size_t>(1008) * 749 * 4;
    // Filling both vectors touches all their memory before the timing, so the copy does not pay
    // for first use of the pages.
    std::vector<uint8_t> a(bytes, 1), b(bytes, 2);
    double copy = TimeMs([&] { std::memcpy(b.data(), a.data(), bytes); }, 300);
    double blit = TimeMs([&] { BitBlt(*target.Canvas(), 0, 0, 1008, 749, *source.Canvas(), 0, 0, SRCCOPY); }, 300);
    // After the SRCCOPY runs the target equals the source, and AND or OR of equal pixels changes
    // nothing, so every run here works on the same data.
    double andBlit = TimeMs([&] { BitBlt(*target.Canvas(), 0, 0, 1008, 749, *source.Canvas(), 0, 0, SRCAND); }, 300);
    double paintBlit = TimeMs([&] { BitBlt(*target.Canvas(), 0, 0, 1008, 749, *source.Canvas(), 0, 0, SRCPAINT); }, 300);
    std::printf("memory copy of %zu bytes: %.3f ms\n", bytes, copy);
    std::printf("same-size blit 1008x749 SRCCOPY: %.3f ms (%.2f x the copy; target < 3)\n", blit, blit / copy);
    std::printf("same-size blit 1008x749 SRCAND: %.3f ms (%.2f x the copy)\n", andBlit, andBlit / copy);
    std::printf("same-size blit 1008x749 SRCPAINT: %.3f ms (%.2f x the copy)\n", paintBlit, paintBlit / copy);
    return 0;
}
