// The SDL backend on a real X server: Xvfb, started by the test on a display of its own.
#include <gtest/gtest.h>

#include "platform/backend/sdl/SdlBackend.h"
#include "platform/forms/Buttons.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/forms/Menus.h"
#include "platform/forms/StdCtrls.h"
#include "platform/media/Sound.h"
#include "tests/support/TempDir.h"
#include "tests/support/Xvfb.h"
#include "tests/platform/backend/X11Client.h"
#include "platform/forms/Display.h"

using testsupport::TempDir;
using testsupport::Xvfb;

// Checks a form at three depths: what SDL reports of its window, how much ink the server shows
// where the label and button stand, and last whether each client pixel on the screen equals the
// one in the form's own surface.
TEST(SdlBackend, ShowsAFormAsARealWindow) {
    TempDir dir;
    Xvfb x(dir.path(), 800, 600);
    if (!x.Available())
        GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_TRUE(x.Started()) << x.Error();
    x.UseForApplication();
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
        // At least 10 ms pass in each of up to 200 rounds, so a window that is never painted fails
        // after two seconds or more instead of hanging the test. The position is read anew in each
        // round, as the window may still be moved.
        for (int i = 0; i < 200 && !drawn; ++i) {
            Application->ProcessMessages();
            SDL_GetWindowPosition(window, &wx, &wy);
            SDL_Delay(10);
            if (!x.Screen(screen) || screen.width != 800)
                continue;
            // Both points lie outside the label (left 50, top 15) and the button (left 104, top
            // 74), so they show bare background once painted. A black window fails here; one with
            // background but no text yet fails on the ink, which counts the label pixels that
            // differ from the face colour.
            drawn = screen.Pixel(wx + 140, wy + 5) == face && screen.Pixel(wx + 5, wy + 70) == face;
            int ink = 0;
            for (int y = 15; y < 55; ++y)
                for (int xx = 50; xx < 265; ++xx)
                    ink += screen.Pixel(wx + xx, wy + y) != face;
            drawn = drawn && ink > 20;
        }
        ASSERT_TRUE(drawn) << "the window's pixels never reached the screen";
        // 287 is the client width 281 with 3 more on each side: the form is centred with a frame,
        // while the SDL window holds the client area alone. (800 - 287) / 2 is 256 in whole
        // numbers, and 3 more gives 259.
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
        // The area is the button's 104, 74, 73, 25 drawn in by 4 on each side, so its edge cannot
        // pass for glyph and text.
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
    // x is destroyed at the end of the test, after these calls, so the application and the backend
    // are let go while the display's object still exists.
    platform::ResetApplication();
    platform::SetBackend(nullptr);
    platform::SetSoundOutput(nullptr);
}

namespace {

// Sends SDL input to a form's window as the display would.
void PushClick(TCustomForm &form, int x, int y, Uint8 button = SDL_BUTTON_LEFT) {
    // Only queues the events; the form reacts when Application->ProcessMessages() next runs. x and
    // y are window coordinates, so a menu bar counts in y. The motion goes first, so the pointer
    // is already over the target when the button goes down.
    auto &backend = static_cast<platform::SdlBackend &>(platform::CurrentBackend());
    Uint32 id = SDL_GetWindowID(backend.WindowOf(form));
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = id;
    e.motion.x = x;
    e.motion.y = y;
    SDL_PushEvent(&e);
    for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
        SDL_Event b{};
        b.type = type;
        b.button.windowID = id;
        b.button.button = button;
        b.button.x = x;
        b.button.y = y;
        SDL_PushEvent(&b);
    }
}

void PushKey(TCustomForm &form, SDL_Keycode key) {
    auto &backend = static_cast<platform::SdlBackend &>(platform::CurrentBackend());
    for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
        SDL_Event e{};
        e.type = type;
        e.key.windowID = SDL_GetWindowID(backend.WindowOf(form));
        e.key.keysym.sym = key;
        SDL_PushEvent(&e);
    }
}

} // namespace

