/*
 * Keeps a tree of owned nodes and shows it as a scrolling list of rows. One depth-first walk
 * serves both views of the tree: going through all nodes gives counts and absolute indexes, going
 * only into expanded ones gives the rows that painting, hit testing and the keys work on. The row
 * list is rebuilt for each query, so a row number holds only until nodes are added, expanded or
 * collapsed. Adding, clearing, expanding and collapsing end in NodesChanged, which repaints unless
 * an update is open. The selected and hot nodes are bare pointers into the tree and own nothing.
 */
#include "platform/forms/TreeView.h"

#include <algorithm>

#include "platform/forms/Forms.h"
#include "platform/forms/ImageList.h"
#include "platform/forms/ScrollBar.h"
#include "platform/forms/Theme.h"

// TTreeNode ------------------------------------------------------------------------------------

int TTreeNode::Level() const {
    int level = 0;
    for (const TTreeNode *p = parent_; p; p = p->parent_)
        ++level;
    return level;
}

int TTreeNode::Index() const {
    // A top node has no parent, so its siblings are the top list of the tree's node collection.
    const auto &list = parent_ ? parent_->children_ : tree_->items_.top_;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == this)
            return static_cast<int>(i);
    return -1;
}

int TTreeNode::AbsoluteIndex() const {
    // The walk cannot be stopped, so the count runs on after the match and the number is kept
    // apart. Collapsed nodes count too: with A, its child B and then C, C has index 2 even while A
    // is closed.
    int n = 0, found = -1;
    tree_->items_.Walk(
        [&](TTreeNode *node) {
            if (node == this)
                found = n;
            ++n;
        },
        false);
    return found;
}

void TTreeNode::Expand(bool recurse) {
    // A node without children is not marked as expanded here, but a flag it already carries stays.
    expanded_ = HasChildren() || expanded_;
    if (recurse)
        for (auto &c : children_)
            c->Expand(true);
    tree_->NodesChanged();
}

void TTreeNode::Collapse(bool recurse) {
    expanded_ = false;
    if (recurse)
        for (auto &c : children_)
            c->Collapse(true);
    // A selection inside the collapsed part moves up to this node.
    for (TTreeNode *s = tree_->selected_; s; s = s->parent_)
        if (s->parent_ == this) {
            // SetSelected opens the parents of the node it is given, not the node itself. It also
            // runs OnChange, before the repaint below is asked for.
            tree_->SetSelected(this);
            break;
        }
    tree_->NodesChanged();
}

bool TTreeNode::Selected() const { return tree_->selected_ == this; }

// Looks only at the expanded flags, so a node scrolled out of the view still counts as visible. A
// top node has no parents and gives true.
bool TTreeNode::IsVisible() const {
    for (const TTreeNode *p = parent_; p; p = p->parent_)
        if (!p->expanded_)
            return false;
    return true;
}

// TTreeNodes -----------------------------------------------------------------------------------

template <class F> void TTreeNodes::Walk(F &&visit, bool visibleOnly) const {
    // The function object has a declared type because the lambda calls itself through it. A node
    // is visited before its children, which gives the order from top to bottom. The loops run over
    // the live child lists, so a visitor may change flags but must not add or remove nodes.
    std::function<void(const std::vector<std::unique_ptr<TTreeNode>> &)> each =
        [&](const std::vector<std::unique_ptr<TTreeNode>> &list) {
            for (const auto &node : list) {
                visit(node.get());
                if (!visibleOnly || node->expanded_)
                    each(node->children_);
            }
        };
    each(top_);
}

TTreeNode *TTreeNodes::AddChildObject(TTreeNode *parent, std::string_view text, void *data) {
    auto node = std::make_unique<TTreeNode>();
    node->tree_ = tree_;
    node->parent_ = parent;
    node->Text = text;
    node->Data = data;
    // Taken before the move below empties the owning pointer. The address stays valid when the
    // list grows, since the list then moves its owning pointers and not the nodes.
    TTreeNode *raw = node.get();
    (parent ? parent->children_ : top_).push_back(std::move(node));
    tree_->NodesChanged();
    return raw;
}

TTreeNode *TTreeNodes::AddChild(TTreeNode *parent, std::string_view text) {
    return AddChildObject(parent, text, nullptr);
}

TTreeNode *TTreeNodes::AddObject(TTreeNode *sibling, std::string_view text, void *data) {
    // A top node has a null parent, so a top sibling and a null sibling both lead to a new top
    // node.
    return AddChildObject(sibling ? sibling->parent_ : nullptr, text, data);
}

