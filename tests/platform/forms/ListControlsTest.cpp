// Tree view, list view, image list and the outbar pack's panels: content, keys, mouse, painting.
#include <gtest/gtest.h>

#include "platform/forms/Forms.h"
#include "platform/forms/ImageList.h"
#include "platform/forms/ListView.h"
#include "platform/forms/Outbar.h"
#include "platform/forms/Theme.h"
#include "platform/forms/TreeView.h"
#include "platform/testing/Driver.h"

using platform::testing::Driver;

namespace {

// The form is shown before it has any controls, so what the tests add afterwards goes onto a
// visible form. Its name "F" starts the control paths they use.
TForm *Shown(int w = 320, int h = 240) {
    TForm *f = NewForm<TForm>(Application);
    f->Name = "F";
    f->SetBorderStyle(bsSingle);
    f->SetClientSize(w, h);
    f->Show();
    return f;
}

// The form owns the control whatever its parent is, so a control nested in a panel still belongs
// to the form.
template <class T> T *Add(TForm *form, TWinControl *parent, const char *name) {
    auto *c = new T(form);
    c->Name = name;
    c->SetParent(parent);
    return c;
}

// Both halves are needed for a click. The point is relative to the control named by the path, not
// to the form.
void Press(Driver &d, const std::string &path, TPoint p) {
    d.MouseDown(path, mbLeft, p.X, p.Y);
    d.MouseUp(path, mbLeft, p.X, p.Y);
}

TPoint Centre(const TRect &r) { return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2}; }

// Puts a 2 by 2 red picture at index 3 of an empty list, which leaves 0 to 2 as empty entries.
// Callers use 3 where an image should show and -1 for none.
TImageList *Images(TForm *form) {
    auto *list = new TImageList(form);
    static const char *const red[2] = {"rr", "rr"};
    TBitmap b;
    platform::theme::PictureFromArt(b, red, 2, "r FF0000");
    list->Put(3, b);
    return list;
}

} // namespace

TEST(ImageList, EntriesByIndexAndEmptyOnesDrawNothing) {
    Driver d;
    TForm *form = Shown();
    TImageList *list = Images(form);
    EXPECT_EQ(4, list->Count());
    // An empty entry below the count and an index past the end both give null, so a caller needs
    // just one check.
    EXPECT_EQ(nullptr, list->Image(0));
    EXPECT_EQ(nullptr, list->Image(7));
    ASSERT_NE(nullptr, list->Image(3));
    TBitmap target(4, 4);
    target.Canvas()->Brush.Color = clWhite;
    target.Canvas()->FillRect(Bounds(0, 0, 4, 4));
    // The picture covers pixels 1 and 2 in both directions. Drawing the empty entry 1 at the
    // corner must then leave pixel (0, 0) white.
    list->Draw(*target.Canvas(), 1, 1, 3);
    list->Draw(*target.Canvas(), 0, 0, 1);
    EXPECT_EQ(clRed, target.Pixel(1, 1));
    EXPECT_EQ(clWhite, target.Pixel(0, 0));
}