// Three inputs in a row each have to leave one entry in log: a menu bar item, a popup item and the
// default button. The waits go by the log's size, so an input is sent only after the one before
// was answered or its wait ran out.
TEST(SdlBackend, MenusPopupMenusAndKeysWorkThroughTheDisplay) {
    TempDir dir;
    Xvfb x(dir.path(), 800, 600);
    if (!x.Available())
        GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_TRUE(x.Started()) << x.Error();
    x.UseForApplication();
    std::vector<std::string> log;
    {
        TForm *form = NewForm<TForm>(Application);
        form->Name = "Main";
        form->SetBorderStyle(bsSingle);
        form->SetClientSize(400, 300);
        auto *menu = new TMainMenu(form);
        form->SetMenu(menu);
        auto *file = new TMenuItem(form);
        file->SetCaption("&File");
        menu->Items()->Add(file);
        for (const char *c : {"&Open", "-", "&Quit"}) {
            auto *item = new TMenuItem(form);
            item->SetCaption(c);
            // item is captured by value, since the loop's variable is gone when the click comes;
            // log is captured by reference.
            item->OnClick = [&log, item](TObject *) { log.push_back(item->Caption()); };
            file->Add(item);
        }
        auto *sprite = new TImage(form);
        sprite->SetParent(form);
        sprite->SetBounds(100, 100, 60, 60);
        auto *popup = new TPopupMenu(form);
        sprite->SetPopupMenu(popup);
        auto *action = new TMenuItem(form);
        action->SetCaption("Inspect");
        action->OnClick = [&](TObject *) { log.push_back("Inspect"); };
        popup->Items()->Add(action);
        auto *ok = new TButton(form);
        ok->SetParent(form);
        ok->SetBounds(300, 250, 75, 25);
        ok->SetCaption("OK");
        ok->SetDefault(true);
        ok->OnClick = [&](TObject *) { log.push_back("OK"); };
        form->Show();
        for (int i = 0; i < 20; ++i) {
            Application->ProcessMessages();
            SDL_Delay(5);
        }
        // While a menu is open its drop-down is a window of its own; a timer in the menu's
        // loop checks that it is on screen and clicks an item in it.
        auto *timer = new TTimer(form);
        timer->SetInterval(30);
        bool menuSeen = false;
        std::string choose;
        timer->OnTimer = [&](TObject *) {
            // Off first, because the ProcessMessages() calls below could otherwise fire the timer
            // again inside its own handler. So it works once for each SetEnabled(true).
            timer->SetEnabled(false);
            TCustomForm *drop = Screen->FindForm("MenuWindow");
            if (!drop || !drop->Visible()) {
                log.push_back("no drop-down");
                return;
            }
            auto &backend = static_cast<platform::SdlBackend &>(platform::CurrentBackend());
            int wx = 0, wy = 0;
            testsupport::XwdImage screen;
            // menuSeen stays true once the first drop-down has been seen, so for the popup menu
            // this loop is skipped and the click goes out at once.
            for (int i = 0; i < 100 && !menuSeen; ++i) {
                Application->ProcessMessages();
                SDL_GetWindowPosition(backend.WindowOf(*drop), &wx, &wy);
                SDL_Delay(10);
                if (x.Screen(screen)) {
                    int ink = 0;
                    // Counts pure black pixels only, and leaves out 4 pixels at the top, right and
                    // bottom and 24 at the left, so the edges add nothing to the count.
                    for (int yy = 4; yy < drop->Height() - 4; ++yy)
                        for (int xx = 24; xx < drop->Width() - 4; ++xx)
                            ink += screen.Pixel(wx + xx, wy + yy) == 0;
                    menuSeen = ink > 20;
                }
            }
            // The item whose caption is wanted: items are 18 pixels high from 2.
            int y = 2 + 9;
            // The first item reaches from 2 to 20 with its middle at 11, which also fits the
            // popup's only item. &Quit comes after &Open with 18 pixels and the separator with 8:
            // 2 + 18 + 8 + 9 = 37.
            if (choose == "&Quit")
                y = 2 + 18 + 8 + 9;
            PushClick(*drop, 30, y);
        };
        choose = "&Quit";
        // Set before the click, because the menu's own loop runs inside the ProcessMessages() that
        // handles it; from then on the timer has to choose the item.
        timer->SetEnabled(true);
        TRect bar = form->MenuBarItemRect(file);
        PushClick(*form, bar.Left + 5, 8);
        for (int i = 0; i < 100 && log.empty(); ++i) {
            Application->ProcessMessages();
            SDL_Delay(5);
        }
        EXPECT_TRUE(menuSeen);
        // A right click on the image pops its menu up.
        choose = "Inspect";
        timer->SetEnabled(true);
        // The image covers 100 to 160 of the client area both ways, so 120 is inside it; the menu
        // bar's height is added because events count from the window's top.
        PushClick(*form, 120, 120 + form->MenuHeight(), SDL_BUTTON_RIGHT);
        for (int i = 0; i < 100 && log.size() < 2; ++i) {
            Application->ProcessMessages();
            SDL_Delay(5);
        }
        // Enter clicks the default button.
        PushKey(*form, SDLK_RETURN);
        for (int i = 0; i < 100 && log.size() < 3; ++i) {
            Application->ProcessMessages();
            SDL_Delay(5);
        }
    }
    // Captions keep their &. A "no drop-down" entry also ends a wait, and then shows up here in
    // place of the item.
    EXPECT_EQ((std::vector<std::string>{"&Quit", "Inspect", "OK"}), log);
    platform::ResetApplication();
    platform::SetBackend(nullptr);
    platform::SetSoundOutput(nullptr);
}

