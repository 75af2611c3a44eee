/*
 * Builds the main window and routes its events. The constructor creates the picture, the panels,
 * the menu and the timer, most of them hidden or disabled until other code needs them, and binds
 * the handlers last. Several buttons exist twice, once on Panel1 and once on the side panel
 * Panel11, and each such pair shares a handler. Dispatch takes three private window messages to
 * their methods and leaves the rest to the form. The destructor frees the log of the current user.
 */
#include "app/sorbane.h"

#include "platform/media/MediaPlayer.h"

// These globals start out null or false, so code that uses them has to run after they have been
// set.
TSorWin *SorWin = nullptr;
ioIsam *gGroupTable = nullptr;
ioIsam *gUserTable = nullptr;
TBFile *gHistoryFile = nullptr;
bool gRunningFromCD = false;

namespace {

template <class T> T *Make(TComponent *owner, TWinControl *parent, const char *name) {
    T *c = new T(owner);
    c->Name = name;
    // The parent may be null, for a component that has no place on a form.
    if (parent)
        c->SetParent(parent);
    return c;
}

TMenuItem *MenuItem(TComponent *owner, TMenuItem *parent, const char *name, const char *caption) {
    // The item is added at the end of its parent, so the order of the calls in the constructor is
    // the order in the menu.
    auto *item = new TMenuItem(owner);
    item->Name = name;
    item->SetCaption(caption);
    parent->Add(item);
    return item;
}

} // namespace