TTreeNode *TTreeNodes::Add(TTreeNode *sibling, std::string_view text) { return AddObject(sibling, text, nullptr); }

void TTreeNodes::Clear() {
    // The pointers into the tree are dropped before the nodes they point to are destroyed. The
    // field is set directly, so OnChange does not run for the lost selection.
    tree_->selected_ = nullptr;
    tree_->hot_ = nullptr;
    tree_->topRow_ = 0;
    top_.clear();
    tree_->NodesChanged();
}

int TTreeNodes::Count() const {
    int n = 0;
    Walk([&](TTreeNode *) { ++n; }, false);
    return n;
}

TTreeNode *TTreeNodes::Item(int absoluteIndex) const {
    int n = 0;
    TTreeNode *found = nullptr;
    Walk(
        [&](TTreeNode *node) {
            // An index below zero or past the last node matches nothing and leaves null as the
            // result.
            if (n++ == absoluteIndex)
                found = node;
        },
        false);
    return found;
}

void TTreeNodes::EndUpdate() {
    // Updates nest: after two BeginUpdate calls the first EndUpdate takes the counter from 2 to 1,
    // and the second takes it to 0 and repaints. A surplus call finds 0 and does nothing, so the
    // counter cannot go negative.
    if (updating_ > 0 && --updating_ == 0)
        tree_->NodesChanged();
}

// TTreeView ------------------------------------------------------------------------------------

TTreeView::TTreeView(TComponent *owner) : TWinControl(owner) {
    SetBounds(0, 0, 121, 97);
    TabStop = true;
    SetColor(clWindow);
}

TTreeView::~TTreeView() {
    platform::LinkImages(*this, images_, nullptr);
}

void TTreeView::SetImages(TImageList *images) {
    platform::LinkImages(*this, images_, images);
    Invalidate();
}

void TTreeView::Notification(TComponent *component, TOperation operation) {
    TWinControl::Notification(component, operation);
    if (operation == opRemove)
        platform::ForgetImages(images_, component);
}

void TTreeView::NodesChanged() {
    if (items_.updating_ == 0)
        Invalidate();
}

// The place of a node in the result is its row, counted from the start of the tree and not from
// the top of the view. The pointers are borrowed from the tree.
std::vector<TTreeNode *> TTreeView::VisibleNodes() const {
    std::vector<TTreeNode *> out;
    items_.Walk([&](TTreeNode *n) { out.push_back(n); }, true);
    return out;
}

// Gives -1 for null and for a node inside a collapsed parent, as neither is in the row list.
int TTreeView::RowOf(const TTreeNode *node) const {
    auto rows = VisibleNodes();
    auto it = std::find(rows.begin(), rows.end(), node);
    return it == rows.end() ? -1 : static_cast<int>(it - rows.begin());
}

int TTreeView::ItemHeight() const {
    int text = platform::GetFontMetrics(*Font()).height;
    // The taller of text and image decides, plus 2 pixels: text of 13 and images of 16 give rows
    // of 18.
    return std::max(text, images_ ? images_->Height : 0) + 2;
}

// Takes off 2 pixels at the top and bottom and counts whole rows: a client height of 93 with rows
// of 18 gives 89 / 18 = 4. The minimum of one keeps the page keys moving in a very low view.
int TTreeView::VisibleRows() const { return std::max(1, (ClientHeight() - 4) / ItemHeight()); }

void TTreeView::MakeVisible(const TTreeNode *node) {
    int row = RowOf(node);
    if (row < 0)
        return;
    // Scrolls no further than needed. With top row 0 and 4 visible rows, row 6 makes 3 the top
    // row, so rows 3 to 6 show; a row already in view leaves the top row alone.
    if (row < topRow_)
        topRow_ = row;
    else if (row >= topRow_ + VisibleRows())
        topRow_ = row - VisibleRows() + 1;
    Invalidate();
}

void TTreeView::SetSelected(TTreeNode *node) {
    // Keeps OnChange from running when the selected row is clicked again. It also skips the
    // scrolling, so selecting the current node does not bring it back into view.
    if (node == selected_)
        return;
    // Selecting a hidden node opens its parents.
    for (TTreeNode *p = node ? node->parent_ : nullptr; p; p = p->parent_)
        p->expanded_ = true;
    // The parents are open by now, so MakeVisible finds a row for the node. The field is set
    // before OnChange runs, so a handler that asks for the selection gets the new one.
    selected_ = node;
    if (node)
        MakeVisible(node);
    Invalidate();
    if (OnChange)
        OnChange(this, node);
}

