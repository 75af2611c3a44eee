/*
 * Lets a trainee choose settings and keeps them in a file of his own. FormCreate fills the
 * language and unit boxes once, while FormShow reloads the gases, reads the stored values into the
 * shared gConfig and selects the matching entries. BitBtn1Click takes the opposite path, from the
 * boxes into gConfig and from there to the file. Group and User must be set before the dialog is
 * shown, because both the reading and the writing build their paths from them. For languages and
 * units, a code vector runs parallel to the box items, so an item index is also a code index.
 */
#include "app/forms/UserOpt.h"

#include <cstdio>
#include <strings.h>

#include "app/sorbane.h"
#include "foundation/BFile.h"
#include "foundation/CommonCatalogue.h"
#include "foundation/Config.h"
#include "foundation/Logerr.h"
#include "foundation/Messages.h"
#include "foundation/Product.h"
#include "foundation/ProgramFlags.h"
#include "foundation/TextUtil.h"
#include "platform/files/Errors.h"
#include "platform/files/FileSystem.h"
#include "platform/files/Path.h"
#include "store/Table.h"

TUserOption *UserOption = nullptr;

namespace {

constexpr uint32_t MSG_LANGUAGE_MENU = 18, MSG_CONFIG_MENU = 19, MSG_OK = 36, MSG_CANCEL = 37,
                   MSG_GAS = 47, MSG_UNIT = 48, MSG_UNIT_FIRST = 49, MSG_UNIT_LAST = 50, MSG_SYMBOL = 51;
constexpr int kTextRead = 32, kTextCreate = 16;
constexpr size_t kCodeLimit = 20;

// Gives an empty text when no catalogue is loaded, so captions can be set without a check at each
// call.
std::string Common(uint32_t n) { return gMessages ? gMessages->GetText(n) : std::string(); }

// A menu caption's text without its accelerator mark (its first character).
std::string WithoutFirst(const std::string &text) { return text.empty() ? text : text.substr(1); }

// The owner frees the control, while the parent displays it and is the origin of its coordinates.
template <class T> T *Make(TComponent *owner, TWinControl *parent, const char *name, int l, int t, int w, int h) {
    T *c = new T(owner);
    c->Name = name;
    c->SetParent(parent);
    c->SetBounds(l, t, w, h);
    return c;
}

// Index of the first code equal to the value without regard to case, -1 when none.
int FindCode(const std::vector<std::string> &codes, const char *value) {
    // The -1 for no match lets FormShow leave a box's selection as it is.
    for (size_t i = 0; i < codes.size(); ++i)
        if (strcasecmp(codes[i].c_str(), value) == 0)
            return static_cast<int>(i);
    return -1;
}

// Every non-empty line of a text file through a callback; false when it does not open.
template <class F> bool EachLine(const std::string &path, F f) {
    TLogerr reader(path.c_str(), kTextRead, '\n');
    if (!reader.Opened())
        return false;
    // Sized once for the longest line plus its terminating zero, so the same buffer serves the
    // whole file.
    std::vector<char> line(static_cast<size_t>(reader.LongestLine()) + 1);
    while (reader.ReadLine(line.data(), 0))
        if (line[0])
            f(line.data());
    return true;
}

} // namespace

// The test is purely textual: ".." is refused anywhere, even inside a name such as "a..b", and an
// empty value passes.
bool IsSafeName(const std::string &value) {
    return value.find_first_of("/\\") == std::string::npos && value.find("..") == std::string::npos;
}

// For "English (EN)" the '(' is at 8 and the ')' at 11, so two characters from 9 on give "EN".
// Without a '(' the code starts at the beginning of the text; with no ')' or one that comes before
// the '(', the result is empty, as it is for null.
std::string TUserOption::CodeOf(const char *text) {
    const std::string t = text ? text : "";
    const size_t open = t.find('('), close = t.find(')');
    const size_t start = open == std::string::npos ? 0 : open + 1;
    if (close == std::string::npos || close < start)
        return {};
    return t.substr(start, std::min(close - start, kCodeLimit));
}

// "English (EN)" gives "English". A text without " (" gives an empty name, not the whole text.
std::string TUserOption::DisplayNameOf(const char *text) {
    const std::string t = text ? text : "";
    const size_t at = t.find(" (");
    return at == std::string::npos ? std::string() : t.substr(0, at);
}

