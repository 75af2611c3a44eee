// The list box: rows, selection by mouse and keys, when it clicks, scrolling, drawing.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/forms/ListBox.h"
#include "platform/testing/Driver.h"

using platform::testing::ControlState;
using platform::testing::Driver;

namespace {

struct ListBoxTest : ::testing::Test {
    Driver d;
    TForm *form = nullptr;
    TListBox *list = nullptr;
    std::vector<int> clicks; // the item index at each click

    void SetUp() override {
        form = NewForm<TForm>(Application);
        form->Name = "F";
        form->SetClientSize(300, 200);
        list = new TListBox(form);
        list->Name = "List";
        list->SetParent(form);
        list->SetBounds(10, 10, 200, 4 + 16 * 4); // four rows fit
        list->OnClick = [this](TObject *) { clicks.push_back(list->ItemIndex()); };
        for (const char *row : {"alpha", "beta", "gamma", "delta", "epsilon", "zeta"})
            list->Items.Add(row);
        form->Show();
        list->SetFocus();
    }
    // A press and release of the left button at the middle of a row's visible place.
    void ClickRow(int shownRow) {
        const int y = 2 + shownRow * 16 + 8;
        d.MouseMove("F.List", 50, y);
        d.MouseDown("F.List", mbLeft, 50, y);
        d.MouseUp("F.List", mbLeft, 50, y);
    }
};

} // namespace

TEST_F(ListBoxTest, EveryMouseClickOnARowChoosesIt) {
    ClickRow(1);
    ClickRow(1); // the same row again still counts
    ClickRow(3);
    EXPECT_EQ((std::vector<int>{1, 1, 3}), clicks);
    // Below the rows, or released outside the control, nothing is chosen.
    list->Items.Clear();
    list->Items.Add("only");
    d.MouseDown("F.List", mbLeft, 50, 50);
    d.MouseUp("F.List", mbLeft, 50, 50);
    d.MouseDown("F.List", mbLeft, 50, 10);
    d.MouseUp("F.List", mbLeft, 50, 500);
    EXPECT_EQ(3u, clicks.size());
    EXPECT_EQ(0, list->ItemIndex()); // the press selected it, without a choice
}

TEST_F(ListBoxTest, ArrowKeysChooseOnlyWhenTheSelectionMoves) {
    d.Key("F.List", VK_DOWN); // nothing selected: the first row
    d.Key("F.List", VK_UP);   // already at the top
    d.Key("F.List", VK_DOWN);
    d.Key("F.List", VK_END);
    d.Key("F.List", VK_END);
    d.Key("F.List", VK_DOWN);
    d.Key("F.List", VK_HOME);
    EXPECT_EQ((std::vector<int>{0, 1, 5, 0}), clicks);
    // The last row was scrolled into view and back.
    EXPECT_EQ(0, list->TopIndex());
    d.Key("F.List", VK_NEXT);
    EXPECT_EQ(3, list->ItemIndex());
    EXPECT_EQ(0, list->TopIndex());
    d.Key("F.List", VK_DOWN);
    EXPECT_EQ(1, list->TopIndex());
    // The keys stay in the list: focus does not move on.
    EXPECT_TRUE(list->Focused());
}

TEST_F(ListBoxTest, SettingTheIndexDoesNotClickAndClearingSelectsNone) {
    list->SetItemIndex(4);
    EXPECT_EQ(4, list->ItemIndex());
    EXPECT_EQ(1, list->TopIndex());
    list->SetItemIndex(17);
    EXPECT_EQ(-1, list->ItemIndex());
    list->SetItemIndex(2);
    list->Items.Delete(0);
    EXPECT_EQ(1, list->ItemIndex());
    list->Items.Clear();
    EXPECT_EQ(-1, list->ItemIndex());
    EXPECT_EQ(0, list->Items.Count());
    EXPECT_EQ("", list->Items.Strings(0));
    d.Key("F.List", VK_DOWN); // an empty list has nothing to choose
    EXPECT_TRUE(clicks.empty());
}

TEST_F(ListBoxTest, ScrollBarScrollsWithoutChoosing) {
    const int barX = 200 - 2 - 8;
    d.MouseDown("F.List", mbLeft, barX, 2 + 64 - 4); // the down arrow
    d.MouseUp("F.List", mbLeft, barX, 2 + 64 - 4);
    EXPECT_EQ(1, list->TopIndex());
    ClickRow(0);
    EXPECT_EQ((std::vector<int>{1}), clicks);
    ControlState s = d.State("F.List");
    EXPECT_EQ((std::vector<std::string>{"alpha", "beta", "gamma", "delta", "epsilon", "zeta"}), s.items);
    EXPECT_EQ("1", s.values["itemindex"]);
    EXPECT_EQ("1", s.values["topindex"]);
}

TEST_F(ListBoxTest, DrawsTheRowsAndTheSelection) {
    list->Font()->SetStyle(fsBold);
    list->SetItemIndex(1);
    TBitmap &shot = d.Snapshot("F");
    int highlight = 0, ink = 0;
    const uint32_t hl = ColorToPixel(clHighlight);
    const uint32_t text = ColorToPixel(clWindowText);
    for (int y = 12; y < 12 + 64; ++y)
        for (int x = 12; x < 190; ++x) {
            const uint32_t p = shot.ScanLine(y)[x];
            const bool inSelected = y >= 12 + 16 && y < 12 + 32;
            highlight += inSelected && p == hl;
            ink += !inSelected && p == text;
        }
    EXPECT_GT(highlight, 1000); // the selected row is filled
    EXPECT_GT(ink, 30);         // the other rows carry text
    // Six rows in four: the scroll bar's arrows, in the button face colour.
    int face = 0;
    for (int y = 12; y < 28; ++y)
        for (int x = 10 + 200 - 18; x < 10 + 200 - 2; ++x)
            face += shot.ScanLine(y)[x] == ColorToPixel(clBtnFace);
    EXPECT_GT(face, 100);
    if (const char *keep = std::getenv("SORBANE_KEEP_SCREENSHOT"); keep && *keep)
        d.SavePng("F", std::string(keep) + "/listbox.png");
}