void TTreeView::FullExpand() {
    // Sets the flags directly, so the whole tree costs one repaint at the end. Nodes without
    // children get false, unlike in Expand.
    items_.Walk([](TTreeNode *n) { n->expanded_ = n->HasChildren(); }, false);
    NodesChanged();
}

void TTreeView::FullCollapse() {
    items_.Walk([](TTreeNode *n) { n->expanded_ = false; }, false);
    if (selected_) {
        // Just the top nodes have rows now, so the selection climbs to its topmost ancestor: with
        // A over B over C, a selected C becomes A. A has no parents to open, so the tree stays
        // collapsed.
        TTreeNode *top = selected_;
        while (top->parent_)
            top = top->parent_;
        SetSelected(top);
    }
    NodesChanged();
}

int TTreeView::TextLeft(const TTreeNode *node) const {
    // With ShowRoot, an Indent of 19 and images 16 wide, a node of level 1 gets 2 + 2 * 19 + 16 +
    // 3 = 59.
    int x = 2 + (node->Level() + (ShowRoot ? 1 : 0)) * Indent;
    if (images_)
        x += images_->Width + 3;
    return x;
}

TRect TTreeView::NodeRect(const TTreeNode *node) const {
    int row = RowOf(node) - topRow_;
    // A node without a row comes in as -1, stays negative after topRow_ is taken off and gives the
    // empty rectangle. The one extra row lets in a row cut off by the lower edge.
    if (row < 0 || row >= VisibleRows() + 1)
        return {};
    return Bounds(2, 2 + row * ItemHeight(), ClientWidth() - 4, ItemHeight());
}

TRect TTreeView::ScrollBarRect() const {
    using platform::RowScrollBar;
    if (!RowScrollBar::Needed(static_cast<int>(VisibleNodes().size()), VisibleRows()))
        return {};
    return {ClientWidth() - 2 - RowScrollBar::kWidth, 2, ClientWidth() - 2, ClientHeight() - 2};
}

TTreeNode *TTreeView::GetNodeAt(int x, int y) const {
    // A y less than 2 is refused before the division below, which would round a small negative
    // value to 0 and hit the top row. The scroll bar lies over the row ends, so points on it
    // belong to no node.
    if (x < 0 || x >= ClientWidth() || y < 2 || ScrollBarRect().Contains({x, y}))
        return nullptr;
    auto rows = VisibleNodes();
    int row = topRow_ + (y - 2) / ItemHeight();
    return row >= 0 && row < static_cast<int>(rows.size()) ? rows[row] : nullptr;
}

bool TTreeView::WantsKey(uint16_t key) const {
    // These are the keys the switch in KeyDown handles; keep the two lists in step.
    return key == VK_UP || key == VK_DOWN || key == VK_LEFT || key == VK_RIGHT || key == VK_HOME ||
           key == VK_END || key == VK_PRIOR || key == VK_NEXT || key == VK_RETURN;
}

void TTreeView::KeyDown(uint16_t &key, TShiftState shift) {
    TWinControl::KeyDown(key, shift);
    auto rows = VisibleNodes();
    if (rows.empty())
        return;
    // Without a selection the row is -1, so Down goes to row 0 by plain addition, while Up and
    // Page Down need their own start.
    int row = selected_ ? RowOf(selected_) : -1;
    int last = static_cast<int>(rows.size()) - 1;
    // Clamping stops a move at either end: with 10 rows, 4 of them visible, Page Down from row 8
    // asks for 12 and lands on 9.
    auto go = [&](int r) { SetSelected(rows[std::clamp(r, 0, last)]); };
    switch (key) {
    case VK_UP:
        go(row < 0 ? 0 : row - 1);
        break;
    case VK_DOWN:
        go(row + 1);
        break;
    case VK_PRIOR:
        go(row - VisibleRows());
        break;
    case VK_NEXT:
        go(row < 0 ? VisibleRows() : row + VisibleRows());
        break;
    case VK_HOME:
        go(0);
        break;
    case VK_END:
        go(last);
        break;
    case VK_LEFT:
        if (!selected_)
            go(0);
        else if (selected_->expanded_)
            selected_->Collapse(false);
        else if (selected_->parent_)
            SetSelected(selected_->parent_);
        break;
    case VK_RIGHT:
        if (!selected_)
            go(0);
        else if (selected_->HasChildren() && !selected_->expanded_)
            selected_->Expand(false);
        else if (selected_->HasChildren())
            SetSelected(selected_->Item(0));
        break;
    case VK_RETURN:
        // Enter calls Click directly, and a flag left by an earlier press on the scroll bar would
        // swallow it.
        barPressed_ = false;
        Click();
        break;
    default:
        break;
    }
}

