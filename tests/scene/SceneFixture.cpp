/*
 * Builds a small program folder, a host form and an engine for each test, and lets the test drive
 * the engine by hand. A script goes in through Start, and Tick or RunToEnd then call the engine's
 * timer handler directly, while Advance moves the clock separately. What happened is read back
 * from the records of the driver: Events turns messages, boxes and sounds into text, and DoneCount
 * and Errors filter that text. Pictures and masks must be written before the script that loads
 * them runs.
 */
#include "tests/scene/SceneFixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include "foundation/Product.h"
#include "foundation/TextUtil.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/files/Path.h"
#include "tests/support/Catalogue.h"

#include "foundation/Config.h"
#include "foundation/Logerr.h"
#include "foundation/ProgramFlags.h"
#include "foundation/MsgBox.h"
#include "tests/support/Tools.h"

namespace scenetest {

namespace {

// Owned here, while the engine holds a plain pointer to it after EnableTrace. The engine must
// therefore be destroyed first.
std::unique_ptr<TLogerr> gTrace;

// The number in brackets is the message's index and %1 to %5 are filled in by the caller, not
// always in rising order. Errors returns texts built from these, so a change of wording here
// changes what tests must expect.
const char kVteSource[] = "check = default\n"
                          "[0]\nVTE\n"
                          "[1]\nScript %1 missing\n"
                          "[2]\nFile %1 missing\n"
                          "[3]\nTag file %1 missing\n"
                          "[4]\nUnknown command '%1' code %2 in %3 line %4\n"
                          "[5]\nId %2 of %1 in use: %3 in %4 line %5\n"
                          "[6]\nNo object %1: %2 in %3 line %4\n"
                          "[7]\nLimit %1 reached: %2 in %3 line %4\n"
                          "[8]\nScene error\n"
                          "[9]\nNo mask: %1 %2\n";

} // namespace

// Folders and catalogues come first, then the forms, then the engine, since each step uses the
// ones before it.
SceneFixture::SceneFixture() {
    gProgramFlags = 0;
    gConfig.Store(CFG_DIRECTORY, "");
    gConfig.Store(CFG_LANGUAGE, "FR");
    char *cwd = getcwd(nullptr, 0);
    oldFolder = cwd ? cwd : "/";
    free(cwd);
    // EXPECT and not ASSERT, because a fatal assertion returns a void expression, which a
    // constructor does not allow.
    EXPECT_EQ(chdir(dir.path().c_str()), 0);
    platform::SetProgramPath(dir.file("SORBANE.EXE"));
    gProduct = new Product;
    // The temporary folder becomes the first data root.
    gProduct->dataRoot.Insert(0, NewText(dir.path().c_str()));
    lde = dir.file("LDE");
    mkdir(lde.c_str(), 0755);
    mkdir(dir.file("BMP").c_str(), 0755);
    mkdir(dir.file("BMP/MASK").c_str(), 0755);
    mkdir(dir.file("MSG").c_str(), 0755);
    mkdir(dir.file("MSG/FR").c_str(), 0755);
    mkdir(dir.file("SND").c_str(), 0755);
    Catalogue("MSG/FR/VTE.MSG", kVteSource);
    // The box's sounds, so that no author-mode report of a missing wave comes between.
    Catalogue("MSG/SND.MSG", "check = default\n[0]\nSound\n[1]\nNo %1\n[2]\nNo number\n"
                             "[3]\nWARN\n[4]\nQUES\n[5]\nERR\n[6]\nINFO\n[10]\nCLOSE\n");
    // One wave of 1 ms is made and its bytes are kept; the box's other sounds, and those that
    // WriteScript creates, are copies of it.
    wave = testsupport::ReadFileBytes(
        testsupport::MakeWav(dir.file("SND/ERR.WAV"), {"--ms", "1"}));
    for (const char *name : {"WARN", "QUES", "INFO", "CLOSE", "YES", "NO", "OK", "CANCEL"})
        testsupport::WriteFileBytes(dir.file(std::string("SND/") + name + ".WAV"), wave);
    driver.SetScreen(1024, 768);
    Application->CreateForm(WinBox);
    form = NewForm<TForm>(Application);
    form->Name = "SorWin";
    form->SetBounds(10, 20, 800, 600);
    image = new TImage(form);
    image->Name = "Image";
    image->SetParent(form);
    image->SetBounds(0, 0, 640, 480);
    // The same size as the control, so that coordinates given to Pixel are also coordinates in the
    // image.
    image->Picture()->Bitmap()->SetSize(640, 480);
    image->SetEnabled(false);
    panel = new TPanel(form);
    panel->Name = "Panel11";
    panel->SetParent(form);
    panel->SetBounds(650, 0, 100, 400);
    form->Show();
    engine = std::make_unique<TVTE>();
    // The engine learns its form, panel and image before it is reset and its background is sized.
    engine->SetHosts(form, panel, nullptr, image);
    engine->Reset();
    engine->ResizeBackground(640, 480, 0xFFFFFF); // as the host does after its first reset
}

// Takes things down in the reverse direction: the engine first, as it refers to the forms and the
// trace, then the global pointers, so that none is left dangling for the next test.
SceneFixture::~SceneFixture() {
    engine.reset();
    WinBox = nullptr; // the driver's end frees the forms
    gSpriteHost = nullptr;
    gBackgroundImage = nullptr;
    gTrace.reset();
    delete gProduct;
    gProduct = nullptr;
    gProgramFlags = 0;
    EXPECT_EQ(chdir(oldFolder.c_str()), 0);
    platform::SetProgramPath("");
}

// Only the file is written; its folder must exist already, which is why the constructor makes the
// folders first.
void SceneFixture::Catalogue(const std::string &relative, const std::string &source) {
    testsupport::MakeCatalogue(dir.file(relative), source);
}

std::string SceneFixture::WriteScript(const std::string &name, const std::string &source) {
    // Every sound a script names exists, so that playing it shows in the sound log.
    for (size_t at = source.find("Play \""); at != std::string::npos;
         at = source.find("Play \"", at + 1)) {
        // The search text is 6 characters long, so for Play "BELL" the name starts 6 after the
        // match and ends before the next quote, giving SND/BELL.WAV. A name without a closing
        // quote is passed over.
        const size_t start = at + 6, end = source.find('"', start);
        if (end != std::string::npos)
            testsupport::WriteFileBytes(dir.file("SND/" + source.substr(start, end - start) + ".WAV"),
                                        wave);
    }
    const std::string path = lde + "/" + name;
    testsupport::MakeScript(path, source);
    return path;
}

// The script is written as MAIN each time, so a second Start replaces the file of the first.
void SceneFixture::Start(const std::string &source, int32_t offset) {
    engine->OpenScript(WriteScript("MAIN", source).c_str(), offset);
}

// The clock stands still during these calls; a test of something that depends on time must call
// Advance between them.
void SceneFixture::Tick(int n) {
    for (int i = 0; i < n; ++i)
        engine->OnTimer(nullptr);
}

// Returns the number of the tick that brought a new end, so 3 if it came in the third, or -1 if
// the limit ran out. An end already reported before the call is not counted.
int SceneFixture::RunToEnd(int limit) {
    const int before = DoneCount();
    for (int i = 1; i <= limit; ++i) {
        Tick();
        if (DoneCount() > before)
            return i;
    }
    return -1;
}

void SceneFixture::Advance(uint32_t ms) {
    // The clock moves without running the application's timers: the test ticks itself.
    driver.Clock().Set(driver.Clock().Milliseconds() + ms);
}

// The result is grouped by kind: all ends, then all boxes, then all sounds. A sound played before
// the scene's end still stands after "done", so tests must not read time order across kinds. The
// list is built anew from the driver's records at each call.
std::vector<std::string> SceneFixture::Events() {
    // The log of the driver in time order is not kept across kinds: messages, boxes and
    // sounds are merged by the order in which the engine's tests look at them.
    std::vector<std::string> out;
    for (const auto &m : driver.Messages())
        if (m.msg == WM_SCENE_DONE)
            out.push_back("done");
    for (const auto &box : driver.Boxes()) {
        // Boxes of other kinds are left out, so Errors does not see them either.
        if (box.kind != "WinBox")
            continue;
        out.push_back((box.icon == 16 ? "error:" : "box:") + box.text);
    }
    for (const auto &sound : driver.Sounds()) {
        if (sound.action == platform::SoundRecord::Stop) {
            out.push_back("stop");
            continue;
        }
        // The folder goes, with either slash, then an upper-case .WAV ending. SND\BELL.WAV played
        // with flags 1 becomes "sound:BELL:1".
        std::string name = sound.name;
        const size_t slash = name.find_last_of("\\/");
        if (slash != std::string::npos)
            name = name.substr(slash + 1);
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".WAV") == 0)
            name.resize(name.size() - 4);
        // The test is by name alone, so a script's own sound with one of these names is left out
        // too.
        if (name == "ERR" || name == "WARN" || name == "QUES" || name == "INFO" || name == "CLOSE")
            continue; // the box's own sounds
        out.push_back("sound:" + name + ":" + std::to_string(sound.flags));
    }
    return out;
}

