// Start-up, window texts and closing of the main window; the shared objects of the main unit.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/Product.h"
#include "app/Program.h"
#include "app/forms/AVI.h"
#include "app/forms/ListUser.h"
#include "app/forms/Splash.h"
#include "app/sorbane.h"
#include "foundation/BFile.h"
#include "foundation/CheckConstant.h"
#include "foundation/CommonCatalogue.h"
#include "foundation/Config.h"
#include "foundation/Logerr.h"
#include "foundation/Messages.h"
#include "foundation/MsgBox.h"
#include "foundation/Product.h"
#include "foundation/ProgramFlags.h"
#include "foundation/Sound.h"
#include "foundation/TextUtil.h"
#include "platform/Observer.h"
#include "platform/files/Clock.h"
#include "platform/files/Drive.h"
#include "platform/files/FileSystem.h"
#include "platform/files/Path.h"
#include "platform/files/Random.h"
#include "platform/forms/Display.h"
#include "platform/graphics/Icon.h"
#include "scene/Engine.h"
#include "store/RemoteTable.h"
#include "store/Table.h"

// The argument formats of the common catalogue, by message number (0 to 115).
const char *const *CommonArgFormats() {
    static const char *table[kCommonArgFormatCount + 1];
    // A static array starts out as null pointers, so table[0] shows whether the table has been
    // filled.
    if (!table[0]) {
        for (int i = 0; i < kCommonArgFormatCount; ++i)
            table[i] = "";
        // A format has to fit the arguments its callers pass: message 7 gets the caption and two
        // numbers, message 81 the server address and its port. Messages not listed here keep the
        // empty format.
        table[7] = "%s %d %d";
        table[55] = "%02d %d";
        table[56] = "%.10s %s %d %s";
        table[44] = "%d"; // the level the user list shows
        table[57] = "%d %02.1lf";
        table[58] = "%d %-d";
        table[59] = "%d %d %.80s";
        table[67] = table[68] = table[69] = "%d";
        table[75] = "%d";
        table[77] = "%d %d %s %d";
        table[81] = "%s %d";
        table[100] = "%lX %lX %lX %lX";
        table[110] = table[111] = table[112] = "%02X";
        table[kCommonArgFormatCount] = nullptr;
    }
    return table;
}

namespace {

// Takes the pointer by reference and clears it, so freeing twice does nothing. FormDestroy relies
// on this, as InitMainUnit may free the same objects again at the next start.
template <class T> void FreeOwned(T *&p) {
    delete p;
    p = nullptr;
}

// Gives an empty string when there is no catalogue or no text, because a std::string must not be
// built from null.
std::string Common(uint32_t n) {
    const char *text = gMessages ? gMessages->GetText(n) : "";
    return text ? text : "";
}

std::string FirstLine(const std::string &text) { return text.substr(0, text.find('\n')); }

// The product name: the product file name (column 3) up to its first ".".
std::string ProductName() {
    const char *file = gProduct && gProduct->fileName.Count() ? gProduct->fileName.At(0) : nullptr;
    std::string name = file ? file : "";
    return name.substr(0, name.find('.'));
}

} // namespace

void InitMainUnit() {
    for (int key = 0; key < CFG_KEY_COUNT; ++key)
        gConfig.Store(key, "");
    gProgramFlags = 0;
    gRunningFromCD = false;
    gMessageKey = 0;
    ResetOptionParsers();
    // What a previous run in the same process left (tests start the program again).
    FreeOwned(gMessages);
    FreeOwned(gGroupTable);
    FreeOwned(gUserTable);
    FreeOwned(gHistoryFile);
    FreeOwned(gProduct);
    gMessages = new TMessages(0);
    gGroupTable = new ioIsam();
    gUserTable = new ioIsam();
    gHistoryFile = new TBFile();
}

void ExitMainUnit() {
    for (int key = 0; key < CFG_KEY_COUNT; ++key)
        gConfig.Store(key, "");
}