void TTreeView::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    TWinControl::MouseDown(button, shift, x, y);
    barPressed_ = false;
    if (TRect bar = ScrollBarRect(); bar.Contains({x, y})) {
        // Set for each mouse button, so the click that belongs to this press is dropped, though
        // only the left one scrolls.
        barPressed_ = true;
        if (button == mbLeft)
            topRow_ = platform::RowScrollBar::Press(bar, y, static_cast<int>(VisibleNodes().size()), VisibleRows(), topRow_);
        Invalidate();
        return;
    }
    if (button != mbLeft)
        return;
    TTreeNode *node = GetNodeAt(x, y);
    if (!node)
        return;
    // The expand button lies in the indent before the node's image.
    int buttonRight = 2 + (node->Level() + (ShowRoot ? 1 : 0)) * Indent;
    // The whole indent column takes the press, not just the drawn box. With ShowRoot and an Indent
    // of 19, a top node's column covers x from 2 to 20, and a child's from 21 to 39.
    if (ShowButtons && node->HasChildren() && x < buttonRight && x >= buttonRight - Indent) {
        node->expanded_ ? node->Collapse(false) : node->Expand(false);
        return;
    }
    // Without RowSelect the indent is dead space, while a press to the right of the text still
    // selects.
    if (!RowSelect && x < buttonRight)
        return;
    SetSelected(node);
}

void TTreeView::Click() {
    if (barPressed_) {
        barPressed_ = false;
        return;
    }
    TWinControl::Click();
}

void TTreeView::DblClick() {
    TWinControl::DblClick();
    if (selected_ && selected_->HasChildren())
        selected_->expanded_ ? selected_->Collapse(false) : selected_->Expand(false);
}

void TTreeView::MouseMove(TShiftState shift, int x, int y) {
    TWinControl::MouseMove(shift, x, y);
    if (!HotTrack)
        return;
    TTreeNode *node = GetNodeAt(x, y);
    // GetNodeAt gives null outside the rows, which also ends the highlight. Moves within one row
    // cause no repaint.
    if (node != hot_) {
        hot_ = node;
        Invalidate();
    }
}

void TTreeView::MouseLeave() {
    if (hot_) {
        hot_ = nullptr;
        Invalidate();
    }
}

