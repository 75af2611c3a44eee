/*
 * Shows forms as SDL windows and turns SDL events into the program's own. The map from form to
 * window is the shared state: ShowForm adds an entry at the first show, ForgetForm destroys it,
 * and calls for a form without a window do nothing. WaitEvent passes SDL events through Translate,
 * which may also put characters into pending_; those are handed out before SDL is asked again.
 * Present copies a form's bitmap to its window. A full-screen mode, once chosen, is remembered and
 * applied to the main form each time it is shown.
 */
#include "platform/backend/sdl/SdlBackend.h"
#include "platform/backend/sdl/X11Windows.h"

#include <cstring>
#include <stdexcept>

#include "platform/graphics/Cp1252.h"

namespace platform {

std::string Cp1252ToUtf8(std::string_view text) { return cp1252::ToUtf8(text); }

namespace {

// Each SDL mask covers the left and the right key, so either side sets the same bit.
TShiftState ShiftOf(Uint16 mod) {
    TShiftState s = 0;
    if (mod & KMOD_SHIFT)
        s |= ssShift;
    if (mod & KMOD_CTRL)
        s |= ssCtrl;
    if (mod & KMOD_ALT)
        s |= ssAlt;
    return s;
}

// Takes a mask of the buttons held down, as a motion event carries it, not the number of a single
// button.
TShiftState ButtonsOf(Uint32 state) {
    TShiftState s = 0;
    if (state & SDL_BUTTON_LMASK)
        s |= ssLeft;
    if (state & SDL_BUTTON_RMASK)
        s |= ssRight;
    if (state & SDL_BUTTON_MMASK)
        s |= ssMiddle;
    return s;
}

// SDL names letter keys by their lower-case character and the result is the upper-case one: SDLK_c
// gives 'A' + 2, which is 'C'. A result of 0 means the key has no entry here; Translate then drops
// the key event, and the key can reach a form only as typed text.
uint16_t VirtualKey(SDL_Keycode k) {
    if (k >= SDLK_a && k <= SDLK_z)
        return static_cast<uint16_t>('A' + (k - SDLK_a));
    if (k >= SDLK_0 && k <= SDLK_9)
        return static_cast<uint16_t>('0' + (k - SDLK_0));
    if (k >= SDLK_F1 && k <= SDLK_F12)
        return static_cast<uint16_t>(VK_F1 + (k - SDLK_F1));
    // SDL places keypad 0 after keypad 9, so it is outside this range and has its own case below.
    // Keypad 5 gives 0x61 + 4 = 0x65.
    if (k >= SDLK_KP_1 && k <= SDLK_KP_9)
        return static_cast<uint16_t>(0x61 + (k - SDLK_KP_1));
    switch (k) {
    case SDLK_KP_0:
        return 0x60;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return VK_RETURN;
    case SDLK_ESCAPE:
        return VK_ESCAPE;
    case SDLK_BACKSPACE:
        return VK_BACK;
    case SDLK_TAB:
        return VK_TAB;
    case SDLK_SPACE:
        return VK_SPACE;
    case SDLK_LEFT:
        return VK_LEFT;
    case SDLK_RIGHT:
        return VK_RIGHT;
    case SDLK_UP:
        return VK_UP;
    case SDLK_DOWN:
        return VK_DOWN;
    case SDLK_HOME:
        return VK_HOME;
    case SDLK_END:
        return VK_END;
    case SDLK_PAGEUP:
        return VK_PRIOR;
    case SDLK_PAGEDOWN:
        return VK_NEXT;
    case SDLK_INSERT:
        return VK_INSERT;
    case SDLK_DELETE:
        return VK_DELETE;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
        return VK_SHIFT;
    case SDLK_LCTRL:
    case SDLK_RCTRL:
        return VK_CONTROL;
    case SDLK_LALT:
    case SDLK_RALT:
        return VK_MENU;
    default:
        return 0;
    }
}

// Several cursors share one SDL shape, which is why SetCursor caches by shape and not by TCursor.
// Values without a case, crDefault among them, get the arrow.
SDL_SystemCursor SystemCursor(TCursor c) {
    switch (c) {
    case crIBeam:
        return SDL_SYSTEM_CURSOR_IBEAM;
    case crHourGlass:
    case crSQLWait:
        return SDL_SYSTEM_CURSOR_WAIT;
    case crAppStart:
        return SDL_SYSTEM_CURSOR_WAITARROW;
    case crCross:
        return SDL_SYSTEM_CURSOR_CROSSHAIR;
    case crHandPoint:
        return SDL_SYSTEM_CURSOR_HAND;
    case crSizeNESW:
        return SDL_SYSTEM_CURSOR_SIZENESW;
    case crSizeNWSE:
        return SDL_SYSTEM_CURSOR_SIZENWSE;
    case crSizeNS:
    case crVSplit:
        return SDL_SYSTEM_CURSOR_SIZENS;
    case crSizeWE:
    case crHSplit:
        return SDL_SYSTEM_CURSOR_SIZEWE;
    case crSizeAll:
        return SDL_SYSTEM_CURSOR_SIZEALL;
    case crNo:
    case crNoDrop:
        return SDL_SYSTEM_CURSOR_NO;
    default:
        return SDL_SYSTEM_CURSOR_ARROW;
    }
}

} // namespace

// The hints are set before any window exists. The first keeps a full-screen window from being
// minimized when it loses the focus; the second lets the click that activates a window also arrive
// as a mouse event.
SdlBackend::SdlBackend() {
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // The window surfaces go straight to the display, without a GL renderer behind them.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // When this throws, the destructor does not run; no window, icon or cursor has been made by
    // then.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
        throw std::runtime_error(std::string("The display cannot be opened: ") + SDL_GetError());
    SDL_StartTextInput();
}

// Windows, icon and cursors must go before the video subsystem that made them is closed. An entry
// in cursors_ may be null after a failed creation, which SDL_FreeCursor accepts.
SdlBackend::~SdlBackend() {
    for (auto &[form, window] : windows_)
        SDL_DestroyWindow(window);
    windows_.clear();
    if (icon_)
        SDL_FreeSurface(icon_);
    for (auto &[id, cursor] : cursors_)
        SDL_FreeCursor(cursor);
    if (custom_)
        SDL_FreeCursor(custom_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

// The list is rebuilt in a member at each call, so the returned pointer stays owned by the backend
// and what an earlier call listed is replaced.
std::vector<Backend::ForeignWindow> *SdlBackend::ForeignWindows() {
    std::vector<SDL_Window *> own;
    for (auto &[form, window] : windows_)
        own.push_back(window);
    foreign_.clear();
    for (X11Window &w : ListX11Windows(own))
        foreign_.push_back({reinterpret_cast<HWND>(w.id), std::move(w.className), std::move(w.title), w.visible});
    return &foreign_;
}

SDL_Window *SdlBackend::WindowOf(const TCustomForm &form) const {
    auto it = windows_.find(&form);
    return it == windows_.end() ? nullptr : it->second;
}

// Gives null for an id that belongs to no form, such as that of an event still queued for a
// destroyed window. The cast only undoes the const of the map's key: ShowForm entered the forms
// through non-const references.
TCustomForm *SdlBackend::FormOfWindowId(Uint32 id) const {
    for (auto &[form, window] : windows_)
        if (SDL_GetWindowID(window) == id)
            return const_cast<TCustomForm *>(form);
    return nullptr;
}

// The menu bar is part of the SDL window's own area, so its height is added: a client height of
// 300 with a menu of 20 needs a window of 320. Both sizes are at least 1 because SDL refuses zero.
void SdlBackend::Place(TCustomForm &form, SDL_Window *window) {
    int w = std::max(1, form.ClientWidth()), h = std::max(1, form.ClientHeight() + form.MenuHeight());
    int cw, ch;
    SDL_GetWindowSize(window, &cw, &ch);
    // Size and position are sent only when they differ, so a window already in place gets no
    // needless request.
    if (cw != w || ch != h)
        SDL_SetWindowSize(window, w, h);
    TPoint at = form.SurfaceOrigin();
    int x, y;
    SDL_GetWindowPosition(window, &x, &y);
    if (x != at.X || y != at.Y)
        SDL_SetWindowPosition(window, at.X, at.Y);
}

// Copies the pixels, so the caller's array is not needed afterwards. The copy goes row by row
// because the surface's pitch may be larger than width * 4. If no surface can be made, icon_ stays
// null and windows made later get no icon.
void SdlBackend::SetIcon(int width, int height, const uint32_t *pixels) {
    if (icon_)
        SDL_FreeSurface(icon_);
    icon_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!icon_)
        return;
    for (int y = 0; y < height; ++y)
        std::memcpy(static_cast<uint8_t *>(icon_->pixels) + static_cast<size_t>(y) * icon_->pitch,
                    pixels + static_cast<size_t>(y) * width, static_cast<size_t>(width) * 4);
    for (auto &[form, window] : windows_)
        SDL_SetWindowIcon(window, icon_);
}

// The first show makes the window; later shows reuse it and bring its place and title up to date.
void SdlBackend::ShowForm(TCustomForm &form) {
    SDL_Window *window = WindowOf(form);
    if (!window) {
        // The window starts hidden so that full screen and stacking are settled before
        // SDL_ShowWindow makes it visible.
        Uint32 flags = SDL_WINDOW_HIDDEN;
        if (form.IsPopup())
            flags |= SDL_WINDOW_POPUP_MENU | SDL_WINDOW_BORDERLESS | SDL_WINDOW_SKIP_TASKBAR;
        else if (form.BorderStyle() == bsNone)
            flags |= SDL_WINDOW_BORDERLESS;
        if (form.FormStyle == fsStayOnTop)
            flags |= SDL_WINDOW_ALWAYS_ON_TOP;
        if (form.BorderStyle() == bsSizeable || form.BorderStyle() == bsSizeToolWin)
            flags |= SDL_WINDOW_RESIZABLE;
        if (form.BorderStyle() == bsToolWindow || form.BorderStyle() == bsSizeToolWin)
            flags |= SDL_WINDOW_UTILITY;
        TPoint at = form.SurfaceOrigin();
        window = SDL_CreateWindow(Cp1252ToUtf8(form.Caption()).c_str(), at.X, at.Y,
                                  std::max(1, form.ClientWidth()),
                                  std::max(1, form.ClientHeight() + form.MenuHeight()), flags);
        // Thrown before the map entry is made, so windows_ never holds a null window.
        if (!window)
            throw std::runtime_error(std::string("A window cannot be made: ") + SDL_GetError());
        windows_[&form] = window;
        if (icon_)
            SDL_SetWindowIcon(window, icon_);
    } else {
        Place(form, window);
        SDL_SetWindowTitle(window, Cp1252ToUtf8(form.Caption()).c_str());
    }
    // The mode may have been chosen while the main form had no window yet; this is where it then
    // takes effect.
    if (fullScreen_ && Application && Application->MainForm() == &form)
        ApplyFullScreen(form, window);
    // A modal form must not fall behind a stay-on-top form of the program.
    bool onTop = form.FormStyle == fsStayOnTop;
    // ::Screen is the global list of forms, not this class's Screen method. The search runs only
    // for a modal form that is not stay-on-top itself, and ends at the first other visible form
    // that is.
    for (int i = 0; !onTop && form.IsModal() && ::Screen && i < ::Screen->FormCount(); ++i) {
        TCustomForm *other = ::Screen->Forms(i);
        onTop = other != &form && other->Visible() && other->FormStyle == fsStayOnTop;
    }
    // Set at every show, in both directions: a form put on top for a modal run loses that when it
    // is next shown without the need.
    SDL_SetWindowAlwaysOnTop(window, onTop ? SDL_TRUE : SDL_FALSE);
    SDL_ShowWindow(window);
    // Raise may move the keyboard focus, so popups are left out, as in RaiseForm.
    if (!form.IsPopup())
        Raise(window);
    // The whole surface is marked for painting, since the window cannot be relied on to hold the
    // form's picture yet.
    form.InvalidateSurface(Bounds(0, 0, form.Surface().Width(), form.Surface().Height()));
}

// The window stays in the map, so the next ShowForm reuses it.
void SdlBackend::HideForm(TCustomForm &form) {
    if (SDL_Window *window = WindowOf(form))
        SDL_HideWindow(window);
}

// Call this before the form is deleted: the map and the queued events hold bare pointers to it.
void SdlBackend::ForgetForm(TCustomForm &form) {
    auto it = windows_.find(&form);
    if (it == windows_.end())
        return;
    SDL_DestroyWindow(it->second);
    windows_.erase(it);
    // Characters still waiting for this form would otherwise be handed out with a dangling
    // pointer. Erasing from a deque invalidates its iterators, so the loop goes on from the one
    // erase returns.
    for (auto e = pending_.begin(); e != pending_.end();)
        e = e->form == &form ? pending_.erase(e) : e + 1;
}

void SdlBackend::FormGeometryChanged(TCustomForm &form) {
    if (SDL_Window *window = WindowOf(form))
        Place(form, window);
}

void SdlBackend::FormTitleChanged(TCustomForm &form) {
    if (SDL_Window *window = WindowOf(form))
        SDL_SetWindowTitle(window, Cp1252ToUtf8(form.Caption()).c_str());
}

void SdlBackend::RaiseForm(TCustomForm &form) {
    if (SDL_Window *window = WindowOf(form))
        if (!form.IsPopup())
            Raise(window);
}

// Without a window manager nobody gives the raised window the keyboard: it takes it itself.
void SdlBackend::Raise(SDL_Window *window) {
    SDL_RaiseWindow(window);
    if (!WindowManagerRuns(window))
        SDL_SetWindowInputFocus(window);
}

// Does nothing when the form has no window or an empty bitmap; the picture then has to come with a
// later call.
void SdlBackend::Present(TCustomForm &form, const TRect &area) {
    SDL_Window *window = WindowOf(form);
    if (!window)
        return;
    // Asked for at each call and not kept, because a resize makes the earlier window surface
    // invalid.
    SDL_Surface *target = SDL_GetWindowSurface(window);
    if (!target)
        return;
    TBitmap &surface = form.Surface();
    if (surface.Empty())
        return;
    // This surface only wraps the bitmap's memory: the bitmap must outlive it, and freeing it
    // below leaves the pixels alone. The format has no alpha, so the top byte of a pixel is
    // ignored and the blit is a plain copy.
    SDL_Surface *source = SDL_CreateRGBSurfaceWithFormatFrom(
        surface.Bits(), surface.Width(), surface.Height(), 32, surface.Width() * 4, SDL_PIXELFORMAT_RGB888);
    if (!source)
        return;
    // Bitmap and window can differ in size for a while. With a bitmap 400 wide and a window 300
    // wide, an area from 0 to 500 is cut to 0 to 300.
    TRect r = area.Intersect(Bounds(0, 0, std::min(surface.Width(), target->w), std::min(surface.Height(), target->h)));
    if (!r.IsEmpty()) {
        SDL_Rect rect{r.Left, r.Top, r.Width(), r.Height()};
        // SDL_BlitSurface writes the clipped rectangle back into its destination argument, so it
        // gets a copy and rect stays unchanged for the update.
        SDL_Rect dest = rect;
        SDL_BlitSurface(source, &rect, target, &dest);
        SDL_UpdateWindowSurfaceRects(window, &rect, 1);
    }
    SDL_FreeSurface(source);
}

// True means out is complete. False means out must not be used, even if some fields are filled,
// but the event may still have put characters into pending_, which WaitEvent checks next.
bool SdlBackend::Translate(const SDL_Event &e, WindowEvent &out) {
    switch (e.type) {
    case SDL_QUIT:
        out.kind = WindowEvent::Quit;
        return true;
    case SDL_MOUSEMOTION:
        out.kind = WindowEvent::MouseMove;
        out.form = FormOfWindowId(e.motion.windowID);
        out.x = e.motion.x;
        out.y = e.motion.y;
        // A motion event brings its own button mask; the modifier keys have to be asked for
        // separately.
        out.shift = ShiftOf(SDL_GetModState()) | ButtonsOf(e.motion.state);
        return out.form != nullptr;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        out.kind = e.type == SDL_MOUSEBUTTONDOWN ? WindowEvent::MouseDown : WindowEvent::MouseUp;
        out.form = FormOfWindowId(e.button.windowID);
        out.x = e.button.x;
        out.y = e.button.y;
        out.button = e.button.button == SDL_BUTTON_RIGHT ? mbRight
                     : e.button.button == SDL_BUTTON_MIDDLE ? mbMiddle
                                                            : mbLeft;
        out.shift = ShiftOf(SDL_GetModState());
        return out.form != nullptr;
    case SDL_MOUSEWHEEL:
        out.kind = WindowEvent::MouseWheel;
        out.form = FormOfWindowId(e.wheel.windowID);
        // Positive is a turn away from the user; a purely sideways turn gives 0.
        out.wheel = e.wheel.y;
        return out.form != nullptr;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        out.kind = e.type == SDL_KEYDOWN ? WindowEvent::KeyDown : WindowEvent::KeyUp;
        out.form = FormOfWindowId(e.key.windowID);
        out.key = VirtualKey(e.key.keysym.sym);
        out.shift = ShiftOf(e.key.keysym.mod);
        if (!out.form || !out.key)
            return false;
        if (e.type == SDL_KEYDOWN) {
            // SDL_TEXTINPUT does not report these four keys, so their characters are made here.
            // Enter gives KeyDown with VK_RETURN as the result and a Char 13 in pending_, which
            // follows it. A key held down repeats both.
            char ch = 0;
            if (out.key == VK_RETURN)
                ch = '\r';
            else if (out.key == VK_ESCAPE)
                ch = 27;
            else if (out.key == VK_BACK)
                ch = 8;
            else if (out.key == VK_TAB)
                ch = 9;
            if (ch) {
                WindowEvent c;
                c.kind = WindowEvent::Char;
                c.form = out.form;
                c.ch = ch;
                c.shift = out.shift;
                pending_.push_back(c);
            }
        }
        return true;
    }
    case SDL_TEXTINPUT: {
        TCustomForm *form = FormOfWindowId(e.text.windowID);
        if (!form)
            return false;
        // Characters the code page cannot hold are refused here, with a beep.
        int refused = 0;
        std::string typed = cp1252::FromTyped(e.text.text, &refused);
        if (refused)
            Beep();
        // One text event can bring several characters, and each becomes its own Char event.
        for (char ch : typed) {
            WindowEvent c;
            c.kind = WindowEvent::Char;
            c.form = form;
            c.ch = ch;
            c.shift = ShiftOf(SDL_GetModState());
            pending_.push_back(c);
        }
        // Nothing was put in out; the characters leave through pending_.
        return false;
    }
    case SDL_WINDOWEVENT:
        out.form = FormOfWindowId(e.window.windowID);
        if (!out.form)
            return false;
        switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
            out.kind = WindowEvent::CloseRequest;
            return true;
        case SDL_WINDOWEVENT_EXPOSED:
            out.kind = WindowEvent::Expose;
            return true;
        // SDL sends this one for size changes by the user and by the program alike. The height
        // includes the menu bar, as in Place.
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            out.kind = WindowEvent::Resized;
            out.width = e.window.data1;
            out.height = e.window.data2;
            return true;
        case SDL_WINDOWEVENT_MOVED:
            out.kind = WindowEvent::Moved;
            out.x = e.window.data1;
            out.y = e.window.data2;
            return true;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            out.kind = WindowEvent::FocusIn;
            return true;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            out.kind = WindowEvent::FocusOut;
            return true;
        case SDL_WINDOWEVENT_LEAVE:
            out.kind = WindowEvent::MouseLeave;
            return true;
        default:
            return false;
        }
    default:
        return false;
    }
}

