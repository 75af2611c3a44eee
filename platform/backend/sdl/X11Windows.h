#pragma once
#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

// Kept apart from the form library's headers: Xlib's names clash with them.
namespace platform {

struct X11Window {
    uintptr_t id = 0;
    std::string className, title;
    bool visible = true;
};

// The top-level windows of other programs on the X display that the SDL windows are on, with
// their titles (top first), leaving out the program's own windows. Empty when SDL does not run
// on X or the program was built without Xlib.
std::vector<X11Window> ListX11Windows(const std::vector<SDL_Window *> &own);

// Whether a window manager runs on the X display the window is on (it then gives the keyboard
// to the window it raises). True when SDL does not run on X or without Xlib.
bool WindowManagerRuns(SDL_Window *window);

} // namespace platform