void TTreeView::Paint(TCanvas &canvas) {
    TRect all = ClientRect();
    platform::theme::SunkenEdge(canvas, all);
    canvas.Brush = TBrush{Color(), bsSolid};
    canvas.FillRect(all);
    canvas.Font.Assign(*Font());
    auto rows = VisibleNodes();
    const int h = ItemHeight();
    bool focused = Focused() && ParentForm() && ParentForm()->Active();
    // Draws a level or upright line with both end points included. Testing x + y for evenness ties
    // the dots to the control's pixels, so lines that meet or run on into the next row keep one
    // pattern.
    auto dotted = [&](int x0, int y0, int x1, int y1) {
        for (int x = x0, y = y0;; x += x1 > x0 ? 1 : 0, y += y1 > y0 ? 1 : 0) {
            if (((x + y) & 1) == 0 && all.Contains({x, y}))
                canvas.SetPixel(x, y, clGray);
            if ((x >= x1 && y >= y1))
                break;
        }
    };
    for (int row = topRow_; row < static_cast<int>(rows.size()); ++row) {
        int top = all.Top + (row - topRow_) * h;
        if (top >= all.Bottom)
            break;
        TTreeNode *node = rows[row];
        int indentX = all.Left + (node->Level() + (ShowRoot ? 1 : 0)) * Indent;
        int midY = top + h / 2;
        // Without ShowRoot the top nodes have no indent column, so they get neither lines nor a
        // button.
        if (ShowLines && (ShowRoot || node->parent_)) {
            int lineX = indentX - Indent / 2;
            dotted(lineX, midY, indentX - 1, midY);
            const auto &siblings = node->parent_ ? node->parent_->children_ : items_.top_;
            bool lastSibling = siblings.back().get() == node;
            // The last sibling's line ends at mid-row and forms a corner; the others run the full
            // height to join the row below.
            dotted(lineX, top, lineX, lastSibling ? midY : top + h - 1);
            // The lines of the parents that have siblings below.
            int px = lineX - Indent;
            // Each step up moves px one Indent left, into the line column of that parent. A parent
            // that is the last of its siblings leaves its column blank.
            for (TTreeNode *p = node->parent_; p && px >= all.Left; p = p->parent_, px -= Indent) {
                const auto &ps = p->parent_ ? p->parent_->children_ : items_.top_;
                if (ps.back().get() != p && (ShowRoot || p->parent_))
                    dotted(px, top, px, top + h - 1);
            }
        }
        if (ShowButtons && node->HasChildren() && (ShowRoot || node->parent_)) {
            // Centres the box of 9 pixels on the line column: with an Indent of 19 it starts at
            // indentX - 13, and its middle is indentX - 9, the same as lineX.
            int bx = indentX - Indent / 2 - 4, by = midY - 4;
            canvas.Brush = TBrush{clWindow, bsSolid};
            canvas.FillRect(Bounds(bx, by, 9, 9));
            canvas.Brush = TBrush{clGray, bsSolid};
            canvas.FrameRect(Bounds(bx, by, 9, 9));
            canvas.Pen.Color = clBlack;
            canvas.MoveTo(bx + 2, midY);
            canvas.LineTo(bx + 7, midY);
            // The upright stroke turns the minus into a plus while the node is closed.
            if (!node->expanded_) {
                canvas.MoveTo(bx + 4, by + 2);
                canvas.LineTo(bx + 4, by + 7);
            }
        }
        int x = indentX;
        if (images_) {
            // A negative SelectedIndex means no image of its own for the selected state, so the
            // ordinary one is used.
            int index = node == selected_ && node->SelectedIndex >= 0 ? node->SelectedIndex : node->ImageIndex;
            images_->Draw(canvas, x, top + (h - images_->Height) / 2, index);
            x += images_->Width + 3;
        }
        int textW = canvas.TextWidth(node->Text) + 4;
        TRect textRect = RowSelect ? TRect{x, top, all.Right, top + h} : Bounds(x, top, textW, h);
        bool sel = node == selected_;
        // The row before may have left the highlight or hot colour in the canvas font.
        canvas.Font.SetColor(Font()->Color());
        if (sel) {
            canvas.Brush = TBrush{focused ? clHighlight : clBtnFace, bsSolid};
            canvas.FillRect(textRect);
            canvas.Font.SetColor(focused ? clHighlightText : Font()->Color());
        } else if (node == hot_) {
            canvas.Font.SetColor(clBlue);
            canvas.Font.SetStyle(Font()->Style() | fsUnderline);
        }
        canvas.Brush.Style = bsClear;
        // One sample text is measured for each row, so a row's letters do not shift its text up or
        // down.
        canvas.TextRect(textRect, x + 2, top + (h - canvas.TextHeight("Ag")) / 2, node->Text);
        canvas.Font.SetStyle(Font()->Style());
        if (sel && focused)
            platform::theme::FocusRect(canvas, textRect);
    }
    // Drawn last because the rows run underneath it.
    if (TRect bar = ScrollBarRect(); !bar.IsEmpty())
        platform::RowScrollBar::Paint(canvas, bar, static_cast<int>(rows.size()), VisibleRows(), topRow_);
}

void TTreeView::Describe(TControlDescription &out) const {
    TWinControl::Describe(out);
    items_.Walk(
        [&](TTreeNode *n) {
            std::string line(static_cast<size_t>(n->Level()) * 2, ' ');
            line += n->Text;
            out.items.push_back(line);
        },
        false);
    std::string images;
    items_.Walk(
        [&](TTreeNode *n) {
            // Each node adds its pair, so one with 0 and 1 followed by one with the defaults gives
            // "0/1,-1/-1".
            images += (images.empty() ? "" : ",") + std::to_string(n->ImageIndex) + "/" + std::to_string(n->SelectedIndex);
        },
        false);
    out.Add("images", images);
    if (selected_) {
        out.Add("selected", selected_->Text);
        out.Add("selectedindex", std::to_string(selected_->AbsoluteIndex()));
    }
    if (Focused())
        out.Add("focused", "1");
}


// A positive notch goes towards the first row: from top row 10 one notch gives 7, and from 2 it
// stops at 0. The selection does not move.
bool TTreeView::MouseWheel(int notches, TShiftState) {
    // Three rows a notch, as the desktop scrolls lists.
    topRow_ = std::clamp(topRow_ - 3 * notches, 0, platform::RowScrollBar::LastTop(static_cast<int>(VisibleNodes().size()), VisibleRows()));
    Invalidate();
    return true;
}