// A timeout of 0 or less only polls. Queued characters come first, so they are not overtaken by
// newer SDL events.
bool SdlBackend::WaitEvent(WindowEvent &event, int timeoutMs) {
    if (!pending_.empty()) {
        event = pending_.front();
        pending_.pop_front();
        return true;
    }
    SDL_Event e;
    int got = timeoutMs > 0 ? SDL_WaitEventTimeout(&e, timeoutMs) : SDL_PollEvent(&e);
    // Events without a translation are skipped, and the following ones are polled without waiting.
    // The timeout therefore covers just the first wait, and false can come back before it has
    // passed.
    while (got) {
        WindowEvent out;
        bool ok = Translate(e, out);
        if (ok) {
            // pending_ was empty before Translate ran, so whatever it holds now was made by this
            // very event.
            if (!pending_.empty()) {
                // Keep the order: the event, then the characters it made.
                pending_.push_front(out);
                event = pending_.front();
                pending_.pop_front();
            } else {
                event = out;
            }
            return true;
        }
        // The case of typed text: no event of its own, but characters to hand out.
        if (!pending_.empty()) {
            event = pending_.front();
            pending_.pop_front();
            return true;
        }
        got = SDL_PollEvent(&e);
    }
    return false;
}

// crNone hides the pointer without touching cursorCount_, so the next call with another cursor
// shows it again if the count allows. When no cursor can be made from the image, the system shape
// is used instead.
void SdlBackend::SetCursor(TCursor cursor, const CursorImage *image) {
    if (cursor == crNone) {
        SDL_ShowCursor(SDL_DISABLE);
        return;
    }
    SDL_ShowCursor(cursorCount_ >= 0 ? SDL_ENABLE : SDL_DISABLE);
    if (image && !image->image.Empty()) {
        const TBitmap &b = image->image;
        SDL_Surface *s = SDL_CreateRGBSurfaceWithFormat(0, b.Width(), b.Height(), 32, SDL_PIXELFORMAT_ARGB8888);
        if (s) {
            for (int y = 0; y < b.Height(); ++y) {
                // The pitch counts bytes, so the row is found through a byte pointer before the
                // cast to pixels.
                auto *row = reinterpret_cast<Uint32 *>(static_cast<Uint8 *>(s->pixels) + y * s->pitch);
                for (int x = 0; x < b.Width(); ++x) {
                    // Black in the mask, or no mask at all, means the pixel is drawn. The colour
                    // 0x123456 becomes 0xFF123456 there and the fully transparent 0x00123456
                    // elsewhere; the bitmap's own top byte is dropped.
                    bool drawn = image->mask.Empty() || image->mask.Pixel(x, y) == clBlack;
                    row[x] = (drawn ? 0xFF000000u : 0u) | (b.ScanLine(y)[x] & 0xFFFFFF);
                }
            }
            SDL_Cursor *c = SDL_CreateColorCursor(s, image->hotX, image->hotY);
            // SDL keeps its own copy of the picture, so the surface can go whether or not the
            // cursor was made.
            SDL_FreeSurface(s);
            if (c) {
                // The new cursor is set before the old one is freed, because the old one may still
                // be in use.
                SDL_SetCursor(c);
                if (custom_)
                    SDL_FreeCursor(custom_);
                custom_ = c;
                return;
            }
        }
    }
    SDL_SystemCursor id = SystemCursor(cursor);
    auto it = cursors_.find(id);
    // A failed creation is cached as null too: it is not tried again, and the current cursor then
    // stays.
    if (it == cursors_.end())
        it = cursors_.emplace(id, SDL_CreateSystemCursor(id)).first;
    if (it->second)
        SDL_SetCursor(it->second);
}