TEST(TreeView, NodesKeysAndClicks) {
    Driver d;
    TForm *form = Shown();
    auto *tree = Add<TTreeView>(form, form, "Tree");
    tree->SetBounds(0, 0, 200, 200);
    tree->SetImages(Images(form));
    std::vector<std::string> changes;
    tree->OnChange = [&](TObject *, TTreeNode *node) { changes.push_back(node ? node->Text : "-"); };
    int clicks = 0;
    tree->OnClick = [&](TObject *) { ++clicks; };
    TTreeNode *root = tree->Items()->Add(nullptr, "Product");
    root->ImageIndex = root->SelectedIndex = 3;
    TTreeNode *a = tree->Items()->AddChildObject(root, "Caf\xE9", reinterpret_cast<void *>(1));
    TTreeNode *b = tree->Items()->AddChildObject(root, "Evening", reinterpret_cast<void *>(5));
    tree->Items()->AddChild(b, "Inner");
    // A new parent starts collapsed, so its child isn't visible until FullExpand opens the branch.
    EXPECT_FALSE(a->IsVisible());
    tree->FullExpand();
    EXPECT_EQ(4, tree->Items()->Count());
    EXPECT_EQ(a, tree->Items()->Item(1));
    EXPECT_EQ(1, a->Level());
    EXPECT_EQ(2, b->Item(0)->Level());
    // Absolute indexes count depth first: Product 0, Café 1, Evening 2, Inner 3. Level counts from
    // 0 at the root.
    EXPECT_EQ(3, b->Item(0)->AbsoluteIndex());
    auto state = d.State("F.Tree");
    EXPECT_EQ((std::vector<std::string>{"Product", "  Caf\xE9", "  Evening", "    Inner"}), state.items);
    // One pair per node, the normal image before the one for the selected state. Nodes that were
    // given no image report -1 for both.
    EXPECT_EQ("3/3,-1/-1,-1/-1,-1/-1", state.values["images"]);
    EXPECT_TRUE(changes.empty()); // filling changes no selection

    // With nothing selected, the first Down takes the first row; the next two go on to Café and
    // Evening.
    d.Key("F.Tree", VK_DOWN);
    d.Key("F.Tree", VK_DOWN);
    d.Key("F.Tree", VK_DOWN);
    EXPECT_EQ("Evening", d.State("F.Tree").values["selected"]);
    // Folding hides Inner, so the Down that follows has no row to go to and reports no change.
    // Right has two steps: the first opens Evening again, the second enters it.
    d.Key("F.Tree", VK_LEFT); // collapses Evening
    EXPECT_FALSE(b->Expanded());
    d.Key("F.Tree", VK_DOWN); // nothing below: stays
    d.Key("F.Tree", VK_RIGHT); // expands again
    d.Key("F.Tree", VK_RIGHT); // to the first child
    d.Key("F.Tree", VK_HOME);
    d.Key("F.Tree", VK_RETURN);
    // Five entries for ten keys: OnChange fires when the selection moves, not when a node folds or
    // opens. Return clicks the tree without changing the selection.
    EXPECT_EQ((std::vector<std::string>{"Product", "Caf\xE9", "Evening", "Inner", "Product"}), changes);
    EXPECT_EQ(1, clicks);

    // A click on a row selects it and clicks the tree; one on a button folds the node.
    Press(d, "F.Tree", Centre(tree->NodeRect(a)));
    EXPECT_EQ(a, tree->Selected());
    EXPECT_EQ(2, clicks);
    TRect br = tree->NodeRect(b);
    // Evening is at level 1, so its button is in the middle of the second indent column, after a
    // 2-pixel border. With an Indent of 20, x would be 2 + 40 - 10 = 32.
    Press(d, "F.Tree", {2 + 2 * tree->Indent - tree->Indent / 2, Centre(br).Y});
    EXPECT_FALSE(b->Expanded());
    // Folding by the button leaves the selection on Café.
    EXPECT_EQ(a, tree->Selected());
    d.Snapshot("F");
    tree->Items()->Clear();
    EXPECT_EQ(nullptr, tree->Selected());
    EXPECT_EQ(0, tree->Items()->Count());
}

