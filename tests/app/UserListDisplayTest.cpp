// The user list and the name check on a real display (Xvfb and SDL): code page names show with
// their accents, and letters typed through the display reach the edit as the stored bytes.
#include "tests/app/UserListFixture.h"

#include <cstdlib>

#include "platform/backend/sdl/SdlBackend.h"
#include "platform/forms/Backend.h"
#include "platform/media/Sound.h"
#include "tests/support/Xvfb.h"

using namespace userlist;
using testsupport::Xvfb;
using testsupport::XwdImage;

namespace {

struct OnScreen : ::testing::Test, Course {
    std::unique_ptr<Xvfb> x;
    void SetUp() override {
        x = std::make_unique<Xvfb>(folder.Path("."), 1024, 768);
        if (!x->Available())
            GTEST_SKIP() << "Xvfb is not installed";
        ASSERT_TRUE(x->Started()) << x->Error();
        x->UseForApplication();
        CreateForms();
    }
    void TearDown() override {
        FreeForms();
        platform::SetBackend(nullptr);
        platform::SetSoundOutput(nullptr);
    }
    SDL_Window *Window(TCustomForm &form) {
        return static_cast<platform::SdlBackend &>(platform::CurrentBackend()).WindowOf(form);
    }
    // Waits (bounded) until the form's drawn surface is what the screen shows there.
    bool OnTheScreen(TCustomForm &form, XwdImage &screen, TPoint &origin) {
        for (int i = 0; i < 300; ++i) {
            Application->ProcessMessages();
            SDL_Delay(10);
            SDL_Window *w = Window(form);
            if (!w || !x->Screen(screen))
                continue;
            SDL_GetWindowPosition(w, &origin.X, &origin.Y);
            TBitmap &surface = form.Surface();
            bool same = surface.Width() > 0;
            for (int y = 0; same && y < surface.Height(); y += 3)
                for (int xx = 0; same && xx < surface.Width(); xx += 3)
                    same = screen.Pixel(origin.X + xx, origin.Y + y) == (surface.ScanLine(y)[xx] & 0xFFFFFF);
            if (same)
                return true;
        }
        return false;
    }
};

} // namespace

TEST_F(OnScreen, NamesShowWithTheirAccents) {
    Tables("group 1 \"Caf\\xE9 cr\\xE8me\"\n"
           "user 1 1 \"ZOE MULLER\"\nuser 1 2 \"ZO\\xC9 M\\xDCLLER\"\nuser 1 3 \"Stra\\xDF\\x65 \\x80\"\n");
    UsrList->NotifyWindow = main->Handle();
    UsrList->Show();
    XwdImage screen;
    TPoint origin;
    ASSERT_TRUE(OnTheScreen(*UsrList, screen, origin)) << "the list never reached the screen as drawn";
    ASSERT_TRUE(screen.SavePng(folder.Path("userlist.png")));
    if (const char *keep = std::getenv("SORBANE_KEEP_SCREENSHOT"); keep && *keep)
        screen.SavePng(keep);
    // The name cells of the two first rows: the same letters but for the accents.
    TListView *list = UsrList->ListView;
    auto cell = [&](int row) {
        TRect r = list->ItemRect(row);
        TRect h = list->HeaderRect(3);
        TPoint at = list->ClientToForm({h.Left, r.Top});
        std::vector<uint32_t> px;
        int ink = 0;
        for (int y = 0; y < r.Height(); ++y)
            for (int xx = 0; xx < h.Width(); ++xx) {
                uint32_t p = screen.Pixel(origin.X + at.X + xx, origin.Y + UsrList->MenuHeight() + at.Y + y);
                px.push_back(p);
                ink += (p & 0xFF) < 0x80;
            }
        return std::make_pair(px, ink);
    };
    auto plain = cell(0), accented = cell(1), sharp = cell(2);
    EXPECT_NE(plain.first, accented.first);
    EXPECT_GT(accented.second, plain.second); // the accents add ink
    EXPECT_GT(sharp.second, 20);
    // The group label and the tree show the group's name too.
    EXPECT_EQ("Caf\xE9 cr\xE8me", UsrList->lblGroup->Caption());
}

TEST_F(OnScreen, TypedLettersReachTheEditAsTheStoredBytes) {
    TEdit *edit = EditView->Edit;
    EditView->Show();
    EditView->SetActiveControl(edit);
    XwdImage screen;
    TPoint origin;
    ASSERT_TRUE(OnTheScreen(*EditView, screen, origin));
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    e.text.windowID = SDL_GetWindowID(Window(*EditView));
    std::strcpy(e.text.text, "zo\xC3\xA9 m\xC3\xBC\xC5\x82");  // "zoé mül": the ł has no byte
    SDL_PushEvent(&e);
    for (int i = 0; i < 50 && edit->Text().size() < 6; ++i) {
        Application->ProcessMessages();
        SDL_Delay(5);
    }
    EXPECT_EQ("ZO\xC9 M\xDC", edit->Text());
    UserRecord stored = UserRecord::Blank();
    stored.SetUserName("ZO\xC9 M\xDC");
    char name[UserRecord::kUserNameWidth + 1];
    stored.UserName(name, sizeof name);
    EXPECT_EQ(name, edit->Text());
    EditView->Hide();
}

TEST_F(OnScreen, DialogsStayAboveTheListThatStaysOnTop) {
    Tables("group 1 A\nuser 1 1 ANNA\n");
    UsrList->NotifyWindow = main->Handle();
    UsrList->Show();
    Application->ProcessMessages();
    ASSERT_NE(nullptr, Window(*UsrList));
    EXPECT_TRUE(SDL_GetWindowFlags(Window(*UsrList)) & SDL_WINDOW_ALWAYS_ON_TOP);
    Uint32 flags = 0;
    auto *timer = new TTimer(Application);
    timer->SetInterval(20);
    timer->OnTimer = [&](TObject *) {
        timer->SetEnabled(false);
        if (SDL_Window *w = Window(*EditView))
            flags = SDL_GetWindowFlags(w);
        EditView->ModalResult = mrCancel;
    };
    EXPECT_EQ(mrNo, EditView->Confirm(UserRecord::Blank()));
    EXPECT_TRUE(flags & SDL_WINDOW_ALWAYS_ON_TOP);
    // Without the list on the screen the dialog is an ordinary window.
    UsrList->Hide();
    timer->SetEnabled(true);
    flags = SDL_WINDOW_ALWAYS_ON_TOP;
    EditView->Confirm(UserRecord::Blank());
    EXPECT_FALSE(flags & SDL_WINDOW_ALWAYS_ON_TOP);
}
