/*
 * Provides two picture buttons: one built on TButton that takes its look and result from a kind,
 * and one built on TGraphicControl that can stay down as one of a group. Lookup functions turn a
 * kind into a glyph, a caption and a modal result, which SetKind copies into the button together.
 * Both buttons paint their content through DrawGlyphAndCaption, which centres picture and text as
 * one block. The speed button's mouse handlers record the pointer's state in flags and ask for a
 * repaint; Paint combines those flags with the group state that Click changes through SetDown.
 */
#include "platform/forms/Buttons.h"

#include <array>

#include "platform/forms/Forms.h"
#include "platform/forms/Theme.h"

namespace platform {

namespace {

// Each letter used in the drawings below needs its entry here; the dot has none.
const char *const kPalette = "G 008000 g 00C000 R C00000 r FF4040 B 000080 b 4040FF K 000000 "
                             "W FFFFFF Y C0C000 D 804000 d C08040 S 808080";

// Our own 16 by 16 drawings of the button kinds.
const char *const kOk[] = {
    "................", "................", "..............g.", ".............gG.",
    "............gGG.", "...........gGG..", "..........gGG...", ".g.......gGG....",
    ".Gg.....gGG.....", ".GGg...gGG......", "..GGg.gGG.......", "...GGgGG........",
    "....GGGG........", ".....GG.........", "................", "................"};
const char *const kCancel[] = {
    "................", "................", "...rR......Rr...", "...RRr....rRR...",
    "....RRr..rRR....", ".....RRrrRR.....", "......RRRR......", "......RRRR......",
    ".....RRrrRR.....", "....RRr..rRR....", "...RRr....rRR...", "...rR......Rr...",
    "................", "................", "................", "................"};
const char *const kHelp[] = {
    "................", ".....bBBBb......", "....BB...BB.....", "....BB...BB.....",
    ".........BB.....", "........BB......", ".......BB.......", "......BB........",
    "......BB........", "................", "......BB........", "......BB........",
    "................", "................", "................", "................"};
const char *const kNo[] = {
    "................", ".....RRRRRR.....", "...RRrrrrrrRR...", "..RRr......rRR..",
    "..Rr......rRrR..", ".RR......rRr.RR.", ".Rr.....rRr..rR.", ".Rr....rRr...rR.",
    ".Rr...rRr....rR.", ".Rr..rRr.....rR.", ".RR.rRr......RR.", "..RrRr......rR..",
    "..RRr......rRR..", "...RRrrrrrrRR...", ".....RRRRRR.....", "................"};
const char *const kClose[] = {
    "................", "....DDDDDDDD....", "....DddddddD....", "....DddddddD....",
    "....DddddddD....", "....DddddddD....", "....DddddddD....", "....DddddKdD....",
    "....DddddKdD....", "....DddddddD....", "....DddddddD....", "....DddddddD....",
    "....DddddddD....", "...SDDDDDDDDS...", "................", "................"};
const char *const kAbort[] = {
    "................", ".....RRRRRR.....", "....RRRRRRRR....", "...RRRRRRRRRR...",
    "..RRRWWRRWWRRR..", "..RRRRWWWWRRRR..", "..RRRRRWWRRRRR..", "..RRRRWWWWRRRR..",
    "..RRRWWRRWWRRR..", "...RRRRRRRRRR...", "....RRRRRRRR....", ".....RRRRRR.....",
    "................", "................", "................", "................"};
const char *const kRetry[] = {
    "................", "......GGGGG.....", "....GGg...gGG...", "...Gg.......GG..",
    "..GG.........G..", "..G..........G..", "..G.......GGGGGG", "..G........GGGG.",
    "..G.........GG..", "..GG............", "...Gg.......gG..", "....GGg...gGG...",
    "......GGGGG.....", "................", "................", "................"};
const char *const kIgnore[] = {
    "................", "................", "......K.........", "......KK........",
    "......KKK.......", "KKKKKKKKKK......", "KKKKKKKKKKK.....", "KKKKKKKKKK......",
    "......KKK...S...", "......KK....S...", "......K.....S...", "............S...",
    "............S...", "................", "................", "................"};
const char *const kAll[] = {
    "................", "................", "........g.....g.", ".......gG....gG.",
    "......gGG...gGG.", ".....gGG...gGG..", ".g..gGG...gGG...", ".GggGG...gGG....",
    ".GGGG...gGG.....", "..GG.g.gGG......", ".....GgGG.......", "......GGG.......",
    ".......G........", "................", "................", "................"};

// The bare pointer carries no length, so each drawing must have the 16 rows that the fixed count
// promises.
void MakeGlyph(TBitmap &out, const char *const *rows) { theme::PictureFromArt(out, rows, 16, kPalette); }

} // namespace

// Builds all the drawings on the first call and afterwards returns references into the same static
// table, so callers may keep the reference but share the bitmap. The slot of bkCustom is left
// unfilled and stays empty. The kind is used directly as an index: bkCustom is 0 and bkAll is 10,
// hence 11 slots, and a new kind needs a larger array as well as a line below.
const TBitmap &KindGlyph(TBitBtnKind kind) {
    static std::array<TBitmap, 11> glyphs;
    static bool made = false;
    if (!made) {
        made = true;
        MakeGlyph(glyphs[bkOK], kOk);
        // OK and Yes share one drawing.
        MakeGlyph(glyphs[bkYes], kOk);
        MakeGlyph(glyphs[bkCancel], kCancel);
        MakeGlyph(glyphs[bkHelp], kHelp);
        MakeGlyph(glyphs[bkNo], kNo);
        MakeGlyph(glyphs[bkClose], kClose);
        MakeGlyph(glyphs[bkAbort], kAbort);
        MakeGlyph(glyphs[bkRetry], kRetry);
        MakeGlyph(glyphs[bkIgnore], kIgnore);
        MakeGlyph(glyphs[bkAll], kAll);
    }
    return glyphs[kind];
}

// An ampersand marks the accelerator letter that follows it; OK, Cancel and Abort have none.
// bkCustom reaches the default and gets an empty string.
const char *KindCaption(TBitBtnKind kind) {
    switch (kind) {
    case bkOK:
        return "OK";
    case bkCancel:
        return "Cancel";
    case bkHelp:
        return "&Help";
    case bkYes:
        return "&Yes";
    case bkNo:
        return "&No";
    case bkClose:
        return "&Close";
    case bkAbort:
        return "Abort";
    case bkRetry:
        return "&Retry";
    case bkIgnore:
        return "&Ignore";
    case bkAll:
        return "&All";
    default:
        return "";
    }
}

// Help and Close have no case and give mrNone like bkCustom. A Close button ends its form through
// TBitBtn::Click instead of through a result.
TModalResult KindModalResult(TBitBtnKind kind) {
    switch (kind) {
    case bkOK:
        return mrOk;
    case bkCancel:
        return mrCancel;
    case bkYes:
        return mrYes;
    case bkNo:
        return mrNo;
    case bkAbort:
        return mrAbort;
    case bkRetry:
        return mrRetry;
    case bkIgnore:
        return mrIgnore;
    case bkAll:
        return mrAll;
    default:
        return mrNone;
    }
}

// Lays out glyph, gap and caption as one block centred along the layout's axis, and centres each
// part by itself across it. With r from 0 to 100, a 16 wide glyph, spacing 4 and a 40 wide
// caption, the block is 60 wide and starts at 20: blGlyphLeft puts the glyph at 20 and the text at
// 40, blGlyphRight the text at 20 and the glyph at 64. A null or empty glyph takes no room and is
// not drawn.
void DrawGlyphAndCaption(TCanvas &canvas, TRect r, const TBitmap *glyph, const std::string &caption,
                         TButtonLayout layout, int spacing, bool enabled) {
    bool hasGlyph = glyph && !glyph->Empty();
    int gw = hasGlyph ? glyph->Width() : 0, gh = hasGlyph ? glyph->Height() : 0;
    // DT_CALCRECT draws nothing and writes the size the text needs into this rectangle; the large
    // width leaves room for long captions.
    TRect textSize{0, 0, 100000, 0};
    if (!caption.empty())
        canvas.DrawText(caption, textSize, DT_SINGLELINE | DT_CALCRECT);
    int tw = caption.empty() ? 0 : textSize.Width(), th = caption.empty() ? 0 : textSize.Height();
    // The spacing counts only when both parts are present; otherwise a lone glyph or caption would
    // sit off centre.
    int gap = hasGlyph && tw > 0 ? spacing : 0;
    int gx, gy, tx, ty;
    if (layout == blGlyphLeft || layout == blGlyphRight) {
        int total = gw + gap + tw;
        // A block wider than the rectangle gives a negative offset, as (40 - 60) / 2 = -10, so it
        // sticks out on both sides alike.
        int x = r.Left + (r.Width() - total) / 2;
        gy = r.Top + (r.Height() - gh) / 2;
        ty = r.Top + (r.Height() - th) / 2;
        if (layout == blGlyphLeft) {
            gx = x;
            tx = x + gw + gap;
        } else {
            tx = x;
            gx = x + tw + gap;
        }
    } else {
        // Every layout but left and right is stacked here, and of these only blGlyphTop puts the
        // glyph above the caption.
        int total = gh + gap + th;
        int y = r.Top + (r.Height() - total) / 2;
        gx = r.Left + (r.Width() - gw) / 2;
        tx = r.Left + (r.Width() - tw) / 2;
        if (layout == blGlyphTop) {
            gy = y;
            ty = y + gh + gap;
        } else {
            ty = y;
            gy = y + th + gap;
        }
    }
    if (hasGlyph) {
        if (enabled)
            canvas.Draw(gx, gy, *glyph);
        else
            theme::DisabledPicture(canvas, gx, gy, *glyph);
    }
    if (tw > 0) {
        TRect t = Bounds(tx, ty, tw, th);
        // A clear brush keeps the text from filling its background over the button's face. The
        // style is not restored, so a caller that fills afterwards must set its brush again.
        canvas.Brush.Style = bsClear;
        if (enabled)
            canvas.DrawText(caption, t, DT_SINGLELINE | DT_NOCLIP);
        else
            theme::DisabledText(canvas, caption, t, DT_SINGLELINE | DT_NOCLIP);
    }
}

} // namespace platform