TEST(TreeView, SelectionScrollsIntoSight) {
    Driver d;
    TForm *form = Shown();
    auto *tree = Add<TTreeView>(form, form, "Tree");
    tree->SetBounds(0, 0, 150, 60);
    for (int i = 0; i < 20; ++i)
        tree->Items()->Add(nullptr, "Row " + std::to_string(i));
    d.Key("F.Tree", VK_END);
    EXPECT_EQ("Row 19", tree->Selected()->Text);
    // The view scrolls just far enough to make the last row the bottom one. If three rows fitted,
    // the top row would be 20 - 3 = 17.
    EXPECT_EQ(20 - tree->VisibleRows(), tree->TopRow());
    // NodeRect and GetNodeAt must agree on the scrolled position: the middle of the selected
    // node's rectangle has to lead back to that node.
    EXPECT_EQ(tree->Selected(), tree->GetNodeAt(10, Centre(tree->NodeRect(tree->Selected())).Y));
    d.Key("F.Tree", VK_HOME);
    EXPECT_EQ(0, tree->TopRow());
    // The scroll bar: its lower arrow shows one row more, the track below the middle a page.
    TRect bar = tree->ScrollBarRect();
    ASSERT_FALSE(bar.IsEmpty());
    int clicks = 0;
    tree->OnClick = [&](TObject *) { ++clicks; };
    Press(d, "F.Tree", {bar.Left + 8, bar.Bottom - 4});
    EXPECT_EQ(1, tree->TopRow());
    // Twenty pixels above the bottom is past the arrow and in the track, so the view moves a whole
    // page from row 1.
    Press(d, "F.Tree", {bar.Left + 8, bar.Bottom - 20});
    EXPECT_EQ(1 + tree->VisibleRows(), tree->TopRow());
    // Scrolling by the bar neither clicks the tree nor moves the selection, even though Row 0 is
    // now out of view.
    EXPECT_EQ(0, clicks);
    EXPECT_EQ("Row 0", tree->Selected()->Text);
    d.Snapshot("F");
}

namespace {

// The handlers set in MakeList record into these fields, so the struct must stay at one address
// while the list is in use.
struct ListFixture {
    TForm *form;
    TListView *list;
    std::vector<int> columnClicks;
    int clicks = 0;
};

// Replaces all rows, so it can be called on a filled list. Data gets the row number plus one,
// which keeps it from being null for row 0.
void FillList(ListFixture &f, const std::vector<std::pair<std::string, std::string>> &rows) {
    f.list->Items()->Clear();
    for (size_t i = 0; i < rows.size(); ++i) {
        TListItem *item = f.list->Items()->Add();
        item->Caption = rows[i].first;
        item->AddSubItem(rows[i].second);
        item->Data = reinterpret_cast<void *>(static_cast<intptr_t>(i + 1));
        item->ImageIndex = 3;
        // Odd rows get the picture in their first sub-item and even rows none, so a mix-up between
        // rows would show.
        item->SetSubItemImage(0, i % 2 ? 3 : -1);
    }
}

// The fixture is on the heap because the handlers keep its raw address; returning the unique_ptr
// moves the ownership but not the object. The unnamed Driver parameter makes callers create a
// Driver first.
std::unique_ptr<ListFixture> MakeList(Driver &) {
    auto f = std::make_unique<ListFixture>();
    f->form = Shown();
    f->list = Add<TListView>(f->form, f->form, "List");
    f->list->SetBounds(0, 0, 300, 120);
    f->list->RowSelect = true;
    f->list->HotTrack = true;
    f->list->SetSmallImages(Images(f->form));
    f->list->AddColumn("Name", 120);
    // The minimum is set after the width and is larger, so the column grows from 60 to 100.
    f->list->AddColumn("State", 60)->MinWidth = 100;
    ListFixture *raw = f.get();
    f->list->OnColumnClick = [raw](TObject *, TListColumn *c) { raw->columnClicks.push_back(c->Index); };
    f->list->OnClick = [raw](TObject *) { ++raw->clicks; };
    return f;
}

} // namespace