// Counts since the driver began recording, so callers look for a rise, as RunToEnd does.
int SceneFixture::DoneCount() {
    int n = 0;
    for (const auto &e : Events())
        n += e == "done";
    return n;
}

std::vector<std::string> SceneFixture::Errors() {
    std::vector<std::string> out;
    // rfind from position 0 can match only at the start, and 6 is the length of the prefix that is
    // cut off.
    for (const auto &e : Events())
        if (e.rfind("error:", 0) == 0)
            out.push_back(e.substr(6));
    return out;
}

// The name has neither folder nor ending. Using a name again overwrites the file, including any
// black edge that MaskFor put in.
void SceneFixture::Picture(const std::string &name, int w, int h, TColor colour) {
    TBitmap bitmap(w, h);
    bitmap.Canvas()->Brush.Color = colour;
    bitmap.Canvas()->FillRect(Bounds(0, 0, w, h));
    ASSERT_TRUE(bitmap.SaveToFile(dir.file("BMP/" + name + ".BMP")));
}

// Picture must have written the file already, as it is loaded, changed and saved back. The width
// and height are those of the mask; the loop over the picture uses the picture's own size. With a
// drawn part starting at 5, 5, the point 4, 5 becomes black in the picture and white in the mask.
void SceneFixture::MaskFor(const std::string &name, int w, int h, const TRect &opaque) {
    // The picture goes black outside the drawn part, as masked pictures are made.
    TBitmap picture;
    ASSERT_TRUE(picture.LoadFromFile(dir.file("BMP/" + name + ".BMP")));
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x)
            if (!opaque.Contains(x, y))
                picture.ScanLine(y)[x] = 0;
    ASSERT_TRUE(picture.SaveToFile(dir.file("BMP/" + name + ".BMP")));
    TBitmap bitmap(w, h);
    bitmap.Canvas()->Brush.Color = clWhite;
    bitmap.Canvas()->FillRect(Bounds(0, 0, w, h));
    bitmap.Canvas()->Brush.Color = clBlack;
    bitmap.Canvas()->FillRect(opaque);
    ASSERT_TRUE(bitmap.SaveToFile(dir.file("BMP/MASK/" + name + ".BMP")));
}