// Opens the common catalogue of the current language, for example MSG\EN\COMMON.MSG for "EN". It
// runs at start-up and again when the language changes; the existing object is then reopened, so
// the settings below are applied after each opening.
int LoadCommonMessages() {
    char path[TMessages::NAME_SIZE];
    std::snprintf(path, sizeof path, "MSG\\%s\\%s.MSG", gConfig.Get(CFG_LANGUAGE), "COMMON");
    if (!gMessages)
        gMessages = new TMessages(0);
    if (!gMessages->Open(path, 0)) {
        ShowSystemError(path, 2);
        return -1;
    }
    gMessages->checkModulus = CheckConstant();
    gMessages->SetArgFormats(CommonArgFormats());
    gMessages->debug = (gProgramFlags & FLAG_DEBUG) ? 1 : 0;
    std::snprintf(gMessages->redirectName, sizeof gMessages->redirectName, "%s", ProductName().c_str());
    // Keeps the low 16 bits, so 0x12345 gives 0x2345. BuildLanguageMenu hands this key to the
    // other catalogues in order to read their names.
    gMessageKey = static_cast<int16_t>(gMessages->ScrambleKey() & 0xFFFF);
    return 0;
}

// Clears the lowest byte, so versions that differ only there compare equal: 0x1102 becomes 0x1100.
int MaskVersionField(int v) { return v & ~0xFF; }

int VersionField(const char *text, int i) {
    TArray<char *> fields(10);
    SplitChar(fields, text ? text : "", ':');
    int value = 0;
    // A field that is absent leaves the value 0, and so does a negative index. Field 1 of
    // "1102:0407" reads as 0x0407 and is returned as 0x0400.
    if (i >= 0 && static_cast<uint32_t>(i) < fields.Count()) {
        const char *field = fields.At(i);
        value = MaskVersionField(HexToInt(field, static_cast<int>(std::strlen(field))));
    }
    FreeTexts(fields);
    return value;
}

// Packs the first two fields into one number, the first in the upper half: "1102:0407" gives
// 0x11000400.
uint32_t ParseVersionKey(const char *text) {
    return (static_cast<uint32_t>(VersionField(text, 0)) << 16) + static_cast<uint32_t>(VersionField(text, 1));
}

// Options of Flag= ("r:x:SDiwCtgbeV?") and of the command line ("l:s:").
void TSorWin::ApplyOption(int letter, const char *argument) {
    switch (letter) {
    case 'D': gProgramFlags |= FLAG_DEBUG; break;
    case 'i': gProgramFlags |= FLAG_LANGUAGE_MENU; break;
    case 'w': gProgramFlags |= FLAG_NO_SPLASH; break;
    case 'C': gProgramFlags |= FLAG_SHOW_IN_AUTO; break;
    case 'S': gProgramFlags |= FLAG_SILENT; break;
    case 'b': gProgramFlags |= FLAG_PREV_BUTTON; break;
    case 'g': gProgramFlags |= FLAG_NO_SCENES; break;
    case 'e': gProgramFlags |= FLAG_OPTION_MENU; break;
    case 't': gProgramFlags |= FLAG_T; break;
    case 'x':
        gProgramFlags |= FLAG_AUTO;
        AutoSeconds = std::atoi(argument ? argument : "0");
        break;
    case 'r':
        gProgramFlags |= FLAG_TRACE;
        OpenTraceLog(*TraceLog, argument ? argument : "");
        break;
    case 'l':
        gConfig.Store(CFG_LANGUAGE, argument ? argument : "");
        break;
    case 's': {
        // The current numbers serve as defaults, since sscanf leaves the fields it does not reach
        // unchanged. "3:12" selects group 3 and user 12 and keeps the level; "3:12:2:5" also sets
        // level 2 and automatic mode with 5 seconds.
        int group = CurrentUser.GroupNo(), user = CurrentUser.UserNo(), level = CurrentUser.LevelNo();
        int seconds = 0;
        std::sscanf(argument ? argument : "", "%d:%d:%d:%d", &group, &user, &level, &seconds);
        CurrentUser.SetGroupNo(group);
        CurrentUser.SetUserNo(user);
        CurrentUser.SetLevelNo(level);
        gProgramFlags |= FLAG_PRESET_USER;
        if (seconds != 0) {
            AutoSeconds = seconds;
            gProgramFlags |= FLAG_AUTO;
        } else if (!(gProgramFlags & FLAG_AUTO)) {
            AutoSeconds = 0;
        }
        // Seconds 0 keeps the period of an automatic mode that Flag= set: a period of 0
        // would never move the automatic walk on.
        break;
    }
    default: // 'V', '?' and letters the parser reports as '?': no effect
        break;
    }
}

