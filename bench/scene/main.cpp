// Speed of the scene engine: interpreter steps of a mixed script (no drawing), and timer
// ticks that erase, move and draw 60 masked 64 by 64 objects on a 1008 by 749 background.
#include "bench/common/Bench.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "foundation/Config.h"
#include "foundation/Product.h"
#include "foundation/TextUtil.h"
#include "platform/files/Path.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/testing/Driver.h"
#include "scene/Engine.h"
#include "tools/ldeasm/Assembler.h"

namespace {

using Clock = std::chrono::steady_clock;

// The source is assembled in memory before the file is opened, so a script that fails to assemble
// prints its error and leaves no file behind. The result also turns false when the file cannot be
// opened or written.
bool WriteScript(const std::string &path, const std::string &source) {
    std::string bytes, error;
    if (!ldeasm::Assemble(source, bytes, error)) {
        std::fprintf(stderr, "bench_scene: %s\n", error.c_str());
        return false;
    }
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

void Picture(const std::string &path, int w, int h, TColor colour) {
    TBitmap b(w, h);
    b.Canvas()->Brush.Color = colour;
    b.Canvas()->FillRect(Bounds(0, 0, w, h));
    b.SaveToFile(path);
}

// Object 5 is made above the top label, so the jump back from EndLoop repeats the body without
// making it again. BmpExist stores its answer in $1, which Case tests in the same pass and If
// tests in the next one.
const char kMixed[] = R"(
        Bmp "S" 10 10 on Bmp 5
  top:  Loop 0 @out
        Numline 10
        If $1 "TRUE" @n1
        NOP
  n1:   BmpExist 5 -> $1
        Switch
        Case $1 "TRUE" @c2
        Step 2 on Bmp 5
        EndCase @c3
  c2:   NOP
  c3:   EndSwitch
        Sync
        SetPos 10 10 on Bmp 5
        Ident "valve" on Bmp 5
        Show on Bmp 5
        EndLoop @top
  out:  NOP
)";

} // namespace

const char kUsage[] = R"(usage: bench_scene
Builds a small course (scripts, pictures, catalogue) in a scratch folder under TMPDIR and
prints the time of interpreter steps of a mixed script and of timer ticks that move and draw
60 masked 64 by 64 objects on a 1008 by 749 background (target under 5 ms a tick).
)";

int main(int argc, char **argv) {
    if (bench::HelpAsked(argc, argv, kUsage))
        return 0;
    bench::ScratchFolder folder("bench-scene");
    if (!folder.Made())
        return 1;
    const std::string root = folder.Path();
    // The folders and pictures below are given by relative names, so the working directory must be
    // the scratch folder before any of them is made.
    if (::chdir(root.c_str()) != 0)
        return 1;
    // mkdir makes one level at a time, so BMP has to come before BMP/MASK and MSG before MSG/FR.
    for (const char *sub : {"LDE", "BMP", "BMP/MASK", "MSG", "MSG/FR"})
        ::mkdir(sub, 0755);
    platform::SetProgramPath(root + "/SORBANE.EXE");
    gConfig.Store(CFG_LANGUAGE, "FR");
    Picture("BMP/S.BMP", 64, 64, 0x0000FF);
    {
        // The mask has the picture's name and size but lies in BMP/MASK. The black square covers
        // pixels 8 to 55 both ways, which leaves a white border 8 pixels wide.
        TBitmap mask(64, 64);
        mask.Canvas()->Brush.Color = clWhite;
        mask.Canvas()->FillRect(Bounds(0, 0, 64, 64));
        mask.Canvas()->Brush.Color = clBlack;
        mask.Canvas()->FillRect(Bounds(8, 8, 48, 48));
        mask.SaveToFile("BMP/MASK/S.BMP");
    }

    platform::testing::Driver driver;
    TForm *form = NewForm<TForm>(Application);
    form->SetBounds(0, 0, 1024, 800);
    auto *image = new TImage(form);
    image->SetParent(form);
    image->SetBounds(0, 0, 1008, 749);
    // The bitmap gets the same 1008 by 749 as the image control and the engine's background;
    // change the three together.
    image->Picture()->Bitmap()->SetSize(1008, 749);
    auto *panel = new TPanel(form);
    panel->SetParent(form);
    form->Show();
    TVTE engine;
    engine.SetHosts(form, panel, nullptr, image);
    engine.Reset();
    engine.ResizeBackground(1008, 749, 0xFFFFFF);

    // Interpreter steps.
    if (!WriteScript(root + "/LDE/MIXED", kMixed))
        return 1;
    engine.OpenScript((root + "/LDE/MIXED").c_str(), -1);
    // This step runs before the clock starts, so making the object is not part of the measured
    // loop.
    engine.RunInstruction(); // the Bmp
    constexpr int kSteps = 100000;
    auto t0 = Clock::now();
    for (int i = 0; i < kSteps; ++i)
        engine.RunInstruction();
    // The total is divided by the step count: 150 ms for 100000 steps would print as 1.500 us. The
    // target is only printed; missing it does not change the exit code.
    const double stepUs =
        std::chrono::duration<double, std::micro>(Clock::now() - t0).count() / kSteps;
    std::printf("interpreter: %d instructions, %.3f us per instruction step (target < 2)\n",
                kSteps, stepUs);

    // Ticks with drawing.
    engine.Reset();
    engine.ResizeBackground(1008, 749, 0xFFFFFF);
    std::string source;
    for (int i = 0; i < 60; ++i) {
        // Ten objects to a row, 90 apart across and 100 down: i = 37 gives x = 630, y = 300, and
        // the object gets number 38.
        const int x = (i % 10) * 90, y = (i / 10) * 100;
        source += "Bmp \"S\" " + std::to_string(x) + " " + std::to_string(y) + " on Bmp " +
                  std::to_string(i + 1) + "\n";
    }
    // Each object is sent 500 right and 10 down from its start, so number 38 goes from 630,300 to
    // 1130,310.
    for (int i = 0; i < 60; ++i)
        source += "MoveTo " + std::to_string((i % 10) * 90 + 500) + " " +
                  std::to_string((i / 10) * 100 + 10) + " 1 on Bmp " + std::to_string(i + 1) + "\n";
    if (!WriteScript(root + "/LDE/MOVES", source))
        return 1;
    engine.OpenScript((root + "/LDE/MOVES").c_str(), -1);
    // The script has 120 instructions, 60 Bmp and 60 MoveTo; these 121 ticks come before the clock
    // starts, to keep the set-up out of the average.
    for (int i = 0; i < 121; ++i)
        engine.OnTimer(nullptr); // all made, all moving
    constexpr int kTicks = 300;
    t0 = Clock::now();
    for (int i = 0; i < kTicks; ++i)
        engine.OnTimer(nullptr);
    const double tickMs =
        std::chrono::duration<double, std::milli>(Clock::now() - t0).count() / kTicks;
    // The count is read after the timed ticks, so it shows how many objects are still in the
    // active list at the end of the measurement.
    std::printf("tick: 60 moving masked 64x64 objects on 1008x749, %zu animating, %.3f ms per "
                "tick with drawing (target < 5)\n",
                static_cast<size_t>(engine.active[KIND_BMP]->Count()), tickMs);

    // The engine is emptied while the form, the image and the driver it was given still exist.
    engine.Reset();
    return 0;
}
