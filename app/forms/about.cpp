/*
 * Builds and runs the about dialog. The constructor lays out the controls and binds the events,
 * FormCreate makes the text catalogue and looks up the system-information tool, and each FormShow
 * reopens the catalogue for the configured language and fills the captions. That order matters,
 * because FormShow and Label11Click use about_ without a check and FormDestroy releases it. The
 * mail and web links look up a registered command under HKEY_CLASSES_ROOT and hand it to
 * StartRegistered, which closes the box once the program has started.
 */
#include "app/forms/about.h"

#include <cstdio>
#include <cstring>

#include "foundation/Config.h"
#include "foundation/Messages.h"
#include "foundation/ProgramFlags.h"
#include "foundation/Sound.h"
#include "foundation/TArray.h"
#include "foundation/TextUtil.h"
#include "platform/files/Process.h"
#include "platform/registry/Registry.h"

TApropos *Apropos = nullptr;

// The text is Latin-1, where E9 is the accented e. The literal is split because a hex escape takes
// in every hex digit that follows, so an unsplit c would become part of the number.
const char *const TApropos::kBuildDate = "D\xE9" "c  8 2007";
const char *const TApropos::kBuildTime = "15:15:15";

namespace {

// These are message numbers of the catalogue and at the same time positions in kAboutFormats, so a
// renumbered message has to move in both. MSG_YEAR and MSG_DATE are the two with a format, and so
// the two that take arguments.
constexpr uint32_t MSG_YEAR = 0, MSG_NAME = 2, MSG_TEXT = 3, MSG_LINE4 = 4, MSG_LINE5 = 5, MSG_DATE = 6,
                   MSG_LINE7 = 7, MSG_MAIL_TO = 8, MSG_LINE9 = 9, MSG_LINE10 = 10, MSG_OK = 11,
                   MSG_TOOL = 12, MSG_BUTTON2 = 13, MSG_MONTHS = 14;

// The position in the table is the month number from 0, so the order is fixed. BuildMonth compares
// these bytes exactly with the first word of kBuildDate.
const char *const kMonths[12] = {"Jan", "F\xE9" "v", "Mar", "Avr", "Mai", "Jun",
                                 "Jul", "Ao",     "Sep", "Oct", "Nov", "D\xE9" "c"};

// The argument formats of ABOUT.MSG, by message number.
const char *const kAboutFormats[] = {"%d", "", "", "", "", "", "%02d %s %d %s", "", "", "", "", "", "", "", "", nullptr};

template <class T>
T *Make(TComponent *owner, TWinControl *parent, const char *name, int l, int t, int w, int h) {
    T *c = new T(owner);
    c->Name = name;
    c->SetParent(parent);
    c->SetBounds(l, t, w, h);
    return c;
}

TLabel *MakeText(TComponent *owner, TWinControl *parent, const char *name, int l, int t, int w, int h,
             TAlignment alignment) {
    auto *label = Make<TLabel>(owner, parent, name, l, t, w, h);
    // With automatic sizing off the label keeps the given width, and centred or right-justified
    // text lines up within it. Transparency matters where boxes overlap: Label2 covers 46 to 73
    // and Label6 starts at 66.
    label->SetAutoSize(false);
    label->SetAlignment(alignment);
    label->SetTransparent(true);
    return label;
}

void Styled(TLabel *label, TColor colour, TFontStyles style, int height = 0) {
    // Changes a copy of the font and sets it back as a whole, so the label takes colour, style and
    // height in one step. A height of 0 keeps the present one.
    TFont f = *label->Font();
    f.SetColor(colour);
    f.SetStyle(style);
    if (height)
        f.SetHeight(height);
    label->SetFont(f);
}

// The system-information tool's path: the machine's entry, else the user's.
std::string ReadToolPath() {
    struct Place {
        HKEY root;
        const char *key;
    } places[] = {{HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Shared Tools\\MSInfo"},
                  {HKEY_CURRENT_USER, "Software\\Microsoft\\MSInfo"}};
    // A key that does not open and an empty Path both lead on to the next place. When neither
    // place gives a path the result is empty, and FormCreate then keeps Button1 hidden.
    for (const Place &p : places) {
        TRegistry r;
        r.RootKey = p.root;
        if (r.OpenKey(p.key, false)) {
            std::string path = r.ReadString("Path");
            if (!path.empty())
                return path;
        }
    }
    return {};
}

std::string ClassesDefault(const std::string &key) {
    TRegistry r;
    r.RootKey = HKEY_CLASSES_ROOT;
    // A key that cannot be opened gives an empty string, which the callers catch with their length
    // tests before they build a command from it.
    return r.OpenKey(key, false) ? r.ReadString("") : std::string();
}

} // namespace

TApropos::TApropos(TComponent *owner) : TForm(owner) {
    Name = "Apropos";
    SetBorderStyle(bsDialog);
    BorderIcons = biMinimize | biMaximize;
    SetClientSize(409, 320);
    // The form sees each key before the focused control does, so Escape reaches FormKeyPress
    // although FormShow puts the focus on BitBtn1.
    KeyPreview = true;
    Position = poScreenCenter;
    Panel1 = Make<TPanel>(this, this, "Panel1", 8, 8, 393, 273);
    Panel1->SetBevelInner(bvRaised);
    Panel2 = Make<TPanel>(this, Panel1, "Panel2", 8, 8, 377, 81);
    Panel2->SetBevelOuter(bvLowered);
    Panel2->SetColor(clWhite);
    Label1 = MakeText(this, Panel2, "Label1", 3, 8, 369, 33, taCenter);
    // By the Windows font convention a negative height measures the characters themselves, without
    // the internal leading of the line.
    Styled(Label1, clRed, fsBold, -24);
    Label2 = MakeText(this, Panel2, "Label2", 3, 46, 369, 27, taCenter);
    Styled(Label2, clNavy, fsBold);
    Label6 = MakeText(this, Panel2, "Label6", 3, 66, 369, 17, taCenter);
    Styled(Label6, clNavy, fsBold);
    Image1 = Make<TImage>(this, Panel1, "Image1", 8, 96, 89, 81);
    Image1->SetStretch(true);
    Bevel1 = Make<TBevel>(this, Panel1, "Bevel1", 102, 96, 283, 129);
    Label3 = MakeText(this, Panel1, "Label3", 105, 100, 278, 17, taCenter);
    Styled(Label3, clWindowText, fsBold);
    Label4 = MakeText(this, Panel1, "Label4", 108, 116, 268, 75, taCenter);
    Label4->SetWordWrap(true);
    Label7 = MakeText(this, Panel1, "Label7", 112, 192, 129, 13, taRightJustify);
    Label9 = MakeText(this, Panel1, "Label9", 112, 208, 129, 13, taRightJustify);
    Label5 = MakeText(this, Panel1, "Label5", 112, 232, 129, 13, taRightJustify);
    // The table holds the addresses of the label members, so one loop can create each label, store
    // it in its member and give all three the same link look.
    struct Link {
        TLabel **label;
        const char *name;
        int top;
        const char *caption;
    } links[] = {{&Label8, "Label8", 192, "sorbane@example.org"},
                 {&Label10, "Label10", 208, "http://example.org"},
                 {&Label11, "Label11", 232, "The Sorbane team"}};
    for (const Link &l : links) {
        *l.label = MakeText(this, Panel1, l.name, 248, l.top, 129, 13, taLeftJustify);
        (*l.label)->SetCaption(l.caption);
        (*l.label)->Cursor = crHandPoint;
        Styled(*l.label, clBlue, fsUnderline);
    }
    Label12 = MakeText(this, Panel1, "Label12", 112, 250, 129, 13, taRightJustify);
    Label13 = MakeText(this, Panel1, "Label13", 248, 250, 129, 13, taLeftJustify);
    Button1 = Make<TButton>(this, Panel1, "Button1", 8, 184, 89, 17);
    Button1->Cursor = crHandPoint;
    // Stays hidden until FormCreate has found a tool path to start.
    Button1->SetVisible(false);
    Button2 = Make<TButton>(this, Panel1, "Button2", 8, 208, 89, 17);
    Button2->Cursor = crHandPoint;
    BitBtn1 = Make<TBitBtn>(this, this, "BitBtn1", 200, 288, 105, 25);
    BitBtn1->SetKind(bkOK);

    OnCreate = Method(this, &TApropos::FormCreate);
    OnShow = Method(this, &TApropos::FormShow);
    OnClose = Method(this, &TApropos::FormClose);
    OnDestroy = Method(this, &TApropos::FormDestroy);
    OnKeyPress = Method(this, &TApropos::FormKeyPress);
    Button1->OnClick = Method(this, &TApropos::Button1Click);
    Button2->OnClick = Method(this, &TApropos::Button2Click);
    Label8->OnClick = Method(this, &TApropos::Label8Click);
    Label10->OnClick = Method(this, &TApropos::Label10Click);
    Label11->OnClick = Method(this, &TApropos::Label11Click);
}

// Defined here because the header only declares TMessages, and the unique_ptr needs the complete
// type to delete it.
TApropos::~TApropos() = default;

void TApropos::FormCreate(TObject *) {
    about_ = std::make_unique<TMessages>(0);
    toolPath_ = ReadToolPath();
    Button1->SetVisible(!toolPath_.empty());
}

std::string TApropos::BuildMonth(const char *monthNames) {
    char abbreviation[16] = {};
    int day = 0, year = 0;
    // The width of 15 leaves room for the closing NUL in the 16 bytes. The blanks before the day
    // are skipped, so the date splits into its month word, 8 and 2007. An unknown month word
    // leaves month at -1 and the result empty.
    std::sscanf(kBuildDate, "%15s %d %d", abbreviation, &day, &year);
    int month = -1;
    for (int m = 0; m < 12; ++m)
        if (std::strcmp(abbreviation, kMonths[m]) == 0)
            month = m;
    TArray<char *> names(12);
    // The names are separate texts that FreeTexts has to release, so the chosen one is copied into
    // out first. For the December build date month is 11, which picks the twelfth line of the
    // message.
    SplitChar(names, monthNames ? monthNames : "", '\n');
    std::string out;
    if (month >= 0 && month < static_cast<int>(names.Count()))
        out = names.At(month);
    FreeTexts(names);
    return out;
}

void TApropos::FormShow(TObject *) {
    char path[300];
    // The path is built again at each showing, so a changed language takes effect the next time
    // the box opens.
    std::snprintf(path, sizeof path, "MSG\\%s\\%s.MSG", gConfig[CFG_LANGUAGE], "ABOUT");
    about_->Open(path, 0);
    // The formats have to be in place before the first GetText with arguments, which is the one
    // for the date.
    about_->SetArgFormats(kAboutFormats);
    about_->debug = (gProgramFlags & FLAG_DEBUG) ? 1 : 0;

    char abbreviation[16] = {};
    int day = 0, year = 0;
    std::sscanf(kBuildDate, "%15s %d %d", abbreviation, &day, &year);
    const std::string month = BuildMonth(about_->GetText(MSG_MONTHS));

    Label1->SetCaption(Application->Title);
    // Following the format of message 6, the arguments appear as 08, the month name, 2007 and
    // 15:15:15.
    Label2->SetCaption(about_->GetText(MSG_DATE, day, month, year, kBuildTime));
    Label3->SetCaption(about_->GetText(MSG_YEAR, year));
    const std::pair<TLabel *, uint32_t> texts[] = {{Label4, MSG_TEXT},   {Label7, MSG_LINE4}, {Label9, MSG_LINE5},
                                                   {Label5, MSG_LINE7},  {Label12, MSG_LINE9}, {Label13, MSG_LINE10}};
    for (const auto &[label, n] : texts)
        label->SetCaption(about_->GetText(n));

    // The compact layout leaves out the last line of the box.
    const bool compact = Label13->Caption() == "?";
    // The test reads the caption that the loop above has just set, so it must stay below it. A
    // text of a single question mark hides the Label12 and Label13 row, makes the panel and Label5
    // 10 pixels lower and moves the OK button up by 10, from 282 to 272.
    Label12->SetVisible(!compact);
    Label13->SetVisible(!compact);
    SetHeight(compact ? 331 : 340);
    Panel1->SetHeight(compact ? 257 : 267);
    Label5->SetHeight(compact ? 17 : 27);
    BitBtn1->SetTop(compact ? 272 : 282);

    Label6->SetCaption(about_->GetText(MSG_NAME));
    Button1->SetCaption(about_->GetText(MSG_TOOL));
    Button2->SetCaption(about_->GetText(MSG_BUTTON2));
    BitBtn1->SetCaption(about_->GetText(MSG_OK));
    SetActiveControl(BitBtn1);
}

void TApropos::FormClose(TObject *, TCloseAction &) { PlaySoundNumber(SND_CLOSE, 1); }

void TApropos::FormDestroy(TObject *) { about_.reset(); }

void TApropos::FormKeyPress(TObject *, char &Key) {
    if (Key == 27)
        Close();
}

void TApropos::Button1Click(TObject *) {
    Close();
    // The tool runs detached, so it does not depend on this program. Its path is passed twice: as
    // the file to start and as the first argument, which by convention names the program.
    platform::Spawn(platform::P_DETACH, toolPath_, {toolPath_, ""});
}

void TApropos::Button2Click(TObject *) {}

void TApropos::Label8Click(TObject *) { SendMail(Label8->Caption()); }

void TApropos::Label10Click(TObject *) {
    // Two lookups are needed: the extension gives the name of a file type, and the open command is
    // registered under that type. With a type of htmlfile the second key is
    // \htmlfile\shell\open\command. A result of at most one character counts as missing, and the
    // click does nothing.
    const std::string type = ClassesDefault("\\.htm");
    if (type.size() <= 1)
        return;
    const std::string command = ClassesDefault("\\" + type + "\\shell\\open\\command");
    if (command.size() > 1)
        StartRegistered(command, Label10->Caption());
}

void TApropos::Label11Click(TObject *) { SendMail(about_->GetText(MSG_MAIL_TO)); }

void TApropos::SendMail(const std::string &address) {
    const std::string command = ClassesDefault("\\mailto\\shell\\open\\command");
    if (command.size() <= 1)
        return;
    // Keeps whatever the registered command puts directly before its placeholder. If the last word
    // is /url:%1, the prefix is /url: and the argument becomes /url:mailto: followed by the
    // address and subject. A last word without a percent sign gives no prefix.
    const size_t blank = command.rfind(' ');
    const std::string word = blank == std::string::npos ? command : command.substr(blank + 1);
    const size_t percent = word.rfind('%');
    const std::string prefix = percent == std::string::npos ? std::string() : word.substr(0, percent);
    const std::string argument = prefix + "mailto:" + address + "?Subject=" + Application->Title + " [" +
                                 Label6->Caption() + "]";
    StartRegistered(command, argument);
}

void TApropos::StartRegistered(const std::string &command, const std::string &argument) {
    std::string program = command;
    // For a quoted command the program is the text between the first and the last quote, so
    // "C:\Mail\app.exe" /url:%1 gives C:\Mail\app.exe. If the opening quote is the only one, last
    // is 0 and the rest of the text is taken.
    if (!command.empty() && command[0] == '"') {
        const size_t last = command.rfind('"');
        program = last > 0 ? command.substr(1, last - 1) : command.substr(1);
    }
    // A negative result means that nothing was started, and the box then stays open.
    if (platform::Spawn(platform::P_NOWAIT, program, {program, argument}) >= 0)
        BitBtn1->Click();
}