TUserOption::TUserOption(TComponent *owner) : TForm(owner) {
    Name = "UserOption";
    SetBorderStyle(bsDialog);
    BorderIcons = biSystemMenu;
    Position = poScreenCenter;
    SetClientSize(330, 190);
    Bevel1 = Make<TBevel>(this, this, "Bevel1", 8, 8, 314, 138);
    Bevel1->SetStyle(bsRaised);
    // Addresses of the members, so that one loop can create the four rows. Their tops are 20, 51,
    // 82 and 113; the last box ends at 134, inside the bevel, which ends at 146.
    TLabel **labels[] = {&Label1, &Label2, &Label3, &Label4};
    TComboBox **boxes[] = {&ComboBox1, &ComboBox2, &ComboBox3, &ComboBox4};
    for (int i = 0; i < 4; ++i) {
        const int top = 20 + i * 31;
        const std::string n = std::to_string(i + 1);
        *labels[i] = Make<TLabel>(this, this, ("Label" + n).c_str(), 20, top + 4, 110, 13);
        *boxes[i] = Make<TComboBox>(this, this, ("ComboBox" + n).c_str(), 136, top, 174, 21);
        (*boxes[i])->Style = csDropDownList;
        (*labels[i])->SetAutoSize(false);
    }
    BitBtn1 = Make<TBitBtn>(this, this, "BitBtn1", 80, 156, 80, 25);
    BitBtn1->SetKind(bkOK);
    BitBtn2 = Make<TBitBtn>(this, this, "BitBtn2", 170, 156, 80, 25);
    BitBtn2->SetKind(bkCancel);
    OnCreate = Method(this, &TUserOption::FormCreate);
    OnShow = Method(this, &TUserOption::FormShow);
    OnDestroy = Method(this, &TUserOption::FormDestroy);
    BitBtn1->OnClick = Method(this, &TUserOption::BitBtn1Click);
}

void TUserOption::FormCreate(TObject *) {
    LanguageCodes.clear();
    UnitCodes.clear();
    SymbolCodes.clear();
    // The languages: the folders of MSG that hold a common catalogue of the name in use.
    std::string common = "COMMON.MSG";
    // The folders are searched for the catalogue file name now in use; COMMON.MSG serves only when
    // no catalogue is loaded or its name is empty.
    if (gMessages && gMessages->File() && gMessages->File()->Name()[0])
        common = gMessages->File()->Name();
    const char *language = gConfig[CFG_LANGUAGE];
    const std::string mark = std::string("(") + language + ")";
    for (const platform::FoundEntry &e : platform::FindEntries("MSG\\*.*", platform::FILE_ATTRIBUTE_DIRECTORY)) {
        const std::string path = "MSG\\" + e.name + "\\" + common;
        if (!platform::FileExists(path))
            continue;
        TMessages catalogue(path.c_str(), 0);
        const std::string text = catalogue.GetText(0);
        // Unless the debug flag is set, only catalogues whose text 0 contains the current language
        // code in brackets are offered. This comparison respects case, unlike FindCode.
        if (!(gProgramFlags & FLAG_DEBUG) && text.find(mark) == std::string::npos)
            continue;
        const std::string code = CodeOf(text.c_str());
        if (!IsSafeName(code))
            continue;
        // Code and display name are added together, after all the checks; adding one without the
        // other would shift every later index.
        LanguageCodes.push_back(code);
        ComboBox1->Items.Add(DisplayNameOf(text.c_str()));
    }
    // The unit systems.
    for (uint32_t n = MSG_UNIT_FIRST; n <= MSG_UNIT_LAST; ++n) {
        const std::string text = Common(n);
        const std::string code = CodeOf(text.c_str());
        if (!IsSafeName(code))
            continue;
        UnitCodes.push_back(code);
        ComboBox3->Items.Add(DisplayNameOf(text.c_str()));
    }
    Label4->SetEnabled(false);
    ComboBox4->SetEnabled(false);
}

// User 7 of group 2 gives "INI007.002" in the user table's folder. FormShow and BitBtn1Click both
// take the path from here, so what is saved is found again.
std::string TUserOption::TraineeFile() const {
    char path[600];
    std::snprintf(path, sizeof path, "%s\\INI%03d.%03d", TableFolder(gUserTable).c_str(), User, Group);
    return path;
}