// The form's designed layout.
TSorWin::TSorWin(TComponent *owner) : TForm(owner) {
    Name = "SorWin";
    SetCaption("Sorbane");
    SetClientWidth(759);
    SetClientHeight(548);
    SetColor(clWhite);
    // Lets the form's OnKeyPress see a key before the focused control gets it.
    KeyPreview = true;
    Position = poScreenCenter;
    BorderIcons = biSystemMenu | biMinimize;

    Image = Make<TImage>(this, this, "Image");
    // The picture fills whatever the aligned controls leave free. It is disabled, so it takes no
    // mouse input itself.
    Image->SetAlign(alClient);
    Image->SetEnabled(false);

    Panel11 = Make<TPanel>(this, this, "Panel11");
    Panel11->SetVisible(false);
    Panel11->SetBevelInner(bvRaised);
    // A custom kind is skipped, so such a button has no standard caption, picture or result until
    // something sets them.
    auto button = [this](const char *name, TWinControl *parent, TBitBtnKind kind) {
        TBitBtn *b = Make<TBitBtn>(this, parent, name);
        if (kind != bkCustom)
            b->SetKind(kind);
        return b;
    };
    BitBtn3 = button("BitBtn3", Panel11, bkHelp);
    BitBtn4 = button("BitBtn4", Panel11, bkOK);
    BitBtn7 = button("BitBtn7", Panel11, bkCancel);
    // Has to follow the kind, which brings its own caption. The button keeps the cancel kind and
    // only reads Exit.
    BitBtn7->SetCaption("&Exit");
    BitBtn9 = button("BitBtn9", Panel11, bkCustom);
    BitBtn9->SetVisible(false);
    BitBtn9->SetEnabled(false);
    BitBtn5 = button("BitBtn5", Panel11, bkCustom);
    BitBtn5->SetEnabled(false);
    BitBtn6 = button("BitBtn6", Panel11, bkCustom);
    // The side panel: the step buttons one under the other, Help first and Stop last.
    Panel11->SetBounds(864, 0, 136, 684);
    // Buttons are 34 high with a pitch of 46, so the tops run 12, 58, 104, 150, 196, 242. BitBtn9
    // is hidden but keeps its slot at 150, and the buttons below it do not move when it appears.
    int row = 0;
    for (TBitBtn *b : {BitBtn3, BitBtn4, BitBtn7, BitBtn9, BitBtn5, BitBtn6})
        b->SetBounds(8, 12 + 46 * row++, 120, 34);

    StatusBar = Make<TStatusBar>(this, this, "StatusBar");
    StatusBar->SetAlign(alBottom);
    for (int i = 0; i < 5; ++i)
        StatusBar->AddPanel().Alignment = taCenter;
    // In simple mode the bar shows one single text; the five centred panels come into view when
    // the mode is switched off.
    StatusBar->SetSimplePanel(true);

    PanelInfo = Make<TPanel>(this, this, "PanelInfo");
    PanelInfo->SetVisible(false);
    PanelInfo->SetColor(clAqua);
    InfoText = Make<TRichEdit>(this, PanelInfo, "InfoText");
    InfoText->ReadOnly = true;

    MediaPlayer = Make<TMediaPlayer>(this, this, "MediaPlayer");
    // The player has no visible part here and reports back through MediaPlayerNotify.
    MediaPlayer->SetVisible(false);
    MediaPlayer->SetVisibleButtons(MPButton(btPlay));
    MediaPlayer->OnNotify = Method(this, &TSorWin::MediaPlayerNotify);

    Panel1 = Make<TPanel>(this, this, "Panel1");
    Panel1->SetVisible(false);
    Label = Make<TLabel>(this, Panel1, "Label");
    SpeedButton1 = Make<TSpeedButton>(this, Panel1, "SpeedButton1");
    Panel2 = Make<TPanel>(this, Panel1, "Panel2");
    Panel4 = Make<TPanel>(this, Panel1, "Panel4");
    Label40 = Make<TRichEdit>(this, Panel4, "Label40");
    BitBtn1 = button("BitBtn1", Panel1, bkCustom);
    BitBtn1->SetCaption("&Next");
    BitBtn2 = button("BitBtn2", Panel1, bkCustom);
    BitBtn2->SetCaption("&Stop");
    // Despite their names these members are rich edit controls, not labels. The table lets the
    // loop store each one in its member and name it from its index, Label1 to Label6.
    TRichEdit **labels[] = {&Label1, &Label2, &Label3, &Label4, &Label5, &Label6};
    for (int i = 0; i < 6; ++i)
        *labels[i] = Make<TRichEdit>(this, Panel1, ("Label" + std::to_string(i + 1)).c_str());
    BitBtn8 = button("BitBtn8", Panel1, bkCustom);
    BitBtn8->SetCaption("&Prev");
    BitBtn10 = button("BitBtn10", Panel1, bkCustom);
    BitBtn10->SetCaption("Exit");
    TButton **buttons[] = {&Button1, &Button2, &Button3, &Button4, &Button5, &Button6};
    // The Tag numbers the buttons 1 to 6, by which the shared ButtonClick can tell them apart.
    for (int i = 0; i < 6; ++i) {
        *buttons[i] = Make<TButton>(this, Panel1, ("Button" + std::to_string(i + 1)).c_str());
        (*buttons[i])->Tag = i + 1;
    }

    MainMenu = new TMainMenu(this);
    MainMenu->Name = "MainMenu";
    TMenuItem *top = MainMenu->Items();
    Language = MenuItem(this, top, "Language", "&Language");
    Config = MenuItem(this, top, "Config", "&Config");
    // Config and Option start out hidden, and with Option its items Reset and Messages.
    Config->SetVisible(false);
    Option = MenuItem(this, top, "Option", "&Option");
    Option->SetVisible(false);
    Reset = MenuItem(this, Option, "Reset", "&Reset");
    Reset->SetEnabled(false);
    Messages = MenuItem(this, Option, "Messages", "&Messages");
    Help = MenuItem(this, top, "Help", "&Help");
    Topics = MenuItem(this, Help, "Topics", "&Topics");
    // A caption of a single hyphen makes the item a separator line.
    N1 = MenuItem(this, Help, "N1", "-");
    AboutMe = MenuItem(this, Help, "AboutMe", "&About");
    Quit = MenuItem(this, top, "Quit", "&Quit");
    SetMenu(MainMenu);

    Timer = new TTimer(this);
    Timer->Name = "Timer";
    // The timer is set up stopped. Once enabled it calls CommencerClick every 3000 milliseconds
    // until it is disabled again.
    Timer->SetEnabled(false);
    Timer->SetInterval(3000);

    // Event bindings.
    OnCreate = Method(this, &TSorWin::FormCreate);
    OnShow = Method(this, &TSorWin::FormShow);
    OnCloseQuery = Method(this, &TSorWin::FormCloseQuery);
    OnClose = Method(this, &TSorWin::FormClose);
    OnDestroy = Method(this, &TSorWin::FormDestroy);
    OnKeyPress = Method(this, &TSorWin::FormKeyPress);
    // The pairs join a button on Panel1 with its twin on Panel11, here BitBtn1 and BitBtn5. A
    // change to one of these handlers therefore affects both panels.
    BitBtn1->OnClick = BitBtn5->OnClick = Method(this, &TSorWin::BitBtn1Click);
    BitBtn8->OnClick = BitBtn9->OnClick = Method(this, &TSorWin::BitBtn8Click);
    BitBtn7->OnClick = BitBtn10->OnClick = Method(this, &TSorWin::BitBtn7Click);
    BitBtn4->OnClick = Method(this, &TSorWin::BitBtn4Click);
    BitBtn2->OnClick = BitBtn6->OnClick = Method(this, &TSorWin::BitBtn2Click);
    BitBtn3->OnClick = Method(this, &TSorWin::BitBtn3Click);
    Config->OnClick = Method(this, &TSorWin::ConfigClick);
    Reset->OnClick = Method(this, &TSorWin::ResetClick);
    Messages->OnClick = Method(this, &TSorWin::MessagesClick);
    Topics->OnClick = Method(this, &TSorWin::TopicsClick);
    AboutMe->OnClick = Method(this, &TSorWin::AboutMeClick);
    Quit->OnClick = Method(this, &TSorWin::QuitClick);
    for (TButton *b : {Button1, Button2, Button3, Button4, Button5, Button6})
        b->OnClick = Method(this, &TSorWin::ButtonClick);
    SpeedButton1->OnClick = Method(this, &TSorWin::SpeedButton1Click);
    InfoText->OnMouseDown = Method(this, &TSorWin::InfoTextMouseDown);
    Timer->OnTimer = Method(this, &TSorWin::CommencerClick);
}

// A training still running when the window goes (the program ended without closing it) frees
// its log.
TSorWin::~TSorWin() { CurrentUser.FreeLog(); }

// The message map: the scene engine's and the user list's messages; everything else goes to
// the form's own handling.
void TSorWin::Dispatch(TMessage &message) {
    // The three private messages end here and are not passed on to the form. The default branch
    // must stay, since without it the form would lose all its ordinary messages.
    switch (message.Msg) {
    case WM_SPRITE_ACTION:
        SpriteActionChosen();
        break;
    case WM_SCENE_DONE:
        SceneFinished();
        break;
    case WM_START_TRAINING:
        StartTraining();
        break;
    default:
        TForm::Dispatch(message);
    }
}