// Reads the image's bitmap, not a screen.
TColor SceneFixture::Pixel(int x, int y) { return image->Picture()->Bitmap()->Pixel(x, y); }

Sprite *SceneFixture::Bmp(int id) { return engine->FindObject(KIND_BMP, id); }

void SceneFixture::Answer(int modalResult) { driver.Answer(modalResult); }

// n counts from 1, so n = 1 reads entry 0. The depth is used as an index without a check and must
// be one the engine has.
std::string SceneFixture::Var(int n, int depth) {
    TArray<char *> &list = *engine->variables[depth];
    // The test for n < 1 comes first, so a negative number does not reach the unsigned cast.
    if (n < 1 || uint32_t(n) > list.Count())
        return "<none>";
    return list.At(n - 1);
}

int SceneFixture::ScreenCursor() { return Screen->Cursor(); }

// All three must hold: the cursor count is back at zero, no clipping is in force, and the cursor
// has its default shape.
bool SceneFixture::MouseFree() {
    return driver.Backend().CursorCount() == 0 && !driver.Backend().Clipped() &&
           Screen->Cursor() == crDefault;
}

// Call it before the part to be traced. The flag is added to those already set, and the
// constructor of the next fixture clears them all.
void SceneFixture::EnableTrace() {
    gProgramFlags |= FLAG_TRACE;
    gTrace = std::make_unique<TLogerr>();
    OpenTraceLog(*gTrace, dir.file("TRACE.LOG").c_str());
    engine->trace = gTrace.get();
}

// Lines that begin with ">>" are dropped and a trailing carriage return is cut, but empty lines
// stay. "A\r\n\r\n>>x\r\nB" gives "A", "" and "B".
std::vector<std::string> SceneFixture::TraceLines() {
    std::vector<std::string> out;
    const std::string text = testsupport::ReadFileBytes(dir.file("TRACE.LOG"));
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // A last line without a line feed still counts; start then moves past the end of the text
        // and the loop stops.
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.rfind(">>", 0) != 0)
            out.push_back(line);
        start = end + 1;
    }
    return out;
}

} // namespace scenetest
