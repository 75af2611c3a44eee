// Scenes on a real display: Xvfb, started by the test, and the SDL backend. The engine runs on
// its own timer in the application's loop, as in the program.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <SDL.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Config.h"
#include "foundation/ProgramFlags.h"
#include "platform/backend/sdl/SdlBackend.h"
#include "platform/files/Path.h"
#include "platform/forms/Backend.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/forms/Forms.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/media/Sound.h"
#include "scene/Engine.h"
#include "tests/support/Catalogue.h"
#include "tests/support/Script.h"
#include "tests/support/Xvfb.h"

namespace {

// The host window: it hears of the scene's end and of chosen actions, as the main window.
class HostForm : public TForm {
public:
    using TForm::TForm;
    // Both messages are noted here first and then still go on to TForm::Dispatch, so the form's
    // ordinary handling is unchanged.
    void Dispatch(TMessage &message) override {
        if (message.Msg == WM_SCENE_DONE)
            ++done;
        if (message.Msg == WM_SPRITE_ACTION && onAction)
            onAction();
        TForm::Dispatch(message);
    }
    // It grows with each end and is not set back, so a waiter must compare it with a value read
    // before the script was opened.
    int done = 0;
    // Empty until a test sets it, and then an action message is just passed on. A test's lambda
    // may capture its locals by reference, so it must not be called after that test's body has
    // returned.
    std::function<void()> onAction;
};

class SceneDisplay : public ::testing::Test {
protected:
    // The order matters: folders and program path first, then the display, then the forms, and
    // last the engine that points at them. A failed ASSERT or a skip leaves at once, so the
    // members set further down stay null, and TearDown has to cope with that.
    void SetUp() override {
        // Given a null buffer, getcwd allocates the result itself, hence the free below. If it
        // fails, the root folder stands in, so that TearDown has somewhere to return to.
        char *cwd = ::getcwd(nullptr, 0);
        oldFolder_ = cwd ? cwd : "/";
        std::free(cwd);
        ASSERT_EQ(::chdir(dir_.path().c_str()), 0);
        platform::SetProgramPath(dir_.file("SORBANE.EXE"));
        gConfig.Store(CFG_LANGUAGE, "FR");
        gConfig.Store(CFG_DIRECTORY, "");
        // The flags are global to the process, so bits set by an earlier test would otherwise
        // carry over into this one.
        gProgramFlags = 0;
        // Parents stand before their children in the list because mkdir makes one level at a time.
        for (const char *folder : {"LDE", "BMP", "BMP/MASK", "MSG", "MSG/FR"})
            ::mkdir(dir_.file(folder).c_str(), 0755);
        x_ = std::make_unique<testsupport::Xvfb>(dir_.path(), 800, 600);
        if (!x_->Available())
            GTEST_SKIP() << "Xvfb is not installed";
        ASSERT_TRUE(x_->Started()) << x_->Error();
        x_->UseForApplication();
        host = NewForm<HostForm>(Application);
        host->Name = "SorWin";
        host->SetBorderStyle(bsSingle);
        // The client width is just filled: the image takes 0 to 319, and the panel starts at 330
        // and is 90 wide, which ends at 420.
        host->SetClientSize(420, 300);
        image = new TImage(host);
        image->SetParent(host);
        image->SetBounds(0, 0, 320, 240);
        // The bitmap has the size of its control, so bitmap pixel (x, y) lies at client point (x,
        // y). ScreenMatchesImage relies on this.
        image->Picture()->Bitmap()->SetSize(320, 240);
        image->SetEnabled(false);
        panel = new TPanel(host);
        panel->SetParent(host);
        panel->SetBounds(330, 0, 90, 240);
        host->Show();
        engine = std::make_unique<TVTE>();
        engine->SetHosts(host, panel, nullptr, image);
        engine->Reset();
        engine->ResizeBackground(320, 240, 0xFFFFFF);
    }

