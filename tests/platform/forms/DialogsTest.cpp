#include "platform/forms/Dialogs.h"

#include <gtest/gtest.h>

#include "platform/files/SystemBox.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/testing/Driver.h"

using platform::testing::Driver;

TEST(MessageBoxes, ButtonsIconsAnswersAndTheSystemBox) {
    Driver d;
    d.Answer(IDNO);
    EXPECT_EQ(IDNO, MessageBoxA(nullptr, "Quit?", "Sorbane", MB_YESNO | MB_ICONQUESTION));
    // Escape is Cancel where there is one, and OK in a box of OK alone.
    d.Answer([&](TCustomForm &) { d.Key("MessageBox", VK_ESCAPE); });
    EXPECT_EQ(IDCANCEL, Application->MessageBox("Go on?", "Box", MB_OKCANCEL));
    d.Answer([&](TCustomForm &) { d.Key("MessageBox", VK_ESCAPE); });
    EXPECT_EQ(IDOK, MessageBoxA(nullptr, "Done.", "Box", MB_OK | MB_ICONINFORMATION));
    // A yes/no box cannot be closed but by its buttons.
    d.Answer([&](TCustomForm &form) {
        form.Close(); // refused by the box, which stays for the click that follows
        d.Click("MessageBox.Button1");
    });
    EXPECT_EQ(IDYES, MessageBoxA(nullptr, "Sure?", "Box", MB_YESNO));
    // The system's box goes through the same modal box and log.
    d.Answer(IDOK);
    EXPECT_EQ(platform::BOX_RESULT_OK,
              platform::ShowSystemBox("C:\\SORBANE.INI", "The system cannot find the file specified.",
                                      platform::BOX_ICON_ERROR, platform::BOX_OK));
    ASSERT_EQ(5u, d.Boxes().size());
    const platform::BoxRecord &first = d.Boxes()[0];
    EXPECT_EQ("MessageBox", first.kind);
    EXPECT_EQ("Quit?", first.text);
    EXPECT_EQ(MB_ICONQUESTION, first.icon);
    EXPECT_EQ((std::vector<std::pair<std::string, int>>{{"Yes", IDYES}, {"No", IDNO}}), first.buttons);
    const platform::BoxRecord &system = d.Boxes()[4];
    EXPECT_EQ("SystemBox", system.kind);
    EXPECT_EQ("The system cannot find the file specified.", system.caption);
    EXPECT_EQ(16, system.icon);
    EXPECT_TRUE(d.Problems().empty());
    // Exceptions that reach the loop are shown in the box with the application's title.
    Application->Title = "Sorbane";
    auto *timer = new TTimer(Application);
    timer->SetInterval(10);
    timer->OnTimer = [&](TObject *) {
        timer->SetEnabled(false);
        throw std::runtime_error("Stream read error");
    };
    d.Answer(IDOK);
    d.Advance(10);
    ASSERT_EQ(6u, d.Boxes().size());
    EXPECT_EQ("Stream read error", d.Boxes()[5].text);
    EXPECT_EQ("Sorbane", d.Boxes()[5].caption);
}
