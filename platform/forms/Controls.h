#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/forms/Component.h"
#include "platform/forms/Messages.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Types.h"

class TWinControl;
class TCustomForm;
class TPopupMenu;

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };
enum TAlignment { taLeftJustify, taRightJustify, taCenter };
enum TTextLayout { tlTop, tlCenter, tlBottom };
enum TMouseButton { mbLeft, mbRight, mbMiddle };

using TShiftState = uint16_t;
constexpr TShiftState ssShift = 1, ssAlt = 2, ssCtrl = 4, ssLeft = 8, ssRight = 16, ssMiddle = 32,
                      ssDouble = 64;

using TCursor = int;
constexpr TCursor crDefault = 0, crNone = -1, crArrow = -2, crCross = -3, crIBeam = -4,
                  crSizeNESW = -6, crSizeNS = -7, crSizeNWSE = -8, crSizeWE = -9, crUpArrow = -10,
                  crHourGlass = -11, crDrag = -12, crNoDrop = -13, crHSplit = -14, crVSplit = -15,
                  crMultiDrag = -16, crSQLWait = -17, crNo = -18, crAppStart = -19, crHelp = -20,
                  crHandPoint = -21, crSizeAll = -22;

using TModalResult = int;
constexpr TModalResult mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5,
                       mrYes = 6, mrNo = 7, mrAll = 8;

// Virtual key codes.
constexpr uint16_t VK_BACK = 0x08, VK_TAB = 0x09, VK_RETURN = 0x0D, VK_SHIFT = 0x10,
                   VK_CONTROL = 0x11, VK_MENU = 0x12, VK_ESCAPE = 0x1B, VK_SPACE = 0x20,
                   VK_PRIOR = 0x21, VK_NEXT = 0x22, VK_END = 0x23, VK_HOME = 0x24, VK_LEFT = 0x25,
                   VK_UP = 0x26, VK_RIGHT = 0x27, VK_DOWN = 0x28, VK_INSERT = 0x2D,
                   VK_DELETE = 0x2E, VK_F1 = 0x70, VK_F10 = 0x79;

using TMouseEvent = std::function<void(TObject *Sender, TMouseButton Button, TShiftState Shift,
                                       int X, int Y)>;
using TMouseMoveEvent = std::function<void(TObject *Sender, TShiftState Shift, int X, int Y)>;
using TKeyEvent = std::function<void(TObject *Sender, uint16_t &Key, TShiftState Shift)>;
using TKeyPressEvent = std::function<void(TObject *Sender, char &Key)>;

// Size limits of a control; 0 means none.
struct TSizeConstraints {
    int MinWidth = 0, MinHeight = 0, MaxWidth = 0, MaxHeight = 0;
};

// What a control shows to the test driver and the text dump: name/value pairs and item texts.
struct TControlDescription {
    std::vector<std::pair<std::string, std::string>> values;
    std::vector<std::string> items;
    void Add(std::string key, std::string value) { values.emplace_back(std::move(key), std::move(value)); }
};

// A visible element of a form: bounds in its parent's client area, visibility, enabled state,
// a caption, a font and a colour, a cursor, a hint and the mouse events.
class TControl : public TComponent {
public:
    explicit TControl(TComponent *owner);
    ~TControl() override;
    const char *ClassName() const override { return "TControl"; }

    TWinControl *Parent() const { return parent_; }
    virtual void SetParent(TWinControl *parent);
    // The form this control stands on (itself for a form), or null.
    TCustomForm *ParentForm() const;