TEST(ListView, ColumnsRowsAndTheirImages) {
    Driver d;
    auto f = MakeList(d);
    FillList(*f, {{"Anna", "done"}, {"Bob", ""}});
    auto state = d.State("F.List");
    EXPECT_EQ("Name|State", state.values["columns"]);
    EXPECT_EQ("120,100", state.values["widths"]); // the minimum width holds
    EXPECT_EQ((std::vector<std::string>{"Anna|done", "Bob|"}), state.items);
    EXPECT_EQ("3,-1", state.values["images.0"]);
    EXPECT_EQ("3,3", state.values["images.1"]);
    TBitmap &shot = d.Snapshot("F");
    // The row image is drawn at the start of the first column; sub-item 0 of row 1 has its own.
    auto pixel = [&](int row, int column) {
        TRect r = f->list->ItemRect(row);
        // Aims at the picture's top left pixel. The picture is drawn from the corner of a 16-pixel
        // cell centred in the row, hence the 16 although the art is 2 pixels high. The snapshot
        // includes the menu bar, so its height is added to the form's y.
        TPoint at = f->list->ClientToForm({f->list->HeaderRect(column).Left + 2, r.Top + (r.Height() - 16) / 2});
        return shot.Pixel(at.X, at.Y + f->form->MenuHeight());
    };
    EXPECT_EQ(clRed, pixel(0, 0));
    EXPECT_NE(clRed, pixel(0, 1));
    EXPECT_EQ(clRed, pixel(1, 1));
    // The 2 taken off is the list's border, which leaves column starts of 0 and 120.
    EXPECT_EQ(0, f->list->HeaderRect(0).Left - 2);
    EXPECT_EQ(120, f->list->HeaderRect(1).Left - 2);
}

TEST(ListView, HeaderClicksRowClicksAndKeys) {
    Driver d;
    auto f = MakeList(d);
    FillList(*f, {{"Anna", "a"}, {"Bob", "b"}, {"Carl", "c"}});
    Press(d, "F.List", Centre(f->list->HeaderRect(1)));
    Press(d, "F.List", Centre(f->list->HeaderRect(0)));
    EXPECT_EQ((std::vector<int>{1, 0}), f->columnClicks);
    EXPECT_EQ(0, f->clicks); // a header click is no click of the list
    // A press on one header and a release on another clicks neither.
    d.MouseDown("F.List", mbLeft, Centre(f->list->HeaderRect(0)).X, Centre(f->list->HeaderRect(0)).Y);
    d.MouseUp("F.List", mbLeft, Centre(f->list->HeaderRect(1)).X, Centre(f->list->HeaderRect(1)).Y);
    EXPECT_EQ(2u, f->columnClicks.size());

    Press(d, "F.List", Centre(f->list->ItemRect(1)));
    EXPECT_EQ(1, f->list->ItemFocused()->Index());
    EXPECT_EQ(1, f->clicks);
    // The empty part below the rows: the focus stays, the list is clicked.
    Press(d, "F.List", {150, 110});
    EXPECT_EQ(1, f->list->ItemFocused()->Index());
    EXPECT_EQ(2, f->clicks);

    // Down goes from row 1 to row 2, the last one; the second Down has to stay there.
    d.Key("F.List", VK_DOWN);
    EXPECT_EQ("2", d.State("F.List").values["itemfocused"]);
    d.Key("F.List", VK_DOWN);
    EXPECT_EQ(2, f->list->ItemFocused()->Index());
    d.Key("F.List", VK_HOME);
    EXPECT_EQ(0, f->list->Selected()->Index());
    // Return clicks the row that has the focus, as Space does below, so the count goes from 2 to 3
    // and then to 4.
    d.Key("F.List", VK_RETURN);
    EXPECT_EQ(3, f->clicks);
    d.Key("F.List", VK_END);
    d.Key("F.List", VK_SPACE);
    EXPECT_EQ(4, f->clicks);
    EXPECT_EQ(2, f->list->ItemFocused()->Index());

    // Hot tracking shows the hand over a row.
    d.MouseMove("F.List", Centre(f->list->ItemRect(0)).X, Centre(f->list->ItemRect(0)).Y);
    EXPECT_EQ(crHandPoint, d.Cursor());
    // The same point below the rows as before: the hand belongs to the rows, not to the whole
    // list.
    d.MouseMove("F.List", 150, 110);
    EXPECT_NE(crHandPoint, d.Cursor());
    d.Snapshot("F");
}