// With no window manager to hand out the keyboard, the backend has to give it to a form itself:
// when main is shown, when box is shown over it, and when hiding box makes main active again.
TEST(SdlBackend, WithoutAWindowManagerTheFormShownOrActiveAgainHasTheKeyboard) {
    TempDir dir;
    Xvfb x(dir.path(), 640, 480); // no window manager runs on it
    if (!x.Available())
        GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_TRUE(x.Started()) << x.Error();
    x.UseForApplication();
    {
        auto &backend = static_cast<platform::SdlBackend &>(platform::CurrentBackend());
        auto focusOn = [&](TCustomForm &form) {
            for (int i = 0; i < 200 && SDL_GetKeyboardFocus() != backend.WindowOf(form); ++i) {
                Application->ProcessMessages();
                SDL_Delay(5);
            }
            return SDL_GetKeyboardFocus() == backend.WindowOf(form);
        };
        TForm *main = NewForm<TForm>(Application);
        main->Name = "Main";
        main->SetClientSize(400, 300);
        main->Show();
        EXPECT_TRUE(focusOn(*main));
        TForm *box = NewForm<TForm>(Application);
        box->Name = "Box";
        box->SetBorderStyle(bsDialog);
        box->SetClientSize(200, 100);
        box->Show();
        EXPECT_TRUE(focusOn(*box));
        box->Hide();
        EXPECT_TRUE(focusOn(*main));
    }
    platform::ResetApplication();
    platform::SetBackend(nullptr);
    platform::SetSoundOutput(nullptr);
}

TEST(SdlBackend, OtherProgramsWindowsAreListedWithTheirTitles) {
    TempDir dir;
    Xvfb x(dir.path(), 640, 480);
    if (!x.Available())
        GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_TRUE(x.Started()) << x.Error();
    X11Client *client = OpenX11Client(x.Display().c_str());
    if (!client)
        GTEST_SKIP() << "built without Xlib";
    x.UseForApplication();
    {
        TForm *form = NewForm<TForm>(Application);
        form->SetCaption("Sorbane");
        form->SetClientSize(200, 100);
        form->Show();
        Application->ProcessMessages();
        uintptr_t viewer = X11ClientWindow(client, "Manuel.pdf - Viewer");
        X11ClientWindow(client, "Other");
        std::vector<std::string> titles;
        HWND found = nullptr;
        for (HWND w = GetWindow(nullptr, GW_HWNDFIRST); w; w = GetWindow(w, GW_HWNDNEXT)) {
            char buffer[128];
            GetWindowTextA(w, buffer, sizeof buffer);
            titles.push_back(buffer);
            if (std::string(buffer) == "Manuel.pdf - Viewer")
                found = w;
        }
        // The program's own window once (as its form), then the others, the newest on top.
        EXPECT_EQ((std::vector<std::string>{"Sorbane", "Other", "Manuel.pdf - Viewer"}), titles);
        // For another program's window the handle is the X window id itself, so viewer can be
        // compared after a cast.
        EXPECT_EQ(reinterpret_cast<HWND>(viewer), found);
        form->Free();
    }
    // Closing the connection also destroys the client's windows, so it waits until the list has
    // been read.
    CloseX11Client(client);
    platform::ResetApplication();
    platform::SetBackend(nullptr);
    platform::SetSoundOutput(nullptr);
}