// TBitBtn -----------------------------------------------------------------------------------

TBitBtn::TBitBtn(TComponent *owner) : TButton(owner) {}

// An unchanged kind returns early, which keeps a caption, glyph or result set by hand since. Going
// back to bkCustom alters none of those either: the button keeps what its former kind gave it.
void TBitBtn::SetKind(TBitBtnKind kind) {
    if (kind == kind_)
        return;
    if (kind != bkCustom) {
        // Both roles are assigned, not just switched on, so changing from bkOK to bkCancel also
        // takes the default role away.
        SetDefault(kind == bkOK || kind == bkYes);
        Cancel = kind == bkCancel || kind == bkNo;
        SetCaption(platform::KindCaption(kind));
        ModalResult = platform::KindModalResult(kind);
        glyph_.Assign(platform::KindGlyph(kind));
    }
    kind_ = kind;
    Invalidate();
}

// Leaves the kind alone, so a bkOK button can show another picture and still give its result.
void TBitBtn::SetGlyph(const TBitmap &glyph) {
    glyph_.Assign(glyph);
    if (!glyph_.Empty()) {
        // Set after the copy, so that nothing Assign brings along can replace these settings.
        glyph_.Transparent = true;
        glyph_.TransparentMode = tmAuto;
    }
    Invalidate();
}