TEST(ListView, SortKeepsTheOrderOfEqualRows) {
    Driver d;
    auto f = MakeList(d);
    FillList(*f, {{"b", "1"}, {"a", "2"}, {"b", "3"}, {"a", "4"}, {"c", "5"}});
    // Puts the focus on the row whose sub-item is "3", so it can be told from the other "b" row
    // after sorting.
    f->list->SetItemFocused(f->list->Items()->Item(2));
    int direction = 0;
    f->list->OnCompare = [&](TObject *, TListItem *x, TListItem *y, int, int &c) {
        // The sign of c gives the order. A direction of 0 makes every pair equal, 1 sorts upwards
        // and -1 downwards.
        c = direction * x->Caption.compare(y->Caption);
    };
    auto order = [&] {
        std::string s;
        for (int i = 0; i < f->list->Items()->Count(); ++i)
            s += f->list->Items()->Item(i)->SubItems[0];
        return s;
    };
    f->list->AlphaSort();
    // With all rows equal, a stable sort must leave them as they were filled in.
    EXPECT_EQ("12345", order());
    direction = 1;
    f->list->AlphaSort();
    // The two "a" rows come first as 2, 4, then the "b" rows as 1, 3, then 5.
    EXPECT_EQ("24135", order());
    direction = -1;
    f->list->AlphaSort();
    // Not the reverse of the previous order, which would be 53142: equal captions keep their order
    // when sorting downwards too, so 1 still precedes 3 and 2 precedes 4.
    EXPECT_EQ("51324", order());
    EXPECT_EQ("3", f->list->ItemFocused()->SubItems[0]); // the focus follows its row
}

TEST(Outbar, SplitterDragResizesWithinLimitsAndHeadersKeepTheirBars) {
    Driver d;
    TForm *form = Shown(400, 200);
    auto *header = Add<TDCOutHeader>(form, form, "Header");
    header->SetHeight(25);
    header->SetAlign(alTop);
    header->SetImages(Images(form));
    header->SetImageIndex(3);
    // A TColor has its blue part in the high byte, so 0xFF0000 is blue here, unlike the "FF0000"
    // of the picture art, which is red.
    header->SetGradient(static_cast<TColor>(0xFF0000), clBlack);
    header->SetCaption("Title");
    auto *left = Add<TDCSplitterPanel>(form, form, "Left");
    left->SetWidth(131);
    left->SetAlign(alLeft);
    auto *pane = Add<TDCHeaderPanel>(form, left, "Pane");
    pane->SetAlign(alClient);
    pane->SetCaption("Groups");
    auto *inner = Add<TDCSplitterPanel>(form, pane, "Inner");
    inner->SetAlign(alClient);
    auto *right = Add<TDCSplitterPanel>(form, form, "Right");
    right->SetAlign(alClient);

    // The header takes the top 25 of 200 rows, leaving 175. The right panel fills what the left
    // one leaves: 400 - 131 = 269.
    EXPECT_EQ(Bounds(0, 25, 131, 175), left->BoundsRect());
    EXPECT_EQ(Bounds(131, 25, 269, 175), right->BoundsRect());
    EXPECT_EQ(127, pane->Width()); // the splitter bar keeps its 4 pixels
    EXPECT_EQ(pane->HeaderHeight(), inner->Top());
    EXPECT_TRUE(left->SplitterRect().Contains({129, 50}));

    d.MouseMove("F.Left", 129, 50);
    EXPECT_EQ(crHSplit, d.Cursor());
    d.MouseDown("F.Left", mbLeft, 129, 50);
    d.MouseMove("F.Left", 179, 50);
    d.MouseUp("F.Left", mbLeft, 179, 50);
    // The drag moves by 179 - 129 = 50 pixels, and the width follows: 131 + 50 = 181. The right
    // panel moves along because it fills the rest.
    EXPECT_EQ(181, left->Width());
    EXPECT_EQ(181, right->Left());
    // The bar has moved with the edge, so the next grab is at 179, again 2 pixels inside the
    // panel's right side.
    d.MouseDown("F.Left", mbLeft, 179, 50);
    d.MouseMove("F.Left", -500, 50);
    d.MouseUp("F.Left", mbLeft, -500, 50);
    // Following the mouse to -500 would make the width negative; it stops at MinSize instead.
    EXPECT_EQ(left->MinSize, left->Width());

    TBitmap &shot = d.Snapshot("F");
    // The gradient starts blue at the left and darkens towards black at the right.
    TPoint l = header->ClientToForm({0, 1}), r = header->ClientToForm({399, 1});
    int menu = form->MenuHeight();
    // Both ends of the gradient must be exact: column 0 is pure blue and column 399, the last of
    // 400, pure black.
    EXPECT_EQ(clBlue, shot.Pixel(l.X, l.Y + menu));
    EXPECT_EQ(clBlack, shot.Pixel(r.X, r.Y + menu));
    TPoint image = header->ClientToForm({4, (25 - 16) / 2}); // the list's height centres it
    EXPECT_EQ(clRed, shot.Pixel(image.X, image.Y + menu));
    EXPECT_EQ("3", d.State("F.Header").values["imageindex"]);
}

