#include <gtest/gtest.h>

#include "platform/forms/ComboBox.h"
#include "platform/forms/Forms.h"
#include "platform/forms/StdCtrls.h"
#include "platform/testing/Driver.h"

using platform::testing::Driver;

namespace {

struct ComboForm {
    TForm *form;
    TComboBox *box;
    TButton *other;
    std::vector<int> changes;
};

ComboForm Make(int items) {
    ComboForm f{};
    f.form = NewForm<TForm>(Application);
    f.form->Name = "Dlg";
    f.form->SetClientSize(300, 200);
    f.box = new TComboBox(f.form);
    f.box->Name = "Combo";
    f.box->SetParent(f.form);
    f.box->SetBounds(10, 10, 150, 21);
    f.other = new TButton(f.form);
    f.other->Name = "Other";
    f.other->SetParent(f.form);
    f.other->SetBounds(10, 150, 75, 25);
    for (int i = 0; i < items; ++i)
        f.box->Items.Add("Item " + std::to_string(i));
    f.form->Show();
    return f;
}

TCustomForm *OpenList() {
    for (int i = 0; i < Screen->FormCount(); ++i)
        if (std::string(Screen->Forms(i)->ClassName()) == "TComboList" && Screen->Forms(i)->Visible())
            return Screen->Forms(i);
    return nullptr;
}

} // namespace

TEST(ComboBox, ItemsAndIndexAsTheDriverSeesThem) {
    Driver d;
    ComboForm f = Make(3);
    f.box->Items.Add("Francais");
    EXPECT_EQ(-1, f.box->ItemIndex());
    EXPECT_EQ("", f.box->Text());
    f.box->SetItemIndex(3);
    auto s = d.State("Dlg.Combo");
    EXPECT_EQ((std::vector<std::string>{"Item 0", "Item 1", "Item 2", "Francais"}), s.items);
    EXPECT_EQ("3", s.values["itemindex"]);
    EXPECT_EQ("Francais", s.values["text"]);
    EXPECT_EQ(3, f.box->Items.IndexOf("FRANCAIS"));
    EXPECT_EQ(1, f.box->Items.IndexOf("item 1"));
    // Out-of-range indexes mean none; deleting the chosen row leaves none; clearing too.
    f.box->SetItemIndex(9);
    EXPECT_EQ(-1, f.box->ItemIndex());
    f.box->SetItemIndex(2);
    f.box->Items.Delete(0);
    EXPECT_EQ(1, f.box->ItemIndex());
    f.box->Items.Delete(1);
    EXPECT_EQ(-1, f.box->ItemIndex());
    f.box->Items.Clear();
    EXPECT_EQ(0, f.box->Items.Count());
    EXPECT_TRUE(d.Problems().empty());
}

TEST(ComboBox, KeysChooseInTheClosedBox) {
    Driver d;
    ComboForm f = Make(12);
    f.box->Items.Add("Zulu");
    f.box->OnChange = [&f](TObject *) { f.changes.push_back(f.box->ItemIndex()); };
    f.box->SetFocus();
    struct Step {
        uint16_t key;
        int expect;
    } steps[] = {{VK_DOWN, 0}, {VK_DOWN, 1}, {VK_UP, 0}, {VK_UP, 0}, {VK_END, 12},
                 {VK_DOWN, 12}, {VK_HOME, 0}, {VK_NEXT, 7}, {VK_PRIOR, 0}};
    for (const Step &s : steps) {
        d.Key("Dlg.Combo", s.key);
        EXPECT_EQ(s.expect, f.box->ItemIndex()) << "key " << s.key;
    }
    // Only real changes are reported; setting the index in code reports none.
    EXPECT_EQ((std::vector<int>{0, 1, 0, 12, 0, 7, 0}), f.changes);
    f.box->SetItemIndex(5);
    EXPECT_EQ(7u, f.changes.size());
    // A typed letter picks the next item beginning with it, round the end.
    d.Type("Dlg.Combo", "z");
    EXPECT_EQ("Zulu", f.box->Text());
    d.Type("Dlg.Combo", "i");
    EXPECT_EQ("Item 0", f.box->Text());
    d.Type("Dlg.Combo", "I");
    EXPECT_EQ("Item 1", f.box->Text());
    EXPECT_FALSE(f.box->DroppedDown());
    EXPECT_TRUE(d.Problems().empty());
}

