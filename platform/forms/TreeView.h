#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/forms/Controls.h"

class TImageList;
class TTreeView;

// One node of a tree view: a text, a pointer-sized datum, its images and its children.
class TTreeNode {
public:
    std::string Text;
    void *Data = nullptr;
    int ImageIndex = -1, SelectedIndex = -1, StateIndex = -1;

    TTreeView *TreeView() const { return tree_; }
    TTreeNode *Parent() const { return parent_; }
    int Count() const { return static_cast<int>(children_.size()); }
    TTreeNode *Item(int index) const { return children_.at(index).get(); }
    bool HasChildren() const { return !children_.empty(); }
    // 0 for a top node, 1 for its children ...
    int Level() const;
    // The place among its siblings, and in the whole tree (all nodes, top to bottom).
    int Index() const;
    int AbsoluteIndex() const;
    bool Expanded() const { return expanded_; }
    void Expand(bool recurse);
    void Collapse(bool recurse);
    bool Selected() const;
    // Whether all its parents are expanded.
    bool IsVisible() const;

private:
    friend class TTreeNodes;
    friend class TTreeView;
    TTreeView *tree_ = nullptr;
    TTreeNode *parent_ = nullptr;
    std::vector<std::unique_ptr<TTreeNode>> children_;
    bool expanded_ = false;
};

// The nodes of a tree view.
class TTreeNodes {
public:
    explicit TTreeNodes(TTreeView *tree) : tree_(tree) {}
    // A new last node beside the sibling (a top node when the sibling is null or a top node).
    TTreeNode *Add(TTreeNode *sibling, std::string_view text);
    TTreeNode *AddObject(TTreeNode *sibling, std::string_view text, void *data);
    // A new last child of the parent (a top node for null).
    TTreeNode *AddChild(TTreeNode *parent, std::string_view text);
    TTreeNode *AddChildObject(TTreeNode *parent, std::string_view text, void *data);
    void Clear();
    // Every node, top to bottom.
    int Count() const;
    TTreeNode *Item(int absoluteIndex) const;
    TTreeNode *GetFirstNode() const { return top_.empty() ? nullptr : top_.front().get(); }
    void BeginUpdate() { ++updating_; }
    void EndUpdate();

private:
    friend class TTreeNode;
    friend class TTreeView;
    template <class F> void Walk(F &&visit, bool visibleOnly) const;
    TTreeView *tree_;
    std::vector<std::unique_ptr<TTreeNode>> top_;
    int updating_ = 0;
};

using TTVChangedEvent = std::function<void(TObject *Sender, TTreeNode *Node)>;

// A tree of nodes with images, expand buttons and lines. Up and Down move the selection, Left
// and Right collapse and expand (or move to the parent and the first child), Home and End go to
// the first and last row, Enter clicks; a click selects a row, one on a node's button or a
// double click expands or collapses it.
class TTreeView : public TWinControl {
public:
    explicit TTreeView(TComponent *owner);
    ~TTreeView() override;
    const char *ClassName() const override { return "TTreeView"; }

    TTreeNodes *Items() { return &items_; }
    const TTreeNodes *Items() const { return &items_; }
    TImageList *Images() const { return images_; }
    void SetImages(TImageList *images);
    bool ReadOnly = false, RowSelect = false, HotTrack = false;
    bool ShowButtons = true, ShowLines = true, ShowRoot = true;
    int Indent = 19;

    TTreeNode *Selected() const { return selected_; }
    // Selects the node (null: none) and runs OnChange when the selection changed.
    void SetSelected(TTreeNode *node);
    void FullExpand();
    void FullCollapse();
    TTVChangedEvent OnChange;

    // Rows: the height of one, the node shown at a point (null when none), a node's row.
    int ItemHeight() const;
    TTreeNode *GetNodeAt(int x, int y) const;
    TRect NodeRect(const TTreeNode *node) const;
    // The node shown at the top and the rows that fit.
    int TopRow() const { return topRow_; }
    int VisibleRows() const;
    // The scroll bar beside the rows (empty while they all fit).
    TRect ScrollBarRect() const;

    bool WantsKey(uint16_t key) const override;
    void KeyDown(uint16_t &key, TShiftState shift) override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseLeave() override;
    bool MouseWheel(int notches, TShiftState shift) override;
    void DblClick() override;
    void Click() override;
    void Paint(TCanvas &canvas) override;
    void Describe(TControlDescription &out) const override;

protected:
    void Notification(TComponent *component, TOperation operation) override;

private:
    friend class TTreeNodes;
    friend class TTreeNode;
    void NodesChanged();
    std::vector<TTreeNode *> VisibleNodes() const;
    int RowOf(const TTreeNode *node) const;
    void MakeVisible(const TTreeNode *node);
    int TextLeft(const TTreeNode *node) const;

    TTreeNodes items_{this};
    TImageList *images_ = nullptr;
    TTreeNode *selected_ = nullptr, *hot_ = nullptr;
    int topRow_ = 0;
    bool barPressed_ = false; // the press was on the scroll bar: no click follows
};