// A Close button with a form closes it and skips TButton::Click altogether. Without a parent form
// it is handled like the other kinds.
void TBitBtn::Click() {
    if (kind_ == bkClose) {
        if (TCustomForm *form = ParentForm()) {
            // No member is touched after this call, which matters if closing the form also frees
            // the button.
            form->Close();
            return;
        }
    }
    TButton::Click();
}

// Moving the rectangle shifts glyph and caption together by one pixel, so their spacing holds
// while the button is pressed.
void TBitBtn::PaintContent(TCanvas &canvas, TRect r, bool pressed) {
    if (pressed)
        r = r.Offset(1, 1);
    platform::DrawGlyphAndCaption(canvas, r, &glyph_, Caption(), Layout, Spacing, EffectivelyEnabled());
}

void TBitBtn::Describe(TControlDescription &out) const {
    TButton::Describe(out);
    // The kind is written as its enum number, bkCancel as 2, so reordering the enum would change
    // the description.
    if (kind_ != bkCustom)
        out.Add("kind", std::to_string(kind_));
}

// TSpeedButton ------------------------------------------------------------------------------

TSpeedButton::TSpeedButton(TComponent *owner) : TGraphicControl(owner) { SetBounds(0, 0, 23, 22); }

void TSpeedButton::SetGlyph(const TBitmap &glyph) {
    glyph_.Assign(glyph);
    if (!glyph_.Empty()) {
        glyph_.Transparent = true;
        glyph_.TransparentMode = tmAuto;
    }
    Invalidate();
}

