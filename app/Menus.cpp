// Menu commands, documents, outside programs and the window procedure.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/forms/ListUser.h"
#include "app/forms/Splash.h"
#include "app/forms/UserOpt.h"
#include "app/forms/about.h"
#include "app/sorbane.h"
#include "foundation/CommonCatalogue.h"
#include "foundation/Config.h"
#include "foundation/Logerr.h"
#include "foundation/Messages.h"
#include "foundation/MsgBox.h"
#include "foundation/Product.h"
#include "foundation/ProgramFlags.h"
#include "platform/files/Desktop.h"
#include "platform/files/FileSystem.h"
#include "platform/files/Path.h"
#include "platform/files/Process.h"
#include "platform/forms/Display.h"
#include "platform/forms/Resources.h"
#include "platform/media/MediaPlayer.h"
#include "resources/ProgramBitmaps.h"
#include "store/Table.h"

namespace {

// Handles the main window's menu commands, opens PDF documents, starts outside programs and
// filters a few window messages. Document commands build a path below the program's folder from
// configured names, check the names and the file, ask the desktop for the registered program and
// pass its command to LaunchCommand. LaunchProgram ends there too, so debug display and launch
// errors are handled in one place. Message catalogue and product may be absent; the small helpers
// then give empty texts.
constexpr uint32_t MSG_PRODUCT_TITLE = 7, MSG_ABOUT_CAPTION = 12,
                   MSG_DOCUMENT_TITLE = 54, MSG_LAUNCH_CAPTION = 76;
constexpr int kTableReadWrite = 2;
constexpr size_t kTitleChars = 127;

// Returns a string of its own, so a caller can keep one message while asking for another.
template <typename... A> std::string Common(uint32_t n, const A &...args) {
    return gMessages ? std::string(gMessages->GetText(n, args...)) : std::string();
}

// The pointer refers to the product's own text, so it must not be kept across a reload of the
// catalogue.
const char *ProductTitle() { return gProduct && gProduct->title.Count() > 0 ? gProduct->title.At(0) : ""; }

std::string ProductFileName() {
    return gProduct && gProduct->fileName.Count() > 0 ? gProduct->fileName.At(0) : "";
}

// The program's drive and folder, with its separator.
std::string ProgramFolder() {
    // "C:\APP\MAIN.EXE" gives "C:\APP\". A path without a separator gives an empty folder, which
    // makes the paths built from it relative.
    const std::string &p = platform::ProgramPath();
    const size_t slash = p.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : p.substr(0, slash + 1);
}

// The program's file name without its extension.
std::string ProgramBaseName() {
    const std::string &p = platform::ProgramPath();
    const size_t slash = p.find_last_of("/\\");
    std::string name = slash == std::string::npos ? p : p.substr(slash + 1);
    // The folder is cut off first, so a dot in a folder name is not mistaken for the extension.
    // "MAIN.V2.EXE" gives "MAIN.V2".
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string Lower(std::string_view s, size_t limit) { return platform::LowerAscii(s.substr(0, limit)); }

// Expects an errno value; values without a case of their own share the default text.
const char *LaunchErrorText(int err) {
    switch (err) {
    case ENOENT: return "Path or file name not found";
    case ENOMEM: return "Not enough memory";
    case EINVAL: return "Invalid argument";
    case E2BIG: return "Arg list too long";
    case ENOEXEC: return "Exec format error";
    default: return "Unknown error";
    }
}

} // namespace

// Empties one user's record after a question, keeping its name and numbers. The table is
// positioned from user number 0 upwards, and only the outcome of the read decides whether there is
// a record to ask about.
void TSorWin::ResetClick(TObject *) {
    std::string product = ProductFileName();
    // The product's file name without its extension is also the name of its data folder.
    const size_t dot = product.rfind('.');
    if (dot != std::string::npos)
        product.resize(dot);
    const std::string path = std::string(gProduct ? gProduct->DataRoot() : "") + "\\" + product + "\\" +
                             gConfig[CFG_LANGUAGE] + "\\USERS";
    if (gUserTable) {
        gUserTable->Key().Preset(0);
        UserRecord found = UserRecord::Blank();
        // Without an index on the user number alone the positioning fails, and the read
        // follows the table's current index from its start.
        if (gUserTable->Open(path.c_str(), kTableReadWrite) >= 0 &&
            (gUserTable->Start(0, found.Data(), ISGTEQ), gUserTable->Read(found.Data(), ISGTEQ) >= 0)) {
            // The record found is named before anything changes; No leaves it as it is.
            char name[UserRecord::kUserNameWidth + 1];
            found.UserName(name, sizeof name);
            char text[128];
            std::snprintf(text, sizeof text, "%s (%d:%d)", name, found.GroupNo(), found.UserNo());
            const std::string caption = Reset->Caption().empty() ? std::string() : Reset->Caption().substr(1);
            if (WinBox->Execute(text, caption.c_str(), 8, 32, 0, nullptr) == mrYes) {
                // Starting from a blank record resets whatever is not carried over here, so a new
                // field that must survive a reset has to be copied as well.
                UserRecord blank = UserRecord::Blank();
                blank.SetUserNo(found.UserNo());
                blank.SetGroupNo(found.GroupNo());
                blank.SetUserName(name);
                gUserTable->Rewrite(blank.Data());
            }
        }
    }
    // The user list is filled again whatever the outcome, also after No or when the table did not
    // open.
    if (UsrList)
        UsrList->FormShow(UsrList);
}

// The menu's check mark is flipped first and the catalogue's option then follows it, so the two
// agree as long as a catalogue is loaded.
void TSorWin::MessagesClick(TObject *) {
    Messages->SetChecked(!Messages->Checked());
    if (gMessages) {
        if (Messages->Checked())
            gMessages->options |= TMessages::OPT_SHOW_NUMBERS;
        else
            gMessages->options &= static_cast<uint8_t>(~TMessages::OPT_SHOW_NUMBERS);
    }
    // Running the show handlers again lets the forms fetch their texts with the changed option.
    FormShow(this);
    if (UsrList)
        UsrList->FormShow(UsrList);
}

// Opens the PDF that bears the program's own base name, from the folder of the current language. A
// rejected name, a missing file or an unregistered type ends the command without a message.
void TSorWin::TopicsClick(TObject *) {
    const std::string language = gConfig[CFG_LANGUAGE];
    // The language comes from the configuration and becomes a folder name, so it is tested before
    // it enters the path.
    if (!IsSafeName(language))
        return;
    const std::string path = ProgramFolder() + "MSG\\" + language + "\\" + ProgramBaseName() + ".PDF";
    if (!platform::IsRegularFile(path))
        return;
    const std::string document = platform::ResolvePath(path);
    platform::DesktopCommand command;
    if (platform::RegisteredProgram(document, command))
        LaunchCommand(platform::P_NOWAIT, command, document);
}

void TSorWin::AboutMeClick(TObject *) {
    Apropos->SetCaption(Common(MSG_ABOUT_CAPTION, ProductTitle()));
    Apropos->Label1->SetCaption(Common(MSG_PRODUCT_TITLE, ProductTitle(), 4, 7));
    const std::string picture = ProductPicturePath();
    // Without a picture file the form keeps the picture it has.
    if (platform::IsRegularFile(picture))
        Apropos->Image1->Picture()->LoadFromFile(platform::ResolvePath(picture));
    Apropos->ShowModal();
}

void TSorWin::QuitClick(TObject *) { Close(); }

// Opens the document attached to the current step, where "-" means there is none.
void TSorWin::InfoTextMouseDown(TObject *, TMouseButton, TShiftState, int, int) {
    const std::string document = CurrentStep.Document;
    if (document == "-")
        return;
    // A window that already shows the document ends the click, so repeated clicks do not start a
    // second viewer.
    if (FindWindowByTitle(Common(MSG_DOCUMENT_TITLE, document).c_str()))
        return;
    const std::string language = gConfig[CFG_LANGUAGE], unit = gConfig[CFG_UNIT];
    if (document.empty() || !IsSafeName(document) || !IsSafeName(language) || !IsSafeName(unit))
        return;
    const std::string path =
        ProgramFolder() + "MSG\\" + language + "\\COMMON\\" + unit + "\\" + document + ".PDF";
    if (platform::IsRegularFile(path)) {
        const std::string real = platform::ResolvePath(path);
        platform::DesktopCommand command;
        // When no program is registered for the file, the user is shown its path instead. A
        // missing file, by contrast, is reported only with the debug flag.
        if (platform::RegisteredProgram(real, command))
            LaunchCommand(platform::P_NOWAIT, command, real);
        else
            Application->MessageBox(path.c_str(), "", MB_OK | MB_ICONINFORMATION);
        return;
    }
    if (gProgramFlags & FLAG_DEBUG)
        Application->MessageBox(path.c_str(), Common(MSG_DOCUMENT_TITLE, document).c_str(),
                                MB_OK | MB_ICONINFORMATION);
}

// Null pointers become empty texts here, as a std::string must not be built from null.
void TSorWin::LaunchProgram(int mode, const char *program, const char *argument) {
    platform::DesktopCommand command;
    command.program = program ? program : "";
    LaunchCommand(mode, command, argument ? argument : "");
}

void TSorWin::LaunchCommand(int mode, const platform::DesktopCommand &command, const std::string &argument) {
    // The quotation marks keep a path with blanks whole on a command line; the argument
    // vector carries it whole as one argument.
    const std::string quoted = "\"" + argument + "\"";
    if (gProgramFlags & FLAG_DEBUG)
        WinBox->Execute(("arg: " + quoted).c_str(), command.program.c_str(), 3, 64, 0, nullptr);
    // The argument goes in without quotation marks; the quoted form serves only the debug box.
    if (platform::Spawn(mode, command.program, command.Argv(argument)) < 0) {
        // errno is read right after the failed start, before fetching the caption or showing the
        // box can change it.
        const char *text = LaunchErrorText(errno);
        WinBox->Execute(text, Common(MSG_LAUNCH_CAPTION).c_str(), 3, 16, 0, nullptr);
        return;
    }
    Repaint();
}

// Returns the first window whose title contains the text, ignoring ASCII case: "guide" finds "User
// GUIDE - Viewer". Both sides are cut to 127 characters, the most the title buffer holds beside
// its terminator. A null or empty text is contained in every title and so matches the first
// window.
HWND TSorWin::FindWindowByTitle(const char *text) {
    const std::string wanted = Lower(text ? text : "", kTitleChars);
    int n = 0;
    for (HWND w = GetWindow(nullptr, GW_HWNDFIRST); w; w = GetWindow(w, GW_HWNDNEXT), ++n) {
        char title[kTitleChars + 1];
        GetWindowTextA(w, title, sizeof title);
        const std::string lower = Lower(title, kTitleChars);
        if ((gProgramFlags & FLAG_TRACE) && TraceLog)
            TraceLog->Printf("#scan %2d: %s %s", n, wanted.c_str(), lower.c_str());
        if (lower.find(wanted) != std::string::npos)
            return w;
    }
    return nullptr;
}

// Escape (27) acts as a click on BitBtn2, but not while a scene is running or the button is
// disabled. Without an engine it still works.
void TSorWin::FormKeyPress(TObject *, char &Key) {
    if (Key != 27 || (Engine && !Engine->IsIdle()))
        return;
    if (BitBtn2->Enabled())
        BitBtn2->Click();
}

void TSorWin::WndProc(TMessage &message) {
    // The erase request is dropped, so the default handling never paints the background before the
    // form paints itself, which would show as flicker.
    if (message.Msg == WM_ERASEBKGND)
        return;
    // The taskbar window is shown just while the main window is hidden: a nonzero WParam means the
    // main window is appearing. SW_SHOWNA shows it without taking the activation. The message
    // still goes on to TForm.
    if (message.Msg == WM_SHOWWINDOW && TaskbarWindow)
        ShowWindow(TaskbarWindow, message.WParam ? SW_HIDE : SW_SHOWNA);
    TForm::WndProc(message);
}

void TSorWin::MediaPlayerNotify(TObject *) { MediaPlayer->Hide(); }

// The caller owns the new bitmap. It is returned whether or not the resource was found, so a null
// check does not reveal a failed load. The program's bitmaps must be registered before the lookup.
TBitmap *TSorWin::ResourceBitmap(const char *name) {
    RegisterProgramBitmaps();
    auto *bitmap = new TBitmap();
    platform::LoadBitmapResource(name ? name : "", *bitmap);
    return bitmap;
}

void TSorWin::ButtonClick(TObject *) {}
void TSorWin::SpeedButton1Click(TObject *) {}
void TSorWin::BeforeCommand() {}
