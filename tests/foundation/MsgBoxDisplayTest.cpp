// The message box on a real display: Xvfb, started by the test, and the SDL backend.
#include <gtest/gtest.h>

#include <cstdlib>

#include "foundation/MsgBox.h"
#include "platform/backend/sdl/SdlBackend.h"
#include "platform/forms/Backend.h"
#include "platform/media/Sound.h"
#include "tests/foundation/ContentFolder.h"
#include "tests/support/Xvfb.h"

using testsupport::ContentFolder;
using testsupport::Xvfb;
using testsupport::XwdImage;

TEST(WinBoxDisplay, ShowsOnScreenWithItsCaptionTextAndButtons) {
    ContentFolder content;
    content.Catalogue("MSG/FR/MSGBOX.MSG", "[0]\n&Oui\n[1]\n&Non\n[2]\nOK\n");
    Xvfb x(content.Path("."), 1024, 768);
    // A machine without Xvfb skips the test, while an Xvfb that is present but does not start
    // fails it.
    if (!x.Available())
        GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_TRUE(x.Started()) << x.Error();
    x.UseForApplication();
    TWinBox *box = nullptr;
    Application->CreateForm(box);
    // While the box shows (its modal loop runs the timers), look at the screen, then answer.
    auto *timer = new TTimer(Application);
    timer->SetInterval(50);
    XwdImage screen;
    int wx = 0, wy = 0, ww = 0, wh = 0;
    std::string title;
    bool drawn = false;
    uint32_t face = ColorToPixel(clBtnFace);
    // Counts the pixels in a control that differ from the button face colour. The outer 2 pixels
    // are left out, so a button's edges are not taken for text.
    auto ink = [&](TControl *c) {
        int n = 0;
        TPoint at = c->ClientToForm({0, 0});
        for (int y = at.Y + 2; y < at.Y + c->Height() - 2; ++y)
            for (int xx = at.X + 2; xx < at.X + c->Width() - 2; ++xx)
                n += screen.Pixel(wx + xx, wy + y) != face;
        return n;
    };
    timer->OnTimer = [&](TObject *) {
        // Switched off first, because ProcessMessages below could otherwise fire this handler
        // again.
        timer->SetEnabled(false);
        auto &backend = static_cast<platform::SdlBackend &>(platform::CurrentBackend());
        SDL_Window *window = backend.WindowOf(*box);
        ASSERT_NE(nullptr, window);
        SDL_GetWindowSize(window, &ww, &wh);
        title = SDL_GetWindowTitle(window);
        // Waits up to 300 rounds of 10 ms, about 3 seconds. The position is read again each round,
        // since ink depends on it.
        for (int i = 0; i < 300 && !drawn; ++i) {
            Application->ProcessMessages();
            SDL_GetWindowPosition(window, &wx, &wy);
            SDL_Delay(10);
            drawn = x.Screen(screen) && ink(box->Label) > 30 && ink(box->BitBtn2) > 30 && ink(box->BitBtn3) > 30;
        }
        // Set even when nothing was drawn, so the modal loop ends and the failure is reported
        // below.
        box->ModalResult = mrNo;
    };
    int result = box->Execute("Quitter la formation ?", "Sorbane", 8, 32, 0, nullptr);
    EXPECT_EQ(mrNo, result);
    ASSERT_TRUE(drawn) << "the box never reached the screen";
    EXPECT_EQ(282, ww);
    EXPECT_EQ(106, wh);
    EXPECT_EQ("Sorbane", title);
    // Text inside the label and on both buttons, centred on the screen.
    EXPECT_GT(ink(box->Label), 30);
    EXPECT_GT(ink(box->BitBtn2), 30);
    EXPECT_GT(ink(box->BitBtn3), 30);
    // The window is 288 wide, the client's 282 plus a 3 pixel border on each side. It starts at
    // 368, so the client starts at 371.
    EXPECT_EQ((1024 - 288) / 2 + 3, wx);
    EXPECT_TRUE(screen.SavePng(content.Path("box.png")));
    const char *keep = std::getenv("SORBANE_KEEP_SCREENSHOT");
    if (keep && *keep)
        screen.SavePng(keep);
    // The application goes first, while its backend is still in place.
    platform::ResetApplication();
    platform::SetBackend(nullptr);
    platform::SetSoundOutput(nullptr);
}