// The start-up. Ending the program here: the application is asked to terminate (its loop
// ends as soon as it runs) and the handler returns at once.
void TSorWin::FormCreate(TObject *) {
    auto end = [] { Application->Terminate(); };
    if (LoadIni() != 0)
        return end();
    // Must exist before the options are parsed, as the r option opens it.
    TraceLog = new TLogerr();

    TArray<char *> words(10);
    SplitChar(words, gConfig.Get(CFG_FLAG), ' ');
    for (int c; (c = GetOptList(words, "r:x:SDiwCtgbeV?")) != -1;)
        ApplyOption(c, gOptListArg);
    FreeTexts(words);
    // Parsed after Flag=, so a language given here replaces the configured one before any
    // catalogue is loaded.
    for (int c; (c = GetOptArgv(CommandLineCount(), CommandLineWords(), "l:s:", 0)) != -1;)
        ApplyOption(c, gOptArgvArg);

    gProduct = new Product();
    int found = LoadProductCatalogue();
    // Only a missing row is reported here, as "PRODUCT.DAT: bad version 1100:400"; for -1 the
    // loader has already shown its own box.
    if (found == 0) {
        char text[128];
        std::snprintf(text, sizeof text, "%s: bad version %lX:%lX", "PRODUCT.DAT", 0x1100ul, 0x400ul);
        ShowSystemError(text, 13);
    }
    if (found != 1)
        return end();
    if (LoadCommonMessages() != 0)
        return end();
    if (!ConnectServer())
        return end();

    SetCaption(Common(1));
    std::string caption = Caption();
    Application->SetTitle(gMessages->GetText(7, caption.c_str(), 4, 7));

    const std::string product = ProductName();
    const std::string icon = "BMP\\" + product + ".ICO", background = "BMP\\" + product + ".BMP";
    if (platform::FileExists(icon))
        Application->SetIconFile(icon);
    if (platform::FileExists(background))
        Image->Picture()->LoadFromFile(background);

    // Leaves without setting Application->Tag to 1, so FormShow does nothing afterwards.
    if (!SetupDisplayMode())
        return;
    // The taskbar window is looked up only on a screen 600 pixels high; at other heights the
    // handle is null.
    TaskbarWindow = Screen->Height() == 600 ? FindWindowA("Shell_TrayWnd", nullptr) : nullptr;

    if (!(gProgramFlags & FLAG_NO_SPLASH))
        ::ShowSplash(Application->Title, Common(3), ProductPicturePath());

    Messages->SetVisible(gProgramFlags & FLAG_DEBUG);
    Option->SetVisible(gProgramFlags & (FLAG_DEBUG | FLAG_OPTION_MENU));
    Language->SetVisible(gProgramFlags & FLAG_LANGUAGE_MENU);
    BuildLanguageMenu();
    // The texts of messages 107 to 109 are names of bitmap resources, not words to show.
    auto menuBitmap = [this](TMenuItem *item, uint32_t n) { SetResourceBitmap(item, Common(n)); };
    menuBitmap(Reset, 109);
    menuBitmap(Topics, 107);
    menuBitmap(AboutMe, 108);

    SidePanel = Panel11;
    Panel11->SetAlign(alRight);
    Panel11->SetAlignment(taRightJustify);
    // From here on this flag decides whether progress is saved and whether a language change is
    // written to the configuration file.
    gRunningFromCD = platform::DriveTypeOf(platform::ProgramPath()) == platform::DRIVE_CDROM;
    if (gProgramFlags & FLAG_DEBUG) {
        StatusBar->SetSimpleText(gRunningFromCD ? "CDROM" : "");
        StatusBar->AddPanel();
        StatusBar->PanelsChanged();
        SetColor(clBtnFace);
    }
    ActionCursor = 0;
    platform::SeedRandom(static_cast<uint32_t>(platform::WallTime()));
    Engine = new TVTE();
    Engine->SetHosts(this, SidePanel, MediaPlayer, Image);
    // Follows SetHosts, so the engine already has its windows and player when it is installed.
    InstallVideoWindows(Engine);
    if (gProgramFlags & FLAG_TRACE)
        Engine->trace = TraceLog;
    Application->HintPause = 0;
    Application->HintHidePause = 30000;
    Application->HintShortPause = 0;
    Timer->SetEnabled(true);
    PlayWave(gMessages->GetText(5, product.c_str()), 1);
    // Marks the start-up as complete. It stands last because FormShow sets the window texts only
    // once it sees this value.
    Application->Tag = 1;
}