// In screen coordinates, not relative to a window; SetCursorPos takes the same kind.
TPoint SdlBackend::CursorPos() {
    int x = 0, y = 0;
    SDL_GetGlobalMouseState(&x, &y);
    return {x, y};
}

void SdlBackend::SetCursorPos(TPoint p) { SDL_WarpMouseGlobal(p.X, p.Y); }

// SDL confines the pointer per window and in window coordinates, so the screen area is shifted by
// each window's origin: a left edge of 500 with the window at 400 becomes 100. Null lifts the
// limit.
void SdlBackend::ClipCursor(const TRect *area) {
    for (auto &[form, window] : windows_) {
        if (!area) {
            SDL_SetWindowMouseRect(window, nullptr);
            continue;
        }
        TPoint at = form->SurfaceOrigin();
        SDL_Rect r{area->Left - at.X, area->Top - at.Y, area->Width(), area->Height()};
        SDL_SetWindowMouseRect(window, &r);
    }
}

// Calls add up: from a count of 0, two hides give -2, and it takes two shows before the pointer is
// visible again.
void SdlBackend::ShowCursorDisplay(bool shown) {
    cursorCount_ += shown ? 1 : -1;
    SDL_ShowCursor(cursorCount_ >= 0 ? SDL_ENABLE : SDL_DISABLE);
}

