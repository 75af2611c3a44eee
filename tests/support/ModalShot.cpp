/*
 * Shows a form modally and uses a timer inside the modal loop to take screenshots until its
 * controls have visibly been painted. Each screenshot is judged by InkOf, which counts the pixels
 * that differ from a control's ground colour. The last one taken is saved once the form has ended.
 */
#include "tests/support/ModalShot.h"

#include <cstdlib>

#include "platform/backend/sdl/SdlBackend.h"
#include "platform/forms/ExtCtrls.h"

namespace testsupport {

int InkOf(const XwdImage &screen, const TCustomForm &form, TControl *control, int wx, int wy, uint32_t ground) {
    int n = 0;
    TPoint at = control->ClientToForm({0, 0});
    // A control 20 pixels wide at X 10 is scanned from column 12 to 27; one of 4 pixels or less in
    // either direction counts as 0.
    for (int y = at.Y + 2; y < at.Y + control->Height() - 2; ++y)
        for (int xx = at.X + 2; xx < at.X + control->Width() - 2; ++xx)
            n += screen.Pixel(wx + xx, wy + form.MenuHeight() + y) != ground;
    return n;
}

bool ShowModalUntilDrawn(const Xvfb &x, TCustomForm &form, const std::vector<std::pair<TControl *, uint32_t>> &controls,
                         const std::string &png, XwdImage &screen, int minInk) {
    auto *timer = new TTimer(Application);
    timer->SetInterval(50);
    bool drawn = false;
    timer->OnTimer = [&](TObject *) {
        // ProcessMessages below could fire the timer again, so it is switched off before the loop.
        timer->SetEnabled(false);
        auto &backend = static_cast<platform::SdlBackend &>(platform::CurrentBackend());
        SDL_Window *window = backend.WindowOf(form);
        // At most 300 passes with a 10 ms delay each, so about 3 seconds plus the work done;
        // without a window the loop is skipped and drawn stays false.
        for (int i = 0; window && i < 300 && !drawn; ++i) {
            Application->ProcessMessages();
            int wx = 0, wy = 0;
            SDL_GetWindowPosition(window, &wx, &wy);
            SDL_Delay(10);
            // Starting afresh on each pass means all controls must show enough ink in the same
            // screenshot.
            drawn = x.Screen(screen);
            for (const auto &[c, ground] : controls)
                drawn = drawn && InkOf(screen, form, c, wx, wy, ground) > minInk;
        }
        // Set whether or not the drawing succeeded, since ShowModal would otherwise not return.
        form.ModalResult = mrCancel;
    };
    form.ShowModal();
    DestroyComponent(timer);
    // Saved even when the controls were not drawn, so a failing test still leaves a picture to
    // look at.
    bool saved = screen.SavePng(png);
    if (const char *keep = std::getenv("SORBANE_KEEP_SCREENSHOT"); keep && *keep) {
        const size_t slash = png.find_last_of('/');
        screen.SavePng(std::string(keep) + "/" + (slash == std::string::npos ? png : png.substr(slash + 1)));
    }
    return drawn && saved;
}

} // namespace testsupport
