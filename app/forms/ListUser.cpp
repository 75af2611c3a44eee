/*
 * Lets a trainee pick a name and starts the training. ShowHeader, run at each showing, fills the
 * tree with groups; choosing a group fills the list with its users, each row keeping the user's
 * number in Data and lblGroup's Tag keeping the group's. A click on a row reads that record
 * afresh, overlays the settings, asks for confirmation and, if one is set, the password. The
 * choice is then packed into the form's Tag before the window closes and NotifyWindow is told. The
 * list's own Tag holds the sorting order, which later fillings use again.
 */
#include "app/forms/ListUser.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "app/Records.h"
#include "app/forms/Components.h"
#include "app/forms/confirm.h"
#include "app/forms/pass.h"
#include "app/sorbane.h"
#include "foundation/CommonCatalogue.h"
#include "foundation/Config.h"
#include "foundation/Logerr.h"
#include "foundation/Messages.h"
#include "foundation/MsgBox.h"
#include "foundation/Product.h"
#include "foundation/ProgramFlags.h"
#include "platform/forms/Theme.h"
#include "platform/graphics/Cp1252.h"
#include "store/Table.h"

TUsrList *UsrList = nullptr;

namespace {

constexpr int kHeaderImage = 2, kGroupImage = 24, kUserImage = 25, kFinishedImage = 26, kPasswordImage = 27,
              kMarkImage = 28;

// Text of a common message, or an empty string when there is no catalogue or no text, so callers
// need no check for null.
std::string Common(uint32_t n) {
    const char *text = gMessages ? gMessages->GetText(n) : nullptr;
    return text ? text : "";
}

template <class... A> std::string Common(uint32_t n, const A &...args) {
    const char *text = gMessages ? gMessages->GetText(n, args...) : nullptr;
    return text ? text : "";
}

const char *ProductTitle() {
    const char *t = gProduct && gProduct->title.Count() ? gProduct->title.At(0) : nullptr;
    return t ? t : "";
}

// The product file name up to its first or last '.'; empty without one.
std::string ProductName(bool last) {
    const char *name = gProduct && gProduct->fileName.Count() ? gProduct->fileName.At(0) : nullptr;
    std::string s = name ? name : "";
    // For "app.v2.exe" the first dot gives "app" and the last gives "app.v2".
    size_t dot = last ? s.rfind('.') : s.find('.');
    return dot == std::string::npos ? std::string() : s.substr(0, dot);
}

// Joins root, product, language and table into one path, such as ROOT\app\ENG\GROUP. FillGroups
// asks for the last dot and FillUsers for the first; with a single dot in the file name both come
// to the same folder.
std::string TablePath(bool lastDot, const char *table) {
    const char *root = gProduct ? gProduct->DataRoot() : "";
    return std::string(root) + "\\" + ProductName(lastDot) + "\\" + gConfig[CFG_LANGUAGE] + "\\" + table;
}

// Without WinBox nothing is shown and the answer is mrNone, which ListViewClick treats as a
// refusal, as it goes on only with mrYes.
int Box(const std::string &text, const std::string &caption, int buttons, int icon) {
    return WinBox ? WinBox->Execute(text.c_str(), caption.c_str(), buttons, icon, 0, nullptr) : mrNone;
}

template <class... A> std::string Format(const char *format, A... args) {
    char text[512];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

// The pictures of the image list, our own 16 by 16 drawings.
const char *const kBook[16] = {
    "................", "..kkkkkkkkkkk...", ".kbbbbbbbbbbbk..", ".kbwwwwwwwwwbk..", ".kbwbbbbbbbwbk..",
    ".kbwwwwwwwwwbk..", ".kbwbbbbbbwwbk..", ".kbwwwwwwwwwbk..", ".kbwbbbbbbbwbk..", ".kbwwwwwwwwwbk..",
    ".kbbbbbbbbbbbk..", ".kbyyyyyyyyyyk..", ".kbbbbbbbbbbbk..", "..kkkkkkkkkkk...", "................",
    "................"};
const char *const kGroup[16] = {
    "................", "................", "...kkk....kkk...", "..kyyyk..kyyyk..", "..kyyyk..kyyyk..",
    "...kkk....kkk...", "..kbbbk..kgggk..", ".kbbbbbkkgggggk.", ".kbbbbbkkgggggk.", ".kbbbbbkkgggggk.",
    ".kkkkkkkkkkkkkk.", "................", "................", "................", "................",
    "................"};
const char *const kPerson[16] = {
    "................", "......kkkk......", ".....kyyyyk.....", ".....kyyyyk.....", ".....kyyyyk.....",
    "......kkkk......", "....kkbbbbkk....", "...kbbbbbbbbk...", "...kbbbbbbbbk...", "...kbbbbbbbbk...",
    "...kbbbbbbbbk...", "....kbbkkbbk....", "....kbbk.kbbk...", "....kkk..kkk....", "................",
    "................"};
const char *const kFinished[16] = {
    "................", "......kkkk......", ".....kyyyyk.....", ".....kyyyyk.....", ".....kyyyyk.....",
    "......kkkk...g..", "....kkbbbbkkgg..", "...kbbbbbbbggk..", "...kbbgbbbggbk..", "...kbbggbggbbk..",
    "...kbbbgggbbbk..", "....kbbkgkbbk...", "....kbbk.kbbk...", "....kkk..kkk....", "................",
    "................"};
const char *const kKey[16] = {
    "................", "................", "................", "..kkkk..........", ".kyyyyk.........",
    "kyy..yyk........", "kyy..yykkkkkkkk.", "kyy..yyyyyyyyyyk", "kyy..yykkkyykyk.", ".kyyyyk...kk.k..",
    "..kkkk..........", "................", "................", "................", "................",
    "................"};
const char *const kFlag[16] = {
    "................", "...k............", "...krrrrr.......", "...krrrrrrrrr...", "...krrrrrrrrr...",
    "...krrrrrrrrr...", "...krrrrrrrrr...", "...k....rrrrr...", "...k............", "...k............",
    "...k............", "...k............", "...k............", "..kkk...........", "................",
    "................"};
// Each letter of the drawings above is followed by its colour in hexadecimal; a new letter in a
// drawing needs an entry here.
const char kPalette[] = "k 000000 b 2050C0 w FFFFFF y F0C040 g 20A040 r D02020";

void FillImages(TImageList &list) {
    struct {
        int index;
        const char *const *art;
    } pictures[] = {{kHeaderImage, kBook},     {kGroupImage, kGroup},       {kUserImage, kPerson},
                    {kFinishedImage, kFinished}, {kPasswordImage, kKey},     {kMarkImage, kFlag}};
    for (const auto &p : pictures) {
        TBitmap b;
        platform::theme::PictureFromArt(b, p.art, 16, kPalette);
        list.Put(p.index, b);
    }
}

// Data holds the group number itself, not an address, so it must never be followed or freed.
int GroupOf(const TTreeNode *node) { return static_cast<int>(reinterpret_cast<intptr_t>(node->Data)); }

} // namespace

TUsrList::TUsrList(TComponent *owner) : TForm(owner) {
    Name = "UsrList";
    // Any value but 0 lets FormCloseQuery close the window, so it can be closed before a trainee
    // is chosen.
    Tag = -1;
    FormStyle = fsStayOnTop;
    Position = poMainFormCenter;
    BorderIcons = 0;
    Constraints = {500, 300, 600, 400};
    SetBounds(0, 0, 560, 380);

    ImageList = new TImageList(this);
    ImageList->Name = "ImageList";
    FillImages(*ImageList);

    DCOutHeader = MakeControl<TDCOutHeader>(this, this, "DCOutHeader");
    DCOutHeader->SetHeight(25);
    DCOutHeader->SetAlign(alTop);
    DCOutHeader->SetImages(ImageList);

    StatusBar = MakeControl<TStatusBar>(this, this, "StatusBar");
    StatusBar->SetSimplePanel(true);

    DCSplitterPanel1 = MakeControl<TDCSplitterPanel>(this, this, "DCSplitterPanel1");
    DCSplitterPanel1->SetAlign(alClient);
    TreeListPanel = MakeControl<TDCSplitterPanel>(this, DCSplitterPanel1, "TreeListPanel");
    TreeListPanel->SetWidth(131);
    TreeListPanel->SetAlign(alLeft);
    hpFolderList = MakeControl<TDCHeaderPanel>(this, TreeListPanel, "hpFolderList");
    hpFolderList->SetAlign(alClient);
    TreeView = MakeControl<TTreeView>(this, hpFolderList, "TreeView");
    TreeView->SetAlign(alClient);
    TreeView->ReadOnly = true;
    TreeView->RowSelect = true;
    TreeView->HotTrack = true;
    TreeView->SetImages(ImageList);
    TreeView->OnClick = Method(this, &TUsrList::TreeViewClick);
    TreeView->OnChange = Method(this, &TUsrList::TreeViewChange);

    FolderListPanel = MakeControl<TDCSplitterPanel>(this, DCSplitterPanel1, "FolderListPanel");
    FolderListPanel->SetAlign(alClient);
    DCSplitterPanel2 = MakeControl<TDCSplitterPanel>(this, FolderListPanel, "DCSplitterPanel2");
    DCSplitterPanel2->SetAlign(alClient);
    PreviewPanePanel = MakeControl<TDCSplitterPanel>(this, DCSplitterPanel2, "PreviewPanePanel");
    PreviewPanePanel->SetAlign(alClient);

    Panel = MakeControl<TPanel>(this, PreviewPanePanel, "Panel");
    Panel->SetHeight(33);
    Panel->SetAlign(alTop);
    Panel->SetBevelOuter(bvNone);
    auto label = [this](const char *name, int left, int top, bool bold) {
        TLabel *l = MakeControl<TLabel>(this, Panel, name);
        l->SetLeft(left);
        l->SetTop(top);
        l->SetShowAccelChar(false);
        if (bold)
            l->Font()->SetStyle(fsBold);
        return l;
    };
    Label1 = label("Label1", 6, 2, true);
    Label2 = label("Label2", 6, 17, true);
    lblGroup = label("lblGroup", 110, 2, false);
    lblUsers = label("lblUsers", 110, 17, false);

    ListView = MakeControl<TListView>(this, PreviewPanePanel, "ListView");
    ListView->SetAlign(alClient);
    ListView->ViewStyle = vsReport;
    ListView->RowSelect = true;
    ListView->HotTrack = true;
    ListView->ReadOnly = true;
    ListView->SetShowHint(true);
    ListView->SetSmallImages(ImageList);
    // Three narrow columns hold just pictures: the item's own, the mark and the password key.
    // Equal minimum and maximum widths keep them from being resized.
    for (int i = 0; i < 3; ++i) {
        TListColumn *c = ListView->AddColumn("", 20);
        c->MinWidth = c->MaxWidth = 20;
    }
    ListView->AddColumn("", 220)->MinWidth = 200;
    ListView->AddColumn("", 110)->MinWidth = 100;
    ListView->OnColumnClick = Method(this, &TUsrList::ListViewColumnClick);
    ListView->OnCompare = Method(this, &TUsrList::ListViewCompare);
    ListView->OnClick = Method(this, &TUsrList::ListViewClick);

    OnCreate = Method(this, &TUsrList::FormCreate);
    OnShow = Method(this, &TUsrList::FormShow);
    OnCloseQuery = Method(this, &TUsrList::FormCloseQuery);
}

void TUsrList::FormCreate(TObject *) {}

void TUsrList::FormShow(TObject *) {
    SetCaption(Common(13));
    hpFolderList->SetCaption(Common(38));
    Label1->SetCaption(Common(16) + " :");
    Label2->SetCaption(Common(40) + " :");
    // The values stand after the longer of the two captions.
    int valueLeft = std::max(Label1->Left() + Label1->Width(), Label2->Left() + Label2->Width()) + 6;
    lblGroup->SetLeft(valueLeft);
    lblUsers->SetLeft(valueLeft);
    ListView->Column(3)->Caption = Common(40);
    ListView->Column(4)->Caption = Common(42);
    ListView->Invalidate();
    StatusBar->SetSimpleText(Common(14));
    ShowHeader();
}

void TUsrList::ShowHeader() {
    std::string first = Common(9);
    first = first.substr(0, first.find('\n'));
    DCOutHeader->SetCaption(first + " - " + ProductTitle());
    DCOutHeader->SetImageIndex(kHeaderImage);
    DCOutHeader->SetGradient(static_cast<TColor>(0xFF0000), DCOutHeader->GradientEnd());
    FillGroups();
}

// Shows a table's error once and stays silent until a later successful reading clears the flag.
// Without this, every click on a group would bring the same box again. Groups and users have a
// flag each, so one failure does not hide the other.
void TUsrList::ReportTable(isamCall &table, const char *path, bool &reported) {
    if (reported)
        return;
    reported = true;
    Box(table.ErrorMessage("%s", path), Common(13), 3, 16);
}

// Rebuilds the tree under a root with the product's title. With no table, or one that will not
// open, only the root is left; otherwise the first group found has its users listed at once.
void TUsrList::FillGroups() {
    TreeView->Items()->Clear();
    TTreeNode *root = TreeView->Items()->Add(nullptr, ProductTitle());
    root->ImageIndex = root->SelectedIndex = kHeaderImage;
    root->StateIndex = -1;
    std::string path = TablePath(true, "GROUP");
    int added = 0;
    if (!gGroupTable) {
        TreeView->FullExpand();
        return;
    }
    gGroupTable->Key().Preset(kGroupKeyPreset);
    if (gGroupTable->Open(path.c_str(), 2) < 0) {
        ReportTable(*gGroupTable, path.c_str(), groupReported_);
    } else {
        GroupRecord group = GroupRecord::Blank();
        gGroupTable->Start(0, group.Data(), 7);
        // The first Read uses the same mode as Start and later ones use mode 2; the loop ends at
        // the first failure, whose cause iserrno then holds.
        for (int mode = 7; gGroupTable->Read(group.Data(), mode) == 0; mode = 2) {
            char name[GroupRecord::kGroupNameWidth + 1];
            group.GroupName(name, sizeof name);
            TTreeNode *node = TreeView->Items()->AddChildObject(
                root, name, reinterpret_cast<void *>(static_cast<intptr_t>(group.GroupNo())));
            node->ImageIndex = node->SelectedIndex = kGroupImage;
            node->StateIndex = -1;
            ++added;
        }
        // The end of the table ends the list; anything else is a damaged table.
        if (iserrno != EENDFILE && iserrno != ENOREC)
            ReportTable(*gGroupTable, path.c_str(), groupReported_);
        else
            groupReported_ = false;
    }
    TreeView->FullExpand();
    // Item 0 is the root, so item 1 is the first group; without a group there is no such item.
    if (added > 0)
        FillUsers(TreeView->Items()->Item(1));
}

// Lists the users of one group by starting at a record holding just the group number and reading
// on until the number changes. This counts on the table's key order keeping a group's records
// together.
void TUsrList::FillUsers(TTreeNode *node) {
    if (!node)
        return;
    const int group = GroupOf(node);
    ListView->Items()->Clear();
    std::string caption = node->Text;
    if (gProgramFlags & FLAG_DEBUG)
        caption += " (ID: " + std::to_string(group) + ")";
    lblGroup->SetCaption(caption);
    // ListViewClick takes the group from this Tag, since a row carries just the user number.
    lblGroup->Tag = group;

    std::string path = TablePath(false, "USERS");
    if (!gUserTable)
        return;
    gUserTable->Key().Preset(kUserKeyPreset);
    if (gUserTable->Open(path.c_str(), 2) < 0) {
        ReportTable(*gUserTable, path.c_str(), userReported_);
        return;
    }
    UserRecord user = UserRecord::Blank();
    user.SetGroupNo(group);
    gUserTable->Start(0, user.Data(), 7);
    if (gUserTable->Read(user.Data(), 7) < 0) {
        if (iserrno != EENDFILE && iserrno != ENOREC)
            ReportTable(*gUserTable, path.c_str(), userReported_);
        return;
    }
    ListView->Items()->BeginUpdate();
    int rows = 0;
    bool more = true;
    while (more && user.GroupNo() == group) {
        char name[UserRecord::kUserNameWidth + 1];
        user.UserName(name, sizeof name);
        std::string text = name;
        if (gProgramFlags & FLAG_DEBUG)
            text = Format("%s (grp:%d - id:%d)", name, user.GroupNo(), user.UserNo());
        std::string status = StatusText(user);
        TListItem *item = ListView->Items()->Add();
        // The two empty texts are for the mark and key columns, and keep the name at index 2 and
        // the status at 3 for ListViewCompare.
        item->AddSubItem("");
        item->AddSubItem("");
        item->AddSubItem(text);
        item->AddSubItem(status);
        item->Data = reinterpret_cast<void *>(static_cast<intptr_t>(user.UserNo()));
        item->ImageIndex = status == Common(43) ? kFinishedImage : kUserImage;
        item->SetSubItemImage(0, user.ListMark() != 0 ? kMarkImage : -1);
        item->SetSubItemImage(1, user.HasPassword() ? kPasswordImage : -1);
        ++rows;
        more = gUserTable->Read(user.Data(), 2) == 0;
    }
    // When the loop stopped on another group's record, more is still true and iserrno is not
    // consulted; only a failed Read is examined.
    if (!more && iserrno != EENDFILE && iserrno != ENOREC)
        ReportTable(*gUserTable, path.c_str(), userReported_);
    else
        userReported_ = false;
    // A sorting order picked earlier is applied to the new rows; with Tag 0 they stay in the
    // table's order.
    if (ListView->Tag != 0)
        ListView->AlphaSort();
    ListView->Items()->EndUpdate();
    lblUsers->SetCaption(std::to_string(rows));
}

// Gives a fixed text for state -1, nothing for 0, and otherwise a level worked out from the score
// file, which for user 5 of group 3 is SCO005.003. A step count outside 1 to 1023 or an unreadable
// file gives an empty status.
std::string TUsrList::StatusText(const UserRecord &user) const {
    if (user.TrainingState() == -1)
        return Common(43);
    if (user.TrainingState() == 0)
        return "";
    const int32_t steps = user.TotalSteps();
    if (steps < 1 || steps > 1023)
        return "";
    std::string path = Format("%s\\SCO%03d.%03d", TableFolder(gUserTable).c_str(), user.UserNo(), user.GroupNo());
    UserLog log;
    if (!log.ReadScore(path.c_str(), steps))
        return "";
    // Level 1 or 2 counts as finished once the step number reaches that level's steps: with 10
    // steps in level 1, step 10 shows level 2 and step 9 still level 1. Other levels stay as
    // stored.
    int32_t level = user.LevelNo();
    if ((level == 1 || level == 2) && user.StepNo() >= log.StepsPerLevel[level - 1])
        ++level;
    return Common(44, static_cast<int>(level));
}

// Clicking the group already selected raises no change event, so this fills the list again with
// fresh records. Level 0 is the root, which has no users of its own.
void TUsrList::TreeViewClick(TObject *) {
    TTreeNode *node = TreeView->Selected();
    if (node && node->Level() == 1)
        TreeViewChange(TreeView, node);
}

void TUsrList::TreeViewChange(TObject *, TTreeNode *node) {
    if (TreeView->Showing() && node && node->Level() == 1)
        FillUsers(node);
}

void TUsrList::ListViewColumnClick(TObject *, TListColumn *column) {
    if (!column || column->Index < 3)
        return;
    // Clicks on column 3 give 3, then -3, then 3 again, and another column starts at its positive
    // number. 0 means unsorted and cannot come from here, as columns below 3 are turned away.
    ListView->Tag = ListView->Tag == column->Index ? -column->Index : column->Index;
    ListView->AlphaSort();
}

// Tag holds the column and, by its sign, the direction: a positive one compares the second row
// with the first, a negative one the first with the second. Column 0 is the item's own text, so
// column 3 is found at SubItems index 2.
void TUsrList::ListViewCompare(TObject *, TListItem *item1, TListItem *item2, int, int &compare) {
    const int tag = ListView->Tag;
    compare = 0;
    if (tag == 0)
        return;
    const size_t sub = static_cast<size_t>((tag < 0 ? -tag : tag) - 1);
    auto text = [sub](const TListItem *i) { return sub < i->SubItems.size() ? i->SubItems[sub] : std::string(); };
    // Without regard to case, accented letters included.
    auto caseless = [](const std::string &a, const std::string &b) {
        // The first differing character decides; if one text begins the other, the lengths do, so
        // "Ann" against "Anna" gives 3 - 4 = -1.
        for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
            int x = static_cast<unsigned char>(platform::cp1252::ToUpper(a[i]));
            int y = static_cast<unsigned char>(platform::cp1252::ToUpper(b[i]));
            if (x != y)
                return x - y;
        }
        return static_cast<int>(a.size()) - static_cast<int>(b.size());
    };
    compare = tag > 0 ? caseless(text(item2), text(item1)) : caseless(text(item1), text(item2));
}