// Describes the first display. If SDL cannot tell its mode, the defaults of ScreenInfo are
// returned.
ScreenInfo SdlBackend::Screen() {
    ScreenInfo info;
    SDL_DisplayMode mode;
    if (SDL_GetCurrentDisplayMode(0, &mode) == 0) {
        info.width = mode.w;
        info.height = mode.h;
        int bytes = SDL_BYTESPERPIXEL(mode.format);
        // Three or four bytes per pixel are reported as 32 bits, two bytes as 16.
        info.bitsPerPixel = bytes >= 3 ? 32 : bytes * 8;
    }
    return info;
}

int32_t SdlBackend::ChangeDisplayMode(int width, int height, int bitsPerPixel, uint32_t flags) {
    (void)bitsPerPixel;
    // The zeroed fields leave pixel format and refresh rate to SDL.
    SDL_DisplayMode want{};
    want.w = width;
    want.h = height;
    SDL_DisplayMode closest;
    // A larger mode is accepted: a request for 1008 by 749 can be met by 1024 by 768. A smaller
    // one counts as no mode.
    if (!SDL_GetClosestDisplayMode(0, &want, &closest) || closest.w < width || closest.h < height)
        return -2; // no such mode
    // Returns before fullScreen_ is set, so a test leaves the display and later shows unchanged.
    if (flags & 0x2)
        return 0;
    if (flags & 0x1)
        return 0; // nothing is stored
    // The main form shows full-screen in that mode.
    fullScreen_ = true;
    fullScreenMode_ = closest;
    if (Application && Application->MainForm())
        if (SDL_Window *window = WindowOf(*Application->MainForm()))
            ApplyFullScreen(*Application->MainForm(), window);
    return 0;
}

// The mode is set first because going full-screen uses the mode the window has at that moment.
void SdlBackend::ApplyFullScreen(TCustomForm &, SDL_Window *window) {
    SDL_SetWindowDisplayMode(window, &fullScreenMode_);
    SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN);
}

// Lets the constructor's exception through when the display cannot be opened.
std::unique_ptr<Backend> MakeSdlBackend() { return std::make_unique<SdlBackend>(); }

} // namespace platform