    // The engine goes first because it was given plain pointers to the host, panel and image,
    // which belong to the application's forms.
    void TearDown() override {
        engine.reset();
        gSpriteHost = nullptr;
        gBackgroundImage = nullptr;
        // x_ is null when SetUp stopped before making it, and not started after a skip. In both
        // cases the display was not taken into use and there is nothing to put back.
        if (x_ && x_->Started()) {
            platform::ResetApplication();
            platform::SetBackend(nullptr);
            platform::SetSoundOutput(nullptr);
            ::unsetenv("DISPLAY");
            ::setenv("SDL_VIDEODRIVER", "dummy", 1);
        }
        ::chdir(oldFolder_.c_str());
        platform::SetProgramPath("");
    }

    // Colours are in TColor order, blue in the high byte and red in the low one, so 0x0000FF is
    // red. A failed ASSERT leaves this helper but not the test that called it.
    void Picture(const std::string &relative, int w, int h, TColor colour) {
        TBitmap b(w, h);
        b.Canvas()->Brush.Color = colour;
        b.Canvas()->FillRect(Bounds(0, 0, w, h));
        ASSERT_TRUE(b.SaveToFile(dir_.file(relative)));
    }

    // Plays a script in the application's loop until the host is told of its end and the
    // animations are over (at most a few seconds).
    bool PlayToEnd(const std::string &source) {
        const std::string path = dir_.file("LDE/SCENE");
        testsupport::MakeScript(path, source);
        // Read before the script is opened, so that an end reported during OpenScript counts too.
        const int before = host->done;
        engine->OpenScript(path.c_str(), -1);
        // 600 rounds with a pause of 5 ms give at least 3 seconds before giving up.
        for (int i = 0; i < 600; ++i) {
            Application->ProcessMessages();
            // The end message alone is not enough: while the timer is enabled the engine may still
            // be changing the picture that the test is about to read.
            if (host->done > before && !engine->timer->Enabled())
                return true;
            SDL_Delay(5);
        }
        return false;
    }

    SDL_Window *WindowOf(const TCustomForm &form) {
        // The cast is unchecked, so this may be called only while the SDL backend is the current
        // one, that is, between UseForApplication in SetUp and TearDown.
        return static_cast<platform::SdlBackend &>(platform::CurrentBackend()).WindowOf(form);
    }

    // Waits (bounded) until the screen shows the background image where the host shows it.
    bool ScreenMatchesImage(testsupport::XwdImage &screen, int &mismatches) {
        SDL_Window *window = WindowOf(*host);
        if (!window)
            return false;
        // A reference to the live bitmap, not a copy: whatever the engine draws while messages are
        // processed below is part of the comparison.
        const TBitmap &bitmap = *image->Picture()->Bitmap();
        // Each round lets the window paint, waits 10 ms and takes a new capture. The window
        // position is read again every time, as it may change after the window is first shown.
        for (int i = 0; i < 300; ++i) {
            Application->ProcessMessages();
            SDL_Delay(10);
            int wx = 0, wy = 0;
            SDL_GetWindowPosition(window, &wx, &wy);
            // A failed capture uses up a round and leaves the mismatch count of the previous one.
            if (!x_->Screen(screen))
                continue;
            mismatches = 0;
            // Raw 24-bit values are compared; the mask drops the bitmap's high byte, which carries
            // no colour.
            for (int y = 0; y < bitmap.Height(); ++y)
                for (int x = 0; x < bitmap.Width(); ++x)
                    mismatches += screen.Pixel(wx + x, wy + y) != (bitmap.ScanLine(y)[x] & 0xFFFFFF);
            if (mismatches == 0)
                return true;
        }
        return false;
    }

    // The event is only queued; it takes effect when the application next processes messages. x
    // and y are relative to the given window, and the window ID decides which form gets the click.
    void PushMouse(SDL_Window *window, bool down, int button, int x, int y) {
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.windowID = SDL_GetWindowID(window);
        e.button.button = static_cast<Uint8>(button);
        e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = 1;
        e.button.x = x;
        e.button.y = y;
        SDL_PushEvent(&e);
    }