bool TUsrList::ReadOverlay(const std::string &path) {
    TLogerr reader(path.c_str(), 32, '\n');
    if (!reader.Opened())
        return false;
    std::vector<char> line(static_cast<size_t>(reader.LongestLine()) + 1);
    while (reader.ReadLine(line.data(), 0))
        if (line[0])
            ParseIniLine(gConfig, line.data());
    return true;
}

// Works in stages, and a failed reading, a refused confirmation or a password not accepted ends it
// with the window still open. The settings files are optional: one that does not open is passed
// over.
void TUsrList::ListViewClick(TObject *) {
    TListItem *row = ListView->ItemFocused();
    if (!row)
        return;
    // A table that did not open admits nobody.
    if (!gUserTable || !gUserTable->IsOpen())
        return;
    const int group = lblGroup->Tag;
    UserRecord user = UserRecord::Blank();
    user.SetUserNo(static_cast<int32_t>(reinterpret_cast<intptr_t>(row->Data)));
    user.SetGroupNo(group);
    gUserTable->Key().Preset(kUserKeyPreset);
    gUserTable->Start(0, user.Data(), 5);
    if (gUserTable->Read(user.Data(), 5) < 0) {
        char name[UserRecord::kUserNameWidth + 1];
        user.UserName(name, sizeof name);
        Box(gUserTable->ErrorMessage("%s", gUserTable->Path()), std::string("<") + name + ">", 3, 16);
        return;
    }
    // The group's and the trainee's settings overlay the program's; they stay in force.
    const std::string folder = TableFolder(gUserTable);
    const std::string groupFile = Format("%s\\INI.%03d", folder.c_str(), group);
    const std::string userFile = Format("%s\\INI%03d.%03d", folder.c_str(), user.UserNo(), group);
    // The group's file goes first so that the trainee's own lines are applied after it. Group 3
    // and user 5 give INI.003 and INI005.003.
    const bool groupRead = ReadOverlay(groupFile);
    const bool userRead = ReadOverlay(userFile);
    if (gProgramFlags & FLAG_DEBUG) {
        std::string summary;
        if (groupRead)
            summary += "grp: " + groupFile + "\n";
        if (userRead)
            summary += "usr: " + userFile + "\n";
        summary += std::string("lang: ") + gConfig[CFG_LANGUAGE] + "\ngaz: " + gConfig[CFG_GAZ] + "\nunit: " +
                   gConfig[CFG_UNIT] + "\nsymb: " + gConfig[CFG_SYMBOL] + "\ndir: " + gConfig[CFG_DIRECTORY] +
                   "\nstart: " + gConfig[CFG_START] + "\nrand: " + gConfig[CFG_RANDOM];
        Box(summary, Common(76), 3, 64);
    }
    char name[UserRecord::kUserNameWidth + 1];
    user.UserName(name, sizeof name);
    int answer;
    // Looked up after the overlays, so those files may decide which confirmation is used. An empty
    // value asks a plain question; any other needs EditView, and without it the answer is no.
    if (*gConfig[CFG_CHECKID])
        answer = EditView ? EditView->Confirm(user) : mrNo;
    else
        answer = Box(Common(45, name), lblGroup->Caption(), 8, 32);
    if (answer != mrYes)
        return;
    if (user.HasPassword()) {
        if (!Passwd)
            return;
        // The record's password is put in place before the dialog runs. Only mrOk goes on, and
        // mrIgnore brings a message first.
        user.Password(Passwd->ExpectedPassword, sizeof Passwd->ExpectedPassword);
        int result = Passwd->ShowModal();
        if (result == mrIgnore)
            Box(Common(99), Common(98), 5, 16);
        if (result != mrOk)
            return;
    }
    // Packs both numbers into one: group 3 and user 5 give 3 * 256 + 5 = 773. It is set before
    // Close, because FormCloseQuery looks at it.
    Tag = group * 256 + user.UserNo();
    Close();
    SendNotifyMessage(NotifyWindow, WM_START_TRAINING, 0, 0);
}

void TUsrList::FormCloseQuery(TObject *, bool &CanClose) { CanClose = Tag != 0; }