void TSpeedButton::SetFlat(bool v) {
    flat_ = v;
    Invalidate();
}

// Going down releases the other buttons with the same GroupIndex under the same parent; going up
// affects no other button. In group 0 a request to go down is turned into false, so such a button
// can't stay down. AllowAllUp is not consulted here but in Click, so code may release the last
// button of a group.
void TSpeedButton::SetDown(bool v) {
    if (GroupIndex == 0)
        v = false;
    if (v == down_)
        return;
    down_ = v;
    if (v && Parent()) {
        for (int i = 0; i < Parent()->ControlCount(); ++i)
            if (auto other = dynamic_cast<TSpeedButton *>(Parent()->Controls(i)))
                if (other != this && other->GroupIndex == GroupIndex && other->down_) {
                    // The released button gets no Click; just its state and its picture change.
                    other->down_ = false;
                    other->Invalidate();
                }
    }
    Invalidate();
}

// The group state changes before the base Click runs, so whatever that calls already sees the new
// Down(). Clicking a grouped button that is down leaves it down unless AllowAllUp is set, and the
// base Click runs even then.
void TSpeedButton::Click() {
    if (GroupIndex != 0) {
        if (!down_)
            SetDown(true);
        else if (AllowAllUp)
            SetDown(false);
    }
    TGraphicControl::Click();
}

void TSpeedButton::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    if (button == mbLeft) {
        // held_ means a left press is in progress, inside_ that the pointer is still over the
        // button; the pressed look needs both.
        held_ = inside_ = true;
        Invalidate();
    }
    TGraphicControl::MouseDown(button, shift, x, y);
}

void TSpeedButton::MouseMove(TShiftState shift, int x, int y) {
    if (held_) {
        // The coordinates are relative to the button: at a width of 23, x = 22 is inside and x =
        // 23 outside. A repaint is asked for only when the pointer crosses the edge, not on each
        // move.
        bool in = x >= 0 && y >= 0 && x < Width() && y < Height();
        if (in != inside_) {
            inside_ = in;
            Invalidate();
        }
    }
    TGraphicControl::MouseMove(shift, x, y);
}

void TSpeedButton::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    if (button == mbLeft) {
        // inside_ may stay set, since Paint ignores it without held_ and the next press sets both
        // again.
        held_ = false;
        Invalidate();
    }
    TGraphicControl::MouseUp(button, shift, x, y);
}

void TSpeedButton::MouseEnter() {
    hot_ = true;
    // Paint looks at hot_ only for flat buttons, so the others need no repaint here.
    if (flat_)
        Invalidate();
}

void TSpeedButton::MouseLeave() {
    hot_ = false;
    if (flat_)
        Invalidate();
}

void TSpeedButton::Paint(TCanvas &canvas) {
    TRect r = ClientRect();
    // down_ alone is enough for the pressed look, so a grouped button stays sunken when the mouse
    // is elsewhere.
    bool pressed = (held_ && inside_) || down_;
    canvas.Brush = TBrush{clBtnFace, bsSolid};
    canvas.FillRect(r);
    // The order decides the edge: pressed wins over every style, then a button that isn't flat
    // gets its raised edge, and a flat one gets a frame only while hovered and enabled. The two
    // Frame3D calls differ in the order of their colours, which turns sunken into raised.
    if (pressed) {
        platform::theme::Frame3D(canvas, r, clBtnShadow, clBtnHighlight);
    } else if (!flat_) {
        platform::theme::RaisedEdge(canvas, r);
    } else if (hot_ && EffectivelyEnabled()) {
        platform::theme::Frame3D(canvas, r, clBtnHighlight, clBtnShadow);
    }
    if (pressed)
        r = r.Offset(1, 1);
    platform::DrawGlyphAndCaption(canvas, r, &glyph_, Caption(), Layout, Spacing, EffectivelyEnabled());
}

void TSpeedButton::Describe(TControlDescription &out) const {
    TGraphicControl::Describe(out);
    if (down_)
        out.Add("down", "1");
}