// A menu item's bitmap := the program's resource bitmap of that name (none: left empty).
void TSorWin::SetResourceBitmap(TMenuItem *item, const std::string &name) {
    std::unique_ptr<TBitmap> bitmap(ResourceBitmap(name.c_str()));
    if (bitmap && !bitmap->Empty())
        item->SetBitmap(bitmap.get());
}

// One item per language folder of MSG that holds a common catalogue; its caption is that
// catalogue's message 0, its name the caption's text between "(" and ")".
void TSorWin::BuildLanguageMenu() {
    std::string common = "COMMON.MSG";
    if (const TBFile *file = gMessages->File(); file && file->name[0])
        common = file->name;
    for (const platform::FoundEntry &entry : platform::FindEntries("MSG\\*.*", platform::FILE_ATTRIBUTE_DIRECTORY)) {
        const std::string &folder = entry.name;
        if (!(entry.attributes & platform::FILE_ATTRIBUTE_DIRECTORY) || folder == "." || folder == ".." ||
            folder.find_first_of("/\\") != std::string::npos || folder.find("..") != std::string::npos)
            continue;
        std::string path = "MSG\\" + folder + "\\" + common + ".MSG";
        path.resize(path.size() - 4);
        if (!platform::FileExists(path))
            continue;
        TMessages catalogue(path.c_str(), 0);
        if (catalogue.state != TMessages::STATE_OPEN)
            continue;
        // The key comes from the common catalogue already loaded, so LoadCommonMessages must have
        // succeeded before this menu is built.
        catalogue.SetScrambleKey(gMessageKey);
        const char *text = catalogue.GetText(0);
        std::string caption = text ? text : "";
        std::string code;
        // The closing bracket is searched for from the opening one on, which keeps the length
        // below from going negative. "English (GB)" gives "GB"; a caption without brackets leaves
        // the code empty and the item is still added.
        size_t open = caption.find('('), close = caption.find(')', open == std::string::npos ? 0 : open);
        if (open != std::string::npos && close != std::string::npos)
            code = caption.substr(open + 1, close - open - 1);
        // The code becomes a folder name when the language is chosen: none that leaves MSG.
        if (code.find_first_of("/\\") != std::string::npos || code.find("..") != std::string::npos)
            continue;
        auto *item = new TMenuItem(this);
        item->SetCaption(caption);
        item->SetChecked(false);
        item->OnClick = Method(this, &TSorWin::LanguageItemClick);
        // LanguageItemClick reads the code from the caption again; the name set here serves as the
        // bitmap's resource name on the next line.
        item->Name = code;
        SetResourceBitmap(item, item->Name);
        Language->Add(item);
    }
}

