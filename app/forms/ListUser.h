#pragma once
#include <cstdint>
#include <string>

#include "platform/forms/ComCtrls.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/forms/Forms.h"
#include "platform/forms/ImageList.h"
#include "platform/forms/ListView.h"
#include "platform/forms/Outbar.h"
#include "platform/forms/StdCtrls.h"
#include "platform/forms/TreeView.h"

struct UserRecord;
class isamCall;

// The user list: the groups of the GROUP table in a tree, the trainees of the chosen group with
// their progress, and the admission that ends with WM_START_TRAINING to NotifyWindow.
// Tag: -1 while no trainee is chosen, group * 256 + user once one is admitted.
class TUsrList : public TForm {
public:
    explicit TUsrList(TComponent *owner);
    const char *ClassName() const override { return "TUsrList"; }

    TDCOutHeader *DCOutHeader;
    TDCSplitterPanel *DCSplitterPanel1, *TreeListPanel, *FolderListPanel, *DCSplitterPanel2, *PreviewPanePanel;
    TDCHeaderPanel *hpFolderList;
    TTreeView *TreeView;
    TPanel *Panel;
    TLabel *Label1, *Label2, *lblGroup, *lblUsers;
    TListView *ListView;
    TStatusBar *StatusBar;
    TImageList *ImageList;

    // The window that receives WM_START_TRAINING; the main window sets it before each showing.
    HWND NotifyWindow = nullptr;

    void FormCreate(TObject *Sender);
    void FormShow(TObject *Sender);
    void ShowHeader();
    void FillGroups();
    void FillUsers(TTreeNode *node);
    void TreeViewClick(TObject *Sender);
    void TreeViewChange(TObject *Sender, TTreeNode *Node);
    void ListViewColumnClick(TObject *Sender, TListColumn *Column);
    void ListViewCompare(TObject *Sender, TListItem *Item1, TListItem *Item2, int Data, int &Compare);
    void ListViewClick(TObject *Sender);
    void FormCloseQuery(TObject *Sender, bool &CanClose);

private:
    // The status text of a trainee (message 43, the level of message 44, or empty).
    std::string StatusText(const UserRecord &user) const;
    // Reads an overlay file into gConfig; false when it does not open.
    static bool ReadOverlay(const std::string &path);
    // The box for a table that does not open or cannot be read, once until it works again.
    void ReportTable(isamCall &table, const char *path, bool &reported);
    bool groupReported_ = false, userReported_ = false;
};

extern TUsrList *UsrList;
