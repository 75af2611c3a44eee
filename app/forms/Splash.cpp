/*
 * Builds a borderless window with a picture and two labels over it, and lets a timer end its life.
 * ShowSplash creates the form and fills in its contents before showing it; FormCreate starts the
 * timer, whose tick calls Close, and FormClose turns that close into destruction. The destructor
 * then clears the global pointer, so a pointer returned by ShowSplash must not be used once the
 * window has closed. ProductPicturePath needs no window and only builds a file name.
 */
#include "app/forms/Splash.h"

#include "foundation/CommonCatalogue.h"
#include "foundation/Messages.h"
#include "foundation/Product.h"
#include "platform/files/FileSystem.h"
#include "platform/files/Path.h"

TWinSplash *WinSplash = nullptr;

namespace {
constexpr int kWidth = 417, kHeight = 292, kCloseAfterMs = 4000;

TLabel *OverLabel(TWinSplash *form, const char *name, int top, int height, int pixels, TFontStyles style) {
    auto *l = new TLabel(form);
    l->Name = name;
    l->SetParent(form);
    l->SetAutoSize(false);
    l->SetBounds(8, top, kWidth - 16, height);
    l->SetAlignment(taCenter);
    l->SetWordWrap(true);
    l->SetTransparent(true);
    TFont f;
    f.SetName("Albertus Extra Bold");
    // A negative font height asks for the character height without the internal leading, so 32
    // gives larger glyphs than a cell height of 32.
    f.SetHeight(-pixels);
    f.SetColor(clBlack);
    f.SetStyle(style);
    l->SetFont(f);
    return l;
}
} // namespace

TWinSplash::TWinSplash(TComponent *owner) : TForm(owner) {
    Name = "WinSplash";
    // No border and no caption; above the other windows, centred on the screen.
    SetBorderStyle(bsNone);
    FormStyle = fsStayOnTop;
    Position = poScreenCenter;
    SetClientSize(kWidth, kHeight);
    Image1 = new TImage(this);
    Image1->Name = "Image1";
    Image1->SetParent(this);
    Image1->SetAlign(alClient);
    Image1->SetStretch(true);
    Label1 = OverLabel(this, "Label1", 90, 80, 32, fsBold);
    Label2 = OverLabel(this, "Label2", 180, 60, 16, fsBold | fsItalic);
    Timer1 = new TTimer(this);
    Timer1->Name = "Timer1";
    Timer1->SetInterval(kCloseAfterMs);
    Timer1->OnTimer = Method(this, &TWinSplash::Timer1Timer);
    OnCreate = Method(this, &TWinSplash::FormCreate);
    OnClose = Method(this, &TWinSplash::FormClose);
}

TWinSplash::~TWinSplash() {
    // A later ShowSplash may already have stored a newer window here; destroying the older one
    // must leave that pointer alone.
    if (WinSplash == this)
        WinSplash = nullptr;
}

void TWinSplash::FormCreate(TObject *) { Timer1->SetEnabled(true); }

void TWinSplash::Timer1Timer(TObject *) {
    // Stopped first so that no second tick can arrive while the form is closing.
    Timer1->SetEnabled(false);
    Close();
}

// Without caFree a closed form would only be hidden and would stay allocated.
void TWinSplash::FormClose(TObject *, TCloseAction &Action) { Action = caFree; }

TWinSplash *ShowSplash(const std::string &title, const std::string &text, const std::string &bitmapPath) {
    WinSplash = NewForm<TWinSplash>(Application);
    // A missing picture is no error: the window then shows just its two texts.
    if (!bitmapPath.empty() && platform::IsRegularFile(bitmapPath))
        WinSplash->Image1->Picture()->LoadFromFile(platform::ResolvePath(bitmapPath));
    WinSplash->Label1->SetCaption(title);
    WinSplash->Label2->SetCaption(text);
    WinSplash->Show();
    // Paints now; otherwise the first painting would wait until the message loop runs again.
    WinSplash->Update();
    return WinSplash;
}

std::string ProductPicturePath() {
    std::string product = gProduct && gProduct->fileName.Count() > 0 ? gProduct->fileName.At(0) : "";
    // "DEMO.X" becomes "DEMO"; without a dot, find gives npos and substr keeps the whole name.
    product = product.substr(0, product.find('.'));
    const std::string name = gMessages ? std::string(gMessages->GetText(2, product)) : std::string();
    return "BMP\\" + name + ".BMP";
}