// The window texts, once the start-up is complete.
void TSorWin::FormShow(TObject *) {
    // LanguageItemClick also calls this method to put all texts into the new language, so it has
    // to work repeatedly.
    if (Application->Tag != 1)
        return;
    std::string caption = Common(1);
    SetCaption(caption);
    // The title is built from the plain caption, before the bracketed part is added to the
    // window's own.
    Application->SetTitle(gMessages->GetText(7, caption.c_str(), 4, 7));
    SetCaption(caption + " [" + Common(8) + " - " + FirstLine(Common(9)) + "]");

    // Pairs each item with the number of its message in the common catalogue.
    const std::pair<TMenuItem *, uint32_t> menus[] = {{Language, 18}, {Config, 19}, {Option, 23}, {Reset, 25},
                                                      {Help, 26},     {Topics, 27}, {AboutMe, 28}, {Quit, 29}};
    for (auto [item, n] : menus)
        item->SetCaption(Common(n));
    Reset->SetEnabled(true);

    const std::pair<TBitBtn *, uint32_t> buttons[] = {{BitBtn3, 26}, {BitBtn4, 31}, {BitBtn5, 21},
                                                      {BitBtn6, 22}, {BitBtn7, 30}, {BitBtn9, 20}};
    for (auto [button, n] : buttons)
        button->SetCaption(Common(n));
    BitBtn9->SetVisible(gProgramFlags & FLAG_PREV_BUTTON);
    // Enabled in debug mode or when the Evaluate setting is 0; atoi also gives 0 for an empty or
    // non-numeric setting.
    BitBtn2->SetEnabled((gProgramFlags & FLAG_DEBUG) || std::atoi(gConfig.Get(CFG_EVALUATE)) == 0);
}

// The quit box; Yes saves an unfinished step so that it plays again next time.
void TSorWin::FormCloseQuery(TObject *, bool &CanClose) {
    std::string quit = Quit->Caption();
    quit = quit.empty() ? quit : quit.substr(1);
    std::string text = Common(32);
    // Any answer but Yes keeps the window open and leaves the step running.
    if (WinBox->Execute(text.c_str(), quit.c_str(), 8, 32, 0, nullptr) != mrYes) {
        CanClose = false;
        return;
    }
    CanClose = true;
    if (UsrList->Tag == -1)
        return;
    SaveOnClose();
}

void TSorWin::FormClose(TObject *, TCloseAction &) { PlayWave(Common(6).c_str(), 1); }

// Releases what the start-up made. It also has to cope with a start-up that stopped early, so the
// pointers may be null here.
void TSorWin::FormDestroy(TObject *) {
    FreeOwned(ServerTable);
    // The closing entry must be written while the log still exists.
    if (TraceLog && (gProgramFlags & FLAG_TRACE))
        WriteTraceEnd(*TraceLog);
    FreeOwned(TraceLog);
    // The engine outlives the trace log by a few lines, so its pointer to the log is cleared
    // before anything else is freed.
    if (Engine)
        Engine->trace = nullptr;
    FreeOwned(gMessages);
    FreeOwned(gProduct);
    FreeOwned(gGroupTable);
    FreeOwned(gUserTable);
    FreeOwned(gHistoryFile);
    // Withdraws the engine from the video windows before it is deleted, so they are not left with
    // a dangling pointer.
    InstallVideoWindows(nullptr);
    FreeOwned(Engine);
    // The scene objects' host and background go with this window.
    if (gSpriteHost == this)
        gSpriteHost = nullptr;
    if (gBackgroundImage == Image)
        gBackgroundImage = nullptr;
}