TEST(ComboBox, TheListDropsDownAndChoosesByMouseAndKeys) {
    Driver d;
    ComboForm f = Make(20);
    f.box->OnChange = [&f](TObject *) { f.changes.push_back(f.box->ItemIndex()); };
    f.box->SetItemIndex(2);
    // A click opens the list below the box with the chosen row highlighted.
    d.Click("Dlg.Combo");
    ASSERT_TRUE(f.box->DroppedDown());
    TCustomForm *list = OpenList();
    ASSERT_NE(nullptr, list);
    EXPECT_EQ(f.box->ClientToScreen({0, f.box->Height()}).Y, list->Top());
    EXPECT_EQ(f.box->Width(), list->Width());
    EXPECT_EQ(8 * f.box->ItemHeight() + 2, list->Height()); // DropDownCount rows
    EXPECT_EQ(2, f.box->HighlightIndex());
    EXPECT_EQ("1", d.State("Dlg.Combo").values["droppeddown"]);
    // Arrows move the highlight only; Escape closes without a change.
    d.Key("Dlg.Combo", VK_DOWN);
    d.Key("Dlg.Combo", VK_DOWN);
    EXPECT_EQ(4, f.box->HighlightIndex());
    EXPECT_EQ(2, f.box->ItemIndex());
    d.Key("Dlg.Combo", VK_ESCAPE);
    EXPECT_FALSE(f.box->DroppedDown());
    EXPECT_EQ(2, f.box->ItemIndex());
    EXPECT_TRUE(f.changes.empty());
    // F4 opens it, End scrolls to the last row, Enter chooses it.
    d.Key("Dlg.Combo", VK_F1 + 3);
    ASSERT_TRUE(f.box->DroppedDown());
    d.Key("Dlg.Combo", VK_END);
    d.Key("Dlg.Combo", VK_RETURN);
    EXPECT_FALSE(f.box->DroppedDown());
    EXPECT_EQ(19, f.box->ItemIndex());
    // A click on a row chooses it: rows counted from the list's top, scrolled to show 19.
    d.Click("Dlg.Combo");
    list = OpenList();
    ASSERT_NE(nullptr, list);
    const int ih = f.box->ItemHeight();
    d.ClickAt(list, 10, 1 + 0 * ih + ih / 2); // the first row shown is item 12
    EXPECT_FALSE(f.box->DroppedDown());
    EXPECT_EQ(12, f.box->ItemIndex());
    // A click elsewhere closes the list unchanged, and does not click there.
    int otherClicks = 0;
    f.other->OnClick = [&otherClicks](TObject *) { ++otherClicks; };
    d.Click("Dlg.Combo");
    ASSERT_TRUE(f.box->DroppedDown());
    d.Click("Dlg.Other");
    EXPECT_FALSE(f.box->DroppedDown());
    EXPECT_EQ(0, otherClicks);
    EXPECT_EQ(12, f.box->ItemIndex());
    EXPECT_EQ((std::vector<int>{19, 12}), f.changes);
    d.Pump();
    EXPECT_EQ(nullptr, OpenList());
    EXPECT_TRUE(d.Problems().empty());
}

TEST(ComboBox, ADisabledBoxTakesNoInputAndAGoneBoxClosesItsList) {
    Driver d;
    ComboForm f = Make(3);
    f.box->SetEnabled(false);
    EXPECT_THROW(d.Click("Dlg.Combo"), std::runtime_error);
    f.box->SetDroppedDown(true);
    EXPECT_FALSE(f.box->DroppedDown());
    f.box->SetEnabled(true);
    f.box->SetDroppedDown(true);
    ASSERT_TRUE(f.box->DroppedDown());
    f.box->Free();
    d.Pump();
    EXPECT_EQ(nullptr, Application->Tracker());
    EXPECT_TRUE(d.Problems().empty());
}
