// A playing clip on a real X server through the SDL backend.
#include <gtest/gtest.h>

#include <SDL.h>

#include "platform/backend/sdl/SdlBackend.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/media/MediaPlayer.h"
#include "platform/media/Sound.h"
#include "tests/support/Clips.h"
#include "tests/support/TempDir.h"
#include "tests/support/Xvfb.h"

using testsupport::TempDir;
using testsupport::Xvfb;

// Plays a clip that is blue in all its frames and looks for that colour in a capture of the X
// screen, so decoding, painting and the window itself are covered together. It runs in real time,
// unlike tests on a virtual clock, and therefore polls.
TEST(MediaPlayerDisplay, APlayingClipShowsItsColourInThePanel) {
    TempDir dir;
    Xvfb x(dir.path(), 640, 480);
    // A missing Xvfb skips the test, while one that is installed but does not start fails it.
    if (!x.Available())
        GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_TRUE(x.Started()) << x.Error();
    const std::string clip = testsupport::MakeClip(dir.file("blue.avi"), {"--codec", "msvideo1", "--size", "64x48",
                                                                          "--fps", "10", "--frames", "40",
                                                                          "--colours", "0000FF"});
    x.UseForApplication();
    {
        TForm *form = NewForm<TForm>(Application);
        form->Name = "Video";
        form->SetBorderStyle(bsSingle);
        form->SetBounds(100, 80, 120, 120);
        auto *panel = new TPanel(form);
        panel->SetParent(form);
        panel->SetBounds(8, 8, 64, 48);
        auto *player = new TMediaPlayer(form);
        player->SetParent(form);
        player->SetBounds(8, 60, 100, 30);
        player->Display = panel;
        player->FileName = clip;
        form->Show();
        ASSERT_TRUE(player->Open()) << player->ErrorMessage();
        player->Play();
        // The cast relies on UseForApplication having put the SDL backend in place.
        auto &backend = static_cast<platform::SdlBackend &>(platform::CurrentBackend());
        SDL_Window *window = backend.WindowOf(*form);
        ASSERT_NE(nullptr, window);
        // The form's screen position is the window's: its client area lies at the surface origin.
        testsupport::XwdImage screen;
        bool shown = false;
        int wx = 0, wy = 0;
        // Up to 300 turns of at least 10 ms. The window position is read anew in each turn, and a
        // capture that fails or has the wrong width is simply tried again.
        for (int i = 0; i < 300 && !shown; ++i) {
            Application->ProcessMessages();
            SDL_Delay(10);
            SDL_GetWindowPosition(window, &wx, &wy);
            if (!x.Screen(screen) || screen.width != 640)
                continue;
            // 40, 32 is the centre of the panel: 8 + 64 / 2 and 8 + 48 / 2. Frame 3 or later
            // proves that the clip is running and not just showing its first picture; 16 is the
            // tolerance on the colour.
            shown = player->Mode() == mpPlaying && player->CurrentFrame() >= 3 &&
                    testsupport::Near(0x0000FF, screen.Pixel(wx + 40, wy + 32), 16);
        }
        EXPECT_TRUE(shown) << std::hex << screen.Pixel(wx + 40, wy + 32);
        EXPECT_EQ(form->SurfaceOrigin(), (TPoint{wx, wy}));
        EXPECT_GT(player->CurrentFrame(), 0);
        // The form goes first, while the application and backend it was made with are still there.
        form->Free();
    }
    platform::ResetApplication();
    platform::SetBackend(nullptr);
    platform::SetSoundOutput(nullptr);
}
