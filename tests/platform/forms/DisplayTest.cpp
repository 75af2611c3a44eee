/*
 * Checks the display-mode and top-level-window calls against a simulated desktop. Each test builds
 * its own Driver, whose backend gives scripted answers to mode changes and holds windows of other
 * programs beside the forms. The calls' return values are checked first, then what they left
 * behind in Screen, the request log or a window's visibility.
 */
#include "platform/forms/Display.h"

#include <gtest/gtest.h>

#include "platform/forms/Forms.h"
#include "platform/testing/Driver.h"

using platform::testing::Driver;

TEST(Display, ModesAreTestedSwitchedAndStoredWithTheAnswersOfTheScreen) {
    Driver d;
    d.SetScreen(800, 600, 32);
    DEVMODEA mode;
    mode.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
    mode.dmBitsPerPel = 32;
    mode.dmPelsWidth = 1008;
    mode.dmPelsHeight = 749;
    // The three answers are used up in order, one for each of the next three calls. None of them
    // reports success, so Screen keeps its width of 800.
    d.Backend().SetDisplayAnswers({DISP_CHANGE_RESTART, DISP_CHANGE_RESTART, DISP_CHANGE_NOTUPDATED});
    EXPECT_EQ(DISP_CHANGE_RESTART, ChangeDisplaySettingsA(&mode, CDS_TEST));
    EXPECT_EQ(DISP_CHANGE_RESTART, ChangeDisplaySettingsA(&mode, 0));
    EXPECT_EQ(DISP_CHANGE_NOTUPDATED, ChangeDisplaySettingsA(&mode, CDS_UPDATEREGISTRY));
    EXPECT_EQ(800, Screen->Width()); // not switched
    d.Backend().SetDisplayAnswers({});
    EXPECT_EQ(DISP_CHANGE_SUCCESSFUL, ChangeDisplaySettingsA(&mode, 0));
    EXPECT_EQ(1008, Screen->Width());
    EXPECT_EQ(749, Screen->Height());
    EXPECT_EQ(DISP_CHANGE_BADFLAGS, ChangeDisplaySettingsA(&mode, 0x80));
    EXPECT_TRUE(ExitWindowsEx(EWX_REBOOT, 0));
    // The last number of a display entry is the flags argument: CDS_TEST is 2, a plain switch 0
    // and CDS_UPDATEREGISTRY 1. Refused requests are logged too.
    std::vector<std::string> expected{"display 1008x749x32 2", "display 1008x749x32 0", "display 1008x749x32 1",
                                      "display 1008x749x32 0", "restart"};
    EXPECT_EQ(expected, d.SystemRequests());
    EXPECT_EQ(4u, d.Backend().DisplayRequests().size()); // bad flags never reach the screen
}

TEST(Display, TopLevelWindowsAreWalkedFoundShownAndHidden) {
    Driver d;
    TForm *form = NewForm<TForm>(Application);
    form->Name = "SorWin";
    form->SetCaption("Sorbane [level 1]");
    form->Show();
    TForm *hidden = NewForm<TForm>(Application);
    hidden->SetCaption("Not shown");
    HWND tray = d.Backend().AddForeignWindow("Shell_TrayWnd", "");
    HWND viewer = d.Backend().AddForeignWindow("Viewer", "Manual - chapter 3.pdf");
    std::vector<std::string> titles;
    for (HWND w = GetWindow(nullptr, GW_HWNDFIRST); w; w = GetWindow(w, GW_HWNDNEXT)) {
        char buffer[128];
        GetWindowTextA(w, buffer, sizeof buffer);
        titles.push_back(buffer);
    }
    EXPECT_EQ((std::vector<std::string>{"Sorbane [level 1]", "", "Manual - chapter 3.pdf"}), titles);
    char small[8];
    // Eight bytes hold seven characters and the closing zero, so the title is cut after "Manual "
    // and the result counts 7.
    EXPECT_EQ(7, GetWindowTextA(viewer, small, sizeof small));
    EXPECT_STREQ("Manual ", small);
    EXPECT_EQ(tray, FindWindowA("Shell_TrayWnd", nullptr));
    EXPECT_EQ(form->Handle(), FindWindowA(nullptr, "Sorbane [level 1]"));
    EXPECT_EQ(nullptr, FindWindowA(nullptr, "Not shown"));
    // ShowWindow returns whether the window was visible before the call, not whether it succeeded:
    // true when hiding the visible tray, false when showing it again.
    EXPECT_TRUE(ShowWindow(tray, SW_HIDE));
    EXPECT_FALSE(IsWindowVisible(tray));
    EXPECT_FALSE(ShowWindow(tray, SW_SHOWNA));
    EXPECT_TRUE(IsWindowVisible(tray));
    ShowWindow(form->Handle(), SW_HIDE);
    EXPECT_FALSE(form->Visible());
}