TEST(ListView, ManyRowsScrollByTheBar) {
    Driver d;
    auto f = MakeList(d);
    std::vector<std::pair<std::string, std::string>> rows;
    for (int i = 0; i < 30; ++i)
        rows.emplace_back("Row " + std::to_string(i), "");
    FillList(*f, rows);
    TRect bar = f->list->ScrollBarRect();
    ASSERT_FALSE(bar.IsEmpty());
    // The page size is read from the list, so the expected positions below don't depend on the row
    // height.
    const int page = f->list->VisibleRowCount();
    Press(d, "F.List", {bar.Left + 8, bar.Bottom - 4});
    EXPECT_EQ(1, f->list->TopIndex());
    Press(d, "F.List", {bar.Left + 8, bar.Bottom - 20});
    EXPECT_EQ(1 + page, f->list->TopIndex());
    Press(d, "F.List", {bar.Left + 8, bar.Top + 4});
    // The upper arrow goes back one row, so the three presses lead from 0 to 1, 1 + page and page.
    EXPECT_EQ(page, f->list->TopIndex());
    EXPECT_EQ(0, f->clicks); // the bar is not a row
    EXPECT_EQ(nullptr, f->list->ItemFocused());
    // A row under the scrolled view is where it shows.
    Press(d, "F.List", Centre(f->list->ItemRect(page + 2)));
    EXPECT_EQ(page + 2, f->list->ItemFocused()->Index());
    EXPECT_EQ(1, f->clicks);
    for (int i = 0; i < 40; ++i)
        Press(d, "F.List", {bar.Left + 8, bar.Bottom - 4});
    // Forty presses are more than the list can scroll; the top stops where the last row is at the
    // bottom.
    EXPECT_EQ(30 - page, f->list->TopIndex());
    // The wheel turns the list under the mouse, three rows a notch, within its rows.
    auto wheel = [&](int notches) {
        // A wheel event goes through the backend's queue, and ProcessMessages delivers it before
        // the check. It carries no position, so the earlier MouseMove decides which control is
        // under the mouse.
        platform::WindowEvent e;
        e.kind = platform::WindowEvent::MouseWheel;
        e.form = f->form;
        e.wheel = notches;
        d.Backend().Push(e);
        Application->ProcessMessages();
    };
    d.MouseMove("F.List", 50, 60);
    wheel(1);
    // A positive notch scrolls up by three: 30 - page becomes 27 - page. Five notches down would
    // be 15 rows and twenty up 60, so both stop at an end of the list.
    EXPECT_EQ(27 - page, f->list->TopIndex());
    wheel(-5);
    EXPECT_EQ(30 - page, f->list->TopIndex());
    wheel(20);
    EXPECT_EQ(0, f->list->TopIndex());
    d.Snapshot("F");
}