void TUserOption::FormShow(TObject *) {
    SetCaption(WithoutFirst(Common(MSG_CONFIG_MENU)));
    Label1->SetCaption(WithoutFirst(Common(MSG_LANGUAGE_MENU)));
    Label2->SetCaption(Common(MSG_GAS));
    Label3->SetCaption(Common(MSG_UNIT));
    Label4->SetCaption(Common(MSG_SYMBOL));

    // The gases, read anew at each showing.
    const std::string gases = std::string(gProduct ? gProduct->DataRoot() : "") + "\\FLUID.DAT";
    {
        TLogerr reader(gases.c_str(), kTextRead, '\n');
        if (reader.Opened()) {
            // Cleared only once the file is open, so a failed read leaves the earlier list in
            // place. Clearing is needed because each showing appends all the gases again.
            ComboBox2->Items.Clear();
            std::vector<char> line(static_cast<size_t>(reader.LongestLine()) + 1);
            // Empty lines and lines starting with ';' do not become entries.
            while (reader.ReadLine(line.data(), 0))
                if (line[0] && line[0] != ';')
                    ComboBox2->Items.Add(line.data());
        } else {
            ShowSystemError(gases.c_str(), static_cast<int>(platform::GetLastError()));
        }
    }

    // The trainee's values: his own file, else his group's, else the program's.
    char groupFile[600];
    // Group 2 gives "INI.002"; this file is used only while the trainee has none of his own.
    std::snprintf(groupFile, sizeof groupFile, "%s\\INI.%03d", TableFolder(gUserTable).c_str(), Group);
    std::string path = TraineeFile();
    if (!platform::FileExists(path))
        path = platform::FileExists(groupFile) ? std::string(groupFile) : platform::ProgramIniPath();
    // Must come before the selections below, which look up the values it puts into gConfig. Those
    // values are shared with the program and are replaced as soon as the dialog is shown, before
    // OK is pressed.
    if (!EachLine(path, [](const char *line) { ParseIniLine(gConfig, line); }))
        ShowSystemError(path.c_str(), static_cast<int>(platform::GetLastError()));

    int i = FindCode(LanguageCodes, gConfig[CFG_LANGUAGE]);
    if (i >= 0)
        ComboBox1->SetItemIndex(i);
    // Gases have no separate codes: the line from the file is both the entry and the stored value,
    // so the texts are compared directly, without regard to case. The first match wins.
    for (int g = 0; g < ComboBox2->Items.Count(); ++g)
        if (strcasecmp(ComboBox2->Items[g].c_str(), gConfig[CFG_GAZ]) == 0) {
            ComboBox2->SetItemIndex(g);
            break;
        }
    if ((i = FindCode(UnitCodes, gConfig[CFG_UNIT])) >= 0)
        ComboBox3->SetItemIndex(i);
    if ((i = FindCode(SymbolCodes, gConfig[CFG_SYMBOL])) >= 0)
        ComboBox4->SetItemIndex(i);

    BitBtn1->SetCaption(Common(MSG_OK));
    BitBtn2->SetCaption(Common(MSG_CANCEL));
    // A control that cannot take the focus yet is made the active control instead, so that Cancel
    // receives the focus later.
    if (BitBtn2->CanFocus())
        BitBtn2->SetFocus();
    else
        SetActiveControl(BitBtn2);
}

void TUserOption::BitBtn1Click(TObject *) {
    // The vector is taken by reference, so the returned pointer stays valid until the vector
    // changes. Null means nothing is selected, and the setting in gConfig then keeps its value.
    auto chosen = [](TComboBox *box, const std::vector<std::string> &codes) {
        const int i = box->ItemIndex();
        return i >= 0 && i < static_cast<int>(codes.size()) ? codes[static_cast<size_t>(i)].c_str() : nullptr;
    };
    if (const char *v = chosen(ComboBox1, LanguageCodes))
        gConfig.Store(CFG_LANGUAGE, v);
    if (ComboBox2->ItemIndex() >= 0)
        gConfig.Store(CFG_GAZ, ComboBox2->Text().c_str());
    if (const char *v = chosen(ComboBox3, UnitCodes))
        gConfig.Store(CFG_UNIT, v);
    if (const char *v = chosen(ComboBox4, SymbolCodes))
        gConfig.Store(CFG_SYMBOL, v);
    // Set before the file is written, so the dialog ends with mrOk even when saving fails; the
    // choices are in gConfig by then.
    ModalResult = mrOk;
    // When running from CD no file is written, and the choices last only in memory.
    if (gRunningFromCD)
        return;
    const std::string path = TraineeFile();
    TBFile file;
    if (!file.Open(path.c_str(), kTextCreate, 0)) {
        ShowSystemError(path.c_str(), static_cast<int>(platform::GetLastError()));
        return;
    }
    // Writes every key, not just those chosen here, so the trainee's file becomes a full copy of
    // gConfig and takes precedence over the group's file at the next showing. Nothing is put
    // between key and value, so any separator has to be part of the key text.
    for (int key = 0; key < CFG_KEY_COUNT; ++key)
        file.Printf("%s%s\n", gConfigKeys[key], gConfig[key]);
    file.Close();
}

void TUserOption::FormDestroy(TObject *) {
    LanguageCodes.clear();
    UnitCodes.clear();
    SymbolCodes.clear();
}
