/*
 * Asks the X server which other top-level windows exist and whether a window manager runs, over
 * the display connection that SDL already holds. ListX11Windows takes its candidates from the
 * window manager's stacking list, or from the root's children where that list is missing, drops
 * the program's own windows and reads title, class and visibility of the rest. Property is the
 * shared reader behind the titles, the list and the window manager check. Without Xlib, two stubs
 * give fixed answers.
 */
#include "platform/backend/sdl/X11Windows.h"

#include <algorithm>
#include <string>

#if defined(SORBANE_HAVE_X11) && __has_include(<X11/Xlib.h>)
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#define SORBANE_X11_WINDOWS 1
#endif

namespace platform {

#ifdef SORBANE_X11_WINDOWS

namespace {

// A window property as bytes (format 8) or as 32-bit items (format 32, held in longs).
bool Property(Display *d, Window w, Atom name, Atom type, std::vector<unsigned char> &bytes,
              std::vector<unsigned long> &items) {
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    // The length limit counts 32-bit units, so at most 256 KiB are read. The call also succeeds
    // for an absent property, with actual left at None, and for one of another type, with no
    // items; callers therefore test the vectors for emptiness besides the result.
    if (XGetWindowProperty(d, w, name, 0, 65536, False, type, &actual, &format, &count, &after, &data) !=
            Success ||
        !data)
        return false;
    bool ok = actual != None;
    if (ok && format == 8)
        bytes.assign(data, data + count);
    else if (ok && format == 32)
        items.assign(reinterpret_cast<unsigned long *>(data), reinterpret_cast<unsigned long *>(data) + count);
    XFree(data);
    return ok;
}

// Prefers the UTF-8 title and falls back to the older WM_NAME that XFetchName reads; empty when
// the window has neither.
std::string Title(Display *d, Window w) {
    std::vector<unsigned char> bytes;
    std::vector<unsigned long> items;
    Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    if (Property(d, w, XInternAtom(d, "_NET_WM_NAME", False), utf8, bytes, items) && !bytes.empty())
        return std::string(bytes.begin(), bytes.end());
    char *name = nullptr;
    std::string out;
    if (XFetchName(d, w, &name) && name) {
        out = name;
        XFree(name);
    }
    return out;
}

// Without a window manager's client list: the root's children that carry a title, or whose
// own child does (a window manager's frame), top of the stack first.
std::vector<Window> StackedChildren(Display *d, Window root) {
    std::vector<Window> out;
    Window r = 0, parent = 0, *children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(d, root, &r, &parent, &children, &n))
        return out;
    // XQueryTree lists children bottom to top, so the index runs down: n = 3 takes 2, 1, 0, and n
    // = 0 takes none.
    for (unsigned int i = n; i-- > 0;)
        out.push_back(children[i]);
    if (children)
        XFree(children);
    return out;
}

// Windows of other programs may go while they are read: their errors are ignored meanwhile.
int IgnoreError(Display *, XErrorEvent *) { return 0; }

} // namespace

std::vector<X11Window> ListX11Windows(const std::vector<SDL_Window *> &own) {
    std::vector<X11Window> out;
    Display *display = nullptr;
    std::vector<unsigned long> ownIds;
    for (SDL_Window *w : own) {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (SDL_GetWindowWMInfo(w, &info) && info.subsystem == SDL_SYSWM_X11) {
            display = info.info.x11.display;
            ownIds.push_back(info.info.x11.window);
        }
    }
    // The connection comes from the program's own windows, so without an X11 window among them the
    // result is empty.
    if (!display)
        return out;
    Window root = DefaultRootWindow(display);
    // Lets errors of earlier requests reach the handler they belong to before it is swapped; the
    // second XSync does the same for the requests made here before the old handler returns.
    XSync(display, False);
    auto previous = XSetErrorHandler(IgnoreError);
    std::vector<unsigned char> bytes;
    std::vector<unsigned long> clients;
    std::vector<Window> candidates;
    if (Property(display, root, XInternAtom(display, "_NET_CLIENT_LIST_STACKING", False), XA_WINDOW, bytes,
                 clients) &&
        !clients.empty()) {
        // The stacking list is ordered bottom to top; reading it backwards puts the top window
        // first.
        for (auto it = clients.rbegin(); it != clients.rend(); ++it)
            candidates.push_back(static_cast<Window>(*it));
    } else {
        candidates = StackedChildren(display, root);
    }
    for (Window w : candidates) {
        XWindowAttributes attributes{};
        // A window destroyed since the list was read fails here and is skipped, as are
        // override-redirect ones such as menus and tooltips.
        if (!XGetWindowAttributes(display, w, &attributes) || attributes.override_redirect)
            continue;
        Window titled = w;
        std::string title = Title(display, w);
        if (title.empty())
            for (Window child : StackedChildren(display, w)) {
                title = Title(display, child);
                if (!title.empty()) {
                    titled = child;
                    break;
                }
            }
        // Both are compared because in the fallback w may be a frame around one of the program's
        // windows.
        if (std::find(ownIds.begin(), ownIds.end(), titled) != ownIds.end() ||
            std::find(ownIds.begin(), ownIds.end(), w) != ownIds.end())
            continue;
        X11Window f;
        f.id = static_cast<uintptr_t>(titled);
        f.title = title;
        XClassHint hint{};
        if (XGetClassHint(display, titled, &hint)) {
            if (hint.res_class)
                f.className = hint.res_class;
            XFree(hint.res_name);
            XFree(hint.res_class);
        }
        // Visibility is that of the listed window w, even if the title came from a child; an
        // unmapped window stays in the list as not visible.
        f.visible = attributes.map_state == IsViewable;
        out.push_back(std::move(f));
    }
    XSync(display, False);
    XSetErrorHandler(previous);
    return out;
}

bool WindowManagerRuns(SDL_Window *window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return true;
    Display *display = info.info.x11.display;
    std::vector<unsigned char> bytes;
    std::vector<unsigned long> items;
    // A window manager that follows the desktop conventions names its check window on the root.
    return Property(display, DefaultRootWindow(display), XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False),
                    XA_WINDOW, bytes, items) &&
           !items.empty();
}

#else

std::vector<X11Window> ListX11Windows(const std::vector<SDL_Window *> &) { return {}; }
bool WindowManagerRuns(SDL_Window *) { return true; }

#endif

} // namespace platform