    // Declared before x_ so that it is destroyed after it: the display was given this folder's
    // path.
    testsupport::TempDir dir_;
    std::string oldFolder_;
    std::unique_ptr<testsupport::Xvfb> x_;
    // Not owned here: the form was made with Application as its owner, and the image and panel
    // with the form as theirs.
    HostForm *host = nullptr;
    TImage *image = nullptr;
    TPanel *panel = nullptr;
    std::unique_ptr<TVTE> engine;
};

} // namespace

TEST_F(SceneDisplay, TheWindowShowsWhatTheHeadlessImageHolds) {
    Picture("BMP/BACK.BMP", 320, 240, 0x808000);
    Picture("BMP/RED.BMP", 20, 20, 0x0000FF);
    // A masked picture is black where its mask lets the background through.
    TBitmap blue(30, 30);
    // The blue square covers 5 to 24 in both directions, leaving a black edge 5 pixels wide.
    blue.Canvas()->Brush.Color = clBlack;
    blue.Canvas()->FillRect(Bounds(0, 0, 30, 30));
    blue.Canvas()->Brush.Color = 0xFF0000;
    blue.Canvas()->FillRect(Bounds(5, 5, 20, 20));
    ASSERT_TRUE(blue.SaveToFile(dir_.file("BMP/BLUE.BMP")));
    TBitmap mask(30, 30);
    // The mask is the counterpart of the picture: white where the background shows, black over the
    // same square from 5 to 24.
    mask.Canvas()->Brush.Color = clWhite;
    mask.Canvas()->FillRect(Bounds(0, 0, 30, 30));
    mask.Canvas()->Brush.Color = clBlack;
    mask.Canvas()->FillRect(Bounds(5, 5, 20, 20));
    ASSERT_TRUE(mask.SaveToFile(dir_.file("BMP/MASK/BLUE.BMP")));
    ASSERT_TRUE(PlayToEnd("Timer 10\n"
                          "Load \"BACK\" on Background Background\n"
                          "Bmp \"RED\" 10 10 on Bmp 1\n"
                          "Bmp \"BLUE\" 40 100 on Bmp 2\n"
                          "MoveTo 200 30 9 on Bmp 1\n"
                          "Height 12 2 on Bmp 2\n"
                          "Bmp \"RED\" 250 200 on Bmp 3\n"
                          "Hide on Bmp 3\n"
                          "Sync\n"));
    // The headless picture has the scene: moved, masked and resized, the hidden one erased.
    const TBitmap &bitmap = *image->Picture()->Bitmap();
    // Five pixels inside the red square at its new place, 200, 30. The next point lay inside its
    // first place, 10 to 29, and must be background again.
    EXPECT_EQ(bitmap.Pixel(205, 35), 0x0000FF);
    EXPECT_EQ(bitmap.Pixel(15, 15), 0x808000);
    // Measured from the picture's corner at 40, 100 this is column 10, row 8, in the blue part.
    // The next point is column 1, row 1, in the masked edge.
    EXPECT_EQ(bitmap.Pixel(50, 108), 0xFF0000);
    EXPECT_EQ(bitmap.Pixel(41, 101), 0x808000);
    EXPECT_EQ(bitmap.Pixel(255, 205), 0x808000);
    testsupport::XwdImage screen;
    // Still -1 in the failure text means that no capture was ever compared.
    int mismatches = -1;
    EXPECT_TRUE(ScreenMatchesImage(screen, mismatches)) << mismatches << " pixels differ";
    screen.SavePng(dir_.file("scene.png"));
    // The copy above goes with the temporary folder; a path in this variable keeps one elsewhere.
    if (const char *keep = std::getenv("SORBANE_KEEP_SCREENSHOT"); keep && *keep)
        screen.SavePng(keep);
}

