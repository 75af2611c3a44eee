/*
 * Builds a menu bar and a popup menu on real forms and checks which OnClick handlers run, and in
 * what order. Items are chosen either directly by the Driver's pick calls or through simulated
 * clicks. An opened menu takes its choice from an answer that the test must queue before the
 * click.
 */
#include <gtest/gtest.h>

#include "platform/forms/ExtCtrls.h"
#include "platform/forms/Forms.h"
#include "platform/forms/Menus.h"
#include "platform/testing/Driver.h"

using platform::testing::Driver;

namespace {

// A caption of "-" makes a separator. The name may be empty, as in the popup test, where items are
// chosen by caption.
TMenuItem *Item(TComponent *owner, TMenuItem *parent, const char *name, const char *caption) {
    auto *item = new TMenuItem(owner);
    item->Name = name;
    item->SetCaption(caption);
    parent->Add(item);
    return item;
}

} // namespace

TEST(MainMenu, ItemsArePickedByPathAndFromTheBar) {
    Driver d;
    TForm *form = NewForm<TForm>(Application);
    form->Name = "Main";
    form->SetClientSize(400, 300);
    auto *menu = new TMainMenu(form);
    form->SetMenu(menu);
    EXPECT_EQ(300, form->ClientHeight()); // the bar takes its room outside the client area
    TMenuItem *help = Item(form, menu->Items(), "Help", "&Help");
    TMenuItem *topics = Item(form, help, "Topics", "&Topics");
    Item(form, help, "N1", "-");
    TMenuItem *about = Item(form, help, "AboutMe", "&About");
    TMenuItem *quit = Item(form, menu->Items(), "Quit", "&Quit");
    std::vector<std::string> picked;
    // The item pointer is captured by value because the loop variable is gone by the time a
    // handler runs; the shared log is captured by reference.
    for (TMenuItem *i : {topics, about, quit})
        i->OnClick = [&picked, i](TObject *) { picked.push_back(i->Name); };
    form->Show();
    d.PickMenu("Main", "Help/AboutMe");
    d.PickMenu("Main", "Help/Topics");
    EXPECT_EQ((std::vector<std::string>{"AboutMe", "Topics"}), picked);
    about->SetEnabled(false);
    EXPECT_THROW(d.PickMenu("Main", "Help/About"), std::runtime_error);
    // Disabling an item doesn't hide it from the lookup: MenuItem and the dump still find it.
    EXPECT_FALSE(d.MenuItem("Main", "Help/AboutMe")->Enabled());
    EXPECT_NE(std::string::npos, d.Dump("Main").find("menu Help/AboutMe \"&About\" disabled"));
    // Through the bar: a click on an item without sub-items runs it; a click on Help drops
    // its menu down, and the queued answer chooses in it.
    TRect quitRect = form->MenuBarItemRect(quit);
    // A y of 5 is inside the bar, and x is 3 pixels into the item's own rectangle.
    d.ClickAt(form, quitRect.Left + 3, 5);
    EXPECT_EQ("Quit", picked.back());
    d.AnswerMenu("Topics");
    TRect helpRect = form->MenuBarItemRect(help);
    d.ClickAt(form, helpRect.Left + 3, 5);
    EXPECT_EQ("Topics", picked.back());
    // No answers left means that the click on Help really opened the menu and used the queued one.
    EXPECT_EQ(0u, d.PendingAnswers());
    // Hidden items leave the bar.
    help->SetVisible(false);
    // Quit moves to the left edge once Help no longer takes up room.
    EXPECT_EQ(0, form->MenuBarItemRect(quit).Left);
    EXPECT_TRUE(d.Problems().empty());
}

TEST(PopupMenu, RightClickShowsItAfterOnPopupAndRunsTheChoice) {
    Driver d;
    TForm *form = NewForm<TForm>(Application);
    form->Name = "Main";
    form->Show();
    auto *image = new TImage(form);
    image->Name = "Sprite";
    image->SetParent(form);
    image->SetBounds(20, 20, 40, 40);
    auto *menu = new TPopupMenu(form);
    image->SetPopupMenu(menu);
    TMenuItem *title = Item(form, menu->Items(), "", "Valve");
    Item(form, menu->Items(), "", "-");
    TMenuItem *open = Item(form, menu->Items(), "", "Open");
    std::vector<std::string> log;
    menu->OnPopup = [&](TObject *sender) {
        log.push_back(sender == menu ? "popup" : "?");
        // PopupComponent is already set when OnPopup runs, so a handler can adapt the menu to the
        // control that was clicked.
        EXPECT_EQ(image, menu->PopupComponent);
    };
    open->OnClick = [&](TObject *sender) { log.push_back(sender == open ? "open" : "?"); };
    title->OnClick = [&](TObject *) { log.push_back("title"); };
    d.AnswerMenu("Open");
    d.RightClick("Main.Sprite");
    EXPECT_EQ((std::vector<std::string>{"popup", "open"}), log);
    d.AnswerMenu(""); // dismissed: nothing chosen
    d.RightClick("Main.Sprite");
    // The dismissed menu still fires OnPopup, which adds one entry to the two already there.
    EXPECT_EQ(3u, log.size());
    d.PickPopup("Main.Sprite", "Valve");
    EXPECT_EQ("title", log.back());
    EXPECT_THROW(d.PickPopup("Main.Sprite", "-"), std::runtime_error);
}
