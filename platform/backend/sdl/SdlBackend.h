#pragma once
#include <SDL.h>

#include <deque>
#include <map>

#include "platform/forms/Backend.h"

namespace platform {

// Real windows through SDL2: each shown form is a window whose pixels are the form's surface.
class SdlBackend : public Backend {
public:
    SdlBackend();
    ~SdlBackend() override;
    const char *Name() const override { return "sdl"; }
    void ShowForm(TCustomForm &form) override;
    void HideForm(TCustomForm &form) override;
    void ForgetForm(TCustomForm &form) override;
    void FormGeometryChanged(TCustomForm &form) override;
    void FormTitleChanged(TCustomForm &form) override;
    void RaiseForm(TCustomForm &form) override;
    void Present(TCustomForm &form, const TRect &area) override;
    bool PaintsEagerly() const override { return true; }
    bool WaitEvent(WindowEvent &event, int timeoutMs) override;
    void SetCursor(TCursor cursor, const CursorImage *image) override;
    TPoint CursorPos() override;
    void SetCursorPos(TPoint p) override;
    void ClipCursor(const TRect *area) override;
    void ShowCursorDisplay(bool shown) override;
    ScreenInfo Screen() override;
    int32_t ChangeDisplayMode(int width, int height, int bitsPerPixel, uint32_t flags) override;
    // The other programs' windows on the X display, read anew at each call.
    std::vector<ForeignWindow> *ForeignWindows() override;
    void SetIcon(int width, int height, const uint32_t *pixels) override;

    // The SDL window of a form (null when it has none).
    SDL_Window *WindowOf(const TCustomForm &form) const;

private:
    bool Translate(const SDL_Event &e, WindowEvent &out);
    TCustomForm *FormOfWindowId(Uint32 id) const;
    void Place(TCustomForm &form, SDL_Window *window);
    // Raises a window of the program; it takes the keyboard where no window manager gives it.
    static void Raise(SDL_Window *window);

    std::map<const TCustomForm *, SDL_Window *> windows_;
    std::deque<WindowEvent> pending_;
    std::map<int, SDL_Cursor *> cursors_;
    SDL_Cursor *custom_ = nullptr;
    int cursorCount_ = 0;
    std::vector<ForeignWindow> foreign_;
    SDL_Surface *icon_ = nullptr;
    bool fullScreen_ = false;
    SDL_DisplayMode fullScreenMode_{};
    void ApplyFullScreen(TCustomForm &form, SDL_Window *window);
};

// Text of the Windows code page to UTF-8, for window titles (see platform/graphics/Cp1252.h).
std::string Cp1252ToUtf8(std::string_view text);

} // namespace platform
