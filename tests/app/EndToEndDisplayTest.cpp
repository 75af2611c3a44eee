// The automatic run of the demo course on a real display (an Xvfb the test starts, the SDL
// backend, real time): mid-way through the first step the screen shows the main window as the
// program drew it, the scene's parts and the walk's status included. With
// SORBANE_KEEP_SCREENSHOT naming a folder, the screenshot is kept there.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <set>

#include "app/Program.h"
#include "app/forms/ListUser.h"
#include "app/sorbane.h"
#include "platform/backend/sdl/SdlBackend.h"
#include "platform/files/Path.h"
#include "platform/forms/Backend.h"
#include "platform/media/Sound.h"
#include "scene/Sprite.h"
#include "tests/app/support/ActionCourse.h"
#include "tests/support/TempDir.h"
#include "tests/support/Xvfb.h"

namespace {

// Runs the loop on real time until the condition holds or the time is up.
bool RunUntil(const std::function<bool()> &done, int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        Application->ProcessMessages();
        if (done())
            return true;
        SDL_Delay(10);
    }
    return false;
}

} // namespace

TEST(EndToEndDisplay, AutomaticRunShowsItsSceneMidWay) {
    testsupport::TempDir dir;
    testsupport::Xvfb x(dir.path(), 1280, 1024);
    if (!x.Available())
        GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_TRUE(x.Started()) << x.Error();
    const std::string course = apptest::DemoCourseCopy(dir.path(), "-S -x 1 -C");

    char old[4096];
    ASSERT_NE(::getcwd(old, sizeof old), nullptr);
    ASSERT_EQ(::chdir(course.c_str()), 0);
    platform::SetProgramPath(course + "/sorbane");
    x.UseForApplication();
    SetCommandLine({course + "/sorbane"});
    ASSERT_TRUE(StartProgram());

    ASSERT_TRUE(RunUntil([] { return UsrList && UsrList->Visible(); }, 15000));
    // The trainee chosen as the list does it: the list goes, the training starts.
    UsrList->Tag = 0x101;
    UsrList->Hide();
    SendMessage(SorWin->Handle(), WM_START_TRAINING);
    // Mid-way: the compressor's second action (20 + 30 of cost) has been taken.
    ASSERT_TRUE(RunUntil([] { return SorWin->Step().CostTotal >= 50; }, 20000));
    RunUntil([] { return false; }, 400);

    auto &backend = static_cast<platform::SdlBackend &>(platform::CurrentBackend());
    SDL_Window *window = backend.WindowOf(*SorWin);
    ASSERT_NE(window, nullptr);
    TPoint origin;
    SDL_GetWindowPosition(window, &origin.X, &origin.Y);
    testsupport::XwdImage screen;
    bool same = false;
    for (int tries = 0; tries < 100 && !same; ++tries) {
        Application->ProcessMessages();
        SDL_Delay(20);
        if (!x.Screen(screen))
            continue;
        TBitmap &surface = SorWin->Surface();
        same = surface.Width() > 0;
        for (int y = 0; same && y < surface.Height(); y += 3)
            for (int xx = 0; same && xx < surface.Width(); xx += 3)
                same = screen.Pixel(origin.X + xx, origin.Y + y) == (surface.ScanLine(y)[xx] & 0xFFFFFF);
    }
    if (const char *keep = std::getenv("SORBANE_KEEP_SCREENSHOT"))
        screen.SavePng(std::string(keep) + "/automatic-run.png");
    EXPECT_TRUE(same) << "the main window never reached the screen as drawn";
    // The scene is a picture: many colours, not a blank window.
    std::set<uint32_t> colours;
    for (int y = 0; y < 700; y += 7)
        for (int xx = 0; xx < 860; xx += 7)
            colours.insert(screen.Pixel(origin.X + xx, origin.Y + y));
    EXPECT_GT(colours.size(), 20u);
    // The walk's status names the object and its action.
    const std::string status = SorWin->StatusBar->Panels(SorWin->StatusBar->PanelCount() - 1).Text;
    EXPECT_NE(status.find("Compressor"), std::string::npos) << status;

    platform::ResetApplication();
    ForgetProgramForms();
    ExitMainUnit();
    platform::SetBackend(nullptr);
    platform::SetSoundOutput(nullptr);
    platform::SetProgramPath("");
    gSpriteHost = nullptr;
    SorWin = nullptr;
    UsrList = nullptr;
    EXPECT_EQ(::chdir(old), 0);
}