    int Left() const { return left_; }
    int Top() const { return top_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    void SetLeft(int v) { SetBounds(v, top_, width_, height_); }
    void SetTop(int v) { SetBounds(left_, v, width_, height_); }
    void SetWidth(int v) { SetBounds(left_, top_, v, height_); }
    void SetHeight(int v) { SetBounds(left_, top_, width_, v); }
    virtual void SetBounds(int left, int top, int width, int height);
    TRect BoundsRect() const { return Bounds(left_, top_, width_, height_); }
    virtual int ClientWidth() const { return width_; }
    virtual int ClientHeight() const { return height_; }
    virtual void SetClientWidth(int v) { SetWidth(v); }
    virtual void SetClientHeight(int v) { SetHeight(v); }
    void SetClientSize(int w, int h) {
        SetClientWidth(w);
        SetClientHeight(h);
    }
    TRect ClientRect() const { return Bounds(0, 0, ClientWidth(), ClientHeight()); }
    // Where the client area's (0, 0) lies inside the control (forms and bordered panels differ).
    virtual TPoint ClientOrigin() const { return {0, 0}; }
    TSizeConstraints Constraints;

    TAlign Align() const { return align_; }
    void SetAlign(TAlign align);

    // Coordinates: client of this control <-> screen, and <-> the form's client area.
    virtual TPoint ClientToScreen(TPoint p) const;
    TPoint ScreenToClient(TPoint p) const;
    TPoint ClientToForm(TPoint p) const;

    bool Visible() const { return visible_; }
    virtual void SetVisible(bool visible);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    // Visible itself and through all its parents, on a form that is showing.
    bool Showing() const;
    bool Enabled() const { return enabled_; }
    virtual void SetEnabled(bool enabled);
    // Enabled itself and through all its parents.
    bool EffectivelyEnabled() const;

    const std::string &Caption() const { return caption_; }
    void SetCaption(std::string_view caption);
    const std::string &Text() const { return caption_; }
    void SetText(std::string_view text) { SetCaption(text); }

    TFont *Font() { return &font_; }
    const TFont *Font() const { return &font_; }
    void SetFont(const TFont &font) { font_.Assign(font); }
    // While true the control takes its parent's font (changing Font makes it false).
    bool ParentFont() const { return parentFont_; }
    void SetParentFont(bool v);
    TColor Color() const { return color_; }
    void SetColor(TColor color);
    bool ParentColor() const { return parentColor_; }
    void SetParentColor(bool v);

    TCursor Cursor = crDefault;
    std::string Hint;
    void SetShowHint(bool v) {
        showHint_ = v;
        parentShowHint_ = false;
    }
    bool ShowHint() const;
    bool ParentShowHint() const { return parentShowHint_; }
    void SetParentShowHint(bool v) { parentShowHint_ = v; }

    TPopupMenu *PopupMenu() const { return popupMenu_; }
    void SetPopupMenu(TPopupMenu *menu);

    // Stacking among the parent's controls (windowed controls always lie above the others).
    void BringToFront();
    void SendToBack();

    // Marks the control (or a part of it, in its own coordinates) for repainting.
    void Invalidate();
    void InvalidateRect(const TRect &area);
    // Paints what is marked now, on screen too.
    void Update();
    void Repaint() {
        Invalidate();
        Update();
    }
    void Refresh() { Repaint(); }

    // Draws the control; the canvas's origin is the control's top-left corner and its clip
    // the visible part. Windowed controls have their background filled first.
    virtual void Paint(TCanvas &canvas);

    TNotifyEvent OnClick, OnDblClick;
    TMouseEvent OnMouseDown, OnMouseUp;
    TMouseMoveEvent OnMouseMove;

    // Message handling: WndProc, then Dispatch (the message map), then DefaultHandler.
    virtual void WndProc(TMessage &message);
    virtual void Dispatch(TMessage &message);
    virtual void DefaultHandler(TMessage &message);
    intptr_t Perform(uint32_t msg, uintptr_t wParam = 0, intptr_t lParam = 0);

    // Input, as the application delivers it (coordinates in the control).
    virtual void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
    virtual void MouseUp(TMouseButton button, TShiftState shift, int x, int y);
    virtual void MouseMove(TShiftState shift, int x, int y);
    virtual void MouseEnter() {}
    virtual void MouseLeave() {}
    // The wheel turned by notches (up positive) over the control; true when the control took it
    // (otherwise its parent is asked).
    virtual bool MouseWheel(int, TShiftState) { return false; }
    virtual void Click();
    virtual void DblClick();
    // The accelerator character of the caption ('&' before it), 0 for none.
    char Accelerator() const;
    // Whether a click of the accelerator should click this control.
    virtual bool ClicksOnAccelerator() const { return false; }

    virtual bool IsWindowed() const { return false; }
    // Whether the control lets the mouse through where it draws nothing.
    virtual bool IsTransparentForMouse() const { return false; }
    virtual void Describe(TControlDescription &out) const;

protected:
    virtual void BoundsChanged() {}
    virtual void TextChanged() { Invalidate(); }
    virtual void FontChanged() { Invalidate(); }
    virtual void ColorChanged() { Invalidate(); }
    virtual void VisibleChanged();
    virtual void EnabledChanged() { Invalidate(); }
    void Notification(TComponent *component, TOperation operation) override;
    // The parent took a new font or colour; follow it when ParentFont / ParentColor.
    void ParentFontChanged();
    void ParentColorChanged();
    // Realigns the parent after a change of bounds, alignment or visibility.
    void RequestAlign();
    bool settingBounds_ = false;

private:
    friend class TWinControl;
    friend class TCustomForm;
    TWinControl *parent_ = nullptr;
    int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    TAlign align_ = alNone;
    bool visible_ = true, enabled_ = true;
    std::string caption_;
    TFont font_;
    bool parentFont_ = true, parentColor_ = false, fontFromParent_ = false;
    TColor color_ = clBtnFace;
    bool showHint_ = false, parentShowHint_ = true;
    TPopupMenu *popupMenu_ = nullptr;
};

// A control without a window of its own (labels, images, bevels, speed buttons).
class TGraphicControl : public TControl {
public:
    explicit TGraphicControl(TComponent *owner);
    const char *ClassName() const override { return "TGraphicControl"; }
};

// A control with a window: it holds other controls, can take the focus and gets keys.
class TWinControl : public TControl {
public:
    explicit TWinControl(TComponent *owner);
    ~TWinControl() override;
    const char *ClassName() const override { return "TWinControl"; }