TEST_F(SceneDisplay, ARightClickOpensTheObjectsMenuAndTheChoiceReachesTheHost) {
    Picture("BMP/VALVE.BMP", 40, 40, 0x00C000);
    testsupport::MakeCatalogue(dir_.file("MSG/FR/VALVE.MSG"),
                               "[0]\nValve V1:V1\n[1]\nheading\nOpen valve\n-\nClose\n");
    ASSERT_TRUE(PlayToEnd("Bmp \"VALVE\" 60 50 on Bmp 1\nTag \"VALVE\" on Bmp 1\n"));
    Sprite *valve = engine->FindObject(KIND_BMP, 1);
    // The action handler below reads the Tag of hitImage, so both pointers must exist first.
    ASSERT_TRUE(valve && valve->hitImage);
    std::vector<int> chosen;
    host->onAction = [&] { chosen.push_back(valve->hitImage->Tag); };

    SDL_Window *window = WindowOf(*host);
    ASSERT_NE(window, nullptr);
    // While the menu shows (its loop runs the timers), look at it, then pick "Close".
    bool menuShown = false;
    // The menu runs its own loop inside the right click's handling, so the test's code after the
    // click may not run until the menu closes. A timer gets in meanwhile, looking every 50 ms
    // until it finds the menu form.
    auto *timer = new TTimer(Application);
    timer->SetInterval(50);
    timer->OnTimer = [&](TObject *) {
        TCustomForm *menu = nullptr;
        for (int i = 0; i < Screen->FormCount(); ++i)
            if (std::string(Screen->Forms(i)->ClassName()) == "TMenuWindow")
                menu = Screen->Forms(i);
        if (!menu)
            return;
        // Switched off before messages are processed below; otherwise the timer could fire there
        // and enter this handler again.
        timer->SetEnabled(false);
        SDL_Window *menuWindow = WindowOf(*menu);
        ASSERT_NE(menuWindow, nullptr);
        testsupport::XwdImage screen;
        for (int i = 0; i < 200 && !menuShown; ++i) {
            Application->ProcessMessages();
            SDL_Delay(10);
            int mx = 0, my = 0;
            SDL_GetWindowPosition(menuWindow, &mx, &my);
            if (!x_->Screen(screen))
                continue;
            // Counted afresh for each capture. The margins of 2 and 4 pixels keep the menu's
            // border out of the count.
            int ink = 0; // caption text on the menu face
            for (int y = my + 2; y < my + menu->Height() - 2; ++y)
                for (int x = mx + 4; x < mx + menu->Width() - 4; ++x)
                    ink += screen.Pixel(x, y) != (ColorToPixel(clMenu) & 0xFFFFFF);
            // A threshold well above zero, so that a few stray pixels do not pass for text.
            menuShown = ink > 50;
        }
        // Items shown: the hint (18), a separator (8), Open valve (18), a separator (8), Close.
        PushMouse(menuWindow, true, SDL_BUTTON_LEFT, 20, 2 + 18 + 8 + 18 + 8 + 9);
        // The sum is 63: 2 for the top edge, the rows above, and 9 to land inside "Close". The
        // click is sent even if no text was seen, so the menu closes and the test fails instead of
        // hanging.
        PushMouse(menuWindow, false, SDL_BUTTON_LEFT, 20, 2 + 18 + 8 + 18 + 8 + 9);
    };
    // The picture covers 60 to 99 across and 50 to 89 down, so this point is 10 pixels inside it.
    PushMouse(window, true, SDL_BUTTON_RIGHT, 70, 60);
    PushMouse(window, false, SDL_BUTTON_RIGHT, 70, 60);
    for (int i = 0; i < 400 && chosen.empty(); ++i) {
        Application->ProcessMessages();
        SDL_Delay(5);
    }
    EXPECT_TRUE(menuShown) << "the menu never reached the screen";
    // Comparing the whole list also catches an action that is reported twice.
    EXPECT_EQ(chosen, (std::vector<int>{2}));
}
