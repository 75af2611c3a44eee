// The SDL backend on a real X server: Xvfb, started by the test on a display of its own.
#include <gtest/gtest.h>

#include "platform/backend/sdl/SdlBackend.h"
#include "platform/forms/Buttons.h"
#include "platform/forms/StdCtrls.h"
#include "platform/media/Sound.h"
#include "tests/support/TempDir.h"
#include "tests/support/Xvfb.h"

using testsupport::TempDir;
using testsupport::Xvfb;

TEST(SdlBackend, ShowsAFormAsARealWindow) {
    TempDir dir;
    Xvfb x(dir.path(), 800, 600);
    if (!x.Available())
        GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_TRUE(x.Started()) << x.Error();
    ::setenv("SDL_VIDEODRIVER", "x11", 1);
    ::setenv("DISPLAY", x.Display().c_str(), 1);
    platform::ResetApplication();
    platform::SetSoundOutput(platform::MakeSilentSoundOutput());
    platform::SetBackend(platform::MakeSdlBackend());
    {
        TForm *form = NewForm<TForm>(Application);
        form->Name = "Box";
        form->SetCaption("Caption \xE9t\xE9"); // cp1252 in the program, UTF-8 on the display
        form->SetBorderStyle(bsDialog);
        form->Position = poScreenCenter;
        form->SetClientSize(281, 106);
        auto *label = new TLabel(form);
        label->SetParent(form);
        label->SetBounds(50, 15, 215, 40);
        label->SetAlignment(taCenter);
        label->SetCaption("The valve is closed.");
        auto *ok = new TBitBtn(form);
        ok->SetParent(form);
        ok->SetKind(bkOK);
        ok->SetBounds(104, 74, 73, 25);
        form->Show();
        auto &backend = static_cast<platform::SdlBackend &>(platform::CurrentBackend());
        SDL_Window *window = backend.WindowOf(*form);
        ASSERT_NE(nullptr, window);
        int w = 0, h = 0, wx = 0, wy = 0;
        SDL_GetWindowSize(window, &w, &h);
        EXPECT_EQ(281, w);
        EXPECT_EQ(106, h);
        EXPECT_STREQ("Caption \xC3\xA9t\xC3\xA9", SDL_GetWindowTitle(window));
        // Wait (bounded) until the server shows the painted window.
        testsupport::XwdImage screen;
        uint32_t face = ColorToPixel(clBtnFace);
        bool drawn = false;
        for (int i = 0; i < 200 && !drawn; ++i) {
            Application->ProcessMessages();
            SDL_GetWindowPosition(window, &wx, &wy);
            SDL_Delay(10);
            if (!x.Screen(screen) || screen.width != 800)
                continue;
            drawn = screen.Pixel(wx + 140, wy + 5) == face && screen.Pixel(wx + 5, wy + 70) == face;
            int ink = 0;
            for (int y = 15; y < 55; ++y)
                for (int xx = 50; xx < 265; ++xx)
                    ink += screen.Pixel(wx + xx, wy + y) != face;
            drawn = drawn && ink > 20;
        }
        ASSERT_TRUE(drawn) << "the window's pixels never reached the screen";
        EXPECT_EQ((800 - 287) / 2 + 3, wx);
        // The caption's text and the button's glyph and text are drawn.
        auto inked = [&](int left, int top, int width, int height) {
            int n = 0;
            for (int y = top; y < top + height; ++y)
                for (int xx = left; xx < left + width; ++xx)
                    n += screen.Pixel(wx + xx, wy + y) != face;
            return n;
        };
        EXPECT_GT(inked(50, 15, 215, 40), 40);
        EXPECT_GT(inked(108, 78, 65, 17), 40);
        // What the server shows is what the form painted.
        TBitmap &surface = form->Surface();
        int same = 0;
        for (int y = 0; y < 106; ++y)
            for (int xx = 0; xx < 281; ++xx)
                same += screen.Pixel(wx + xx, wy + y) == surface.ScanLine(y)[xx];
        EXPECT_EQ(281 * 106, same);
        ASSERT_TRUE(screen.SavePng(dir.file("screen.png")));
        EXPECT_GT(testsupport::ReadFileBytes(dir.file("screen.png")).size(), 100u);
    }
    platform::ResetApplication();
    platform::SetBackend(nullptr);
    platform::SetSoundOutput(nullptr);
}