    int ControlCount() const { return static_cast<int>(controls_.size()); }
    TControl *Controls(int index) const { return controls_.at(index); }
    // The children in painting order: graphic controls first, then windowed ones.
    std::vector<TControl *> PaintOrder() const;
    void InsertControl(TControl *control);
    void RemoveControl(TControl *control);
    // The topmost visible child at a point of the client area (disabled graphic controls
    // let the point through; a disabled windowed control stops it).
    TControl *ControlAtPos(TPoint p, bool allowDisabled = false) const;

    HWND Handle() const { return handle_; }

    bool TabStop = false;
    int TabOrder() const;
    void SetTabOrder(int order);
    virtual bool CanFocus() const;
    void SetFocus();
    bool Focused() const;
    // Whether the control wants typed characters itself (an edit) rather than accelerators.
    virtual bool WantsChars() const { return false; }
    // Whether the control handles a navigation key itself (arrows in a list, Enter in a memo)
    // instead of the form's dialog key handling.
    virtual bool WantsKey(uint16_t) const { return false; }

    TKeyEvent OnKeyDown, OnKeyUp;
    TKeyPressEvent OnKeyPress;
    TNotifyEvent OnEnter, OnExit;
    virtual void KeyDown(uint16_t &key, TShiftState shift);
    virtual void KeyUp(uint16_t &key, TShiftState shift);
    virtual void KeyPress(char &key);
    // Enter, Escape and the other dialog keys sent to the form's controls; true when taken.
    virtual bool DialogKey(uint16_t key, TShiftState shift);
    virtual void DoEnter();
    virtual void DoExit();

    // Lays out the aligned children in the client area.
    void AlignControls();
    // The part of the client area that aligned children share.
    virtual TRect AlignRect() const { return ClientRect(); }
    bool IsWindowed() const override { return true; }
    void Paint(TCanvas &canvas) override;
    void DefaultHandler(TMessage &message) override;

protected:
    void BoundsChanged() override;
    void FontChanged() override;
    void ColorChanged() override;
    void VisibleChanged() override;
    void EnabledChanged() override;

private:
    friend class TControl;
    std::vector<TControl *> controls_;
    std::vector<TWinControl *> tabList_;
    HWND handle_ = nullptr;
    bool aligning_ = false;
};

// A windowed control that paints itself.
class TCustomControl : public TWinControl {
public:
    explicit TCustomControl(TComponent *owner) : TWinControl(owner) {}
    const char *ClassName() const override { return "TCustomControl"; }
};

namespace platform {
// The control behind a window handle, or null.
TWinControl *WindowFromHandle(HWND handle);
// True while the control exists (for code that may see it freed by a handler).
bool IsAlive(const TControl *control);
// The caption with its '&' marks removed ("&&" stays one '&').
std::string StripAccelerator(std::string_view caption);
} // namespace platform
