/*
 * Opens a second connection to an X server and puts plain titled windows on it; without Xlib the
 * same functions do nothing and give null or zero, so callers have to check.
 */
#include "tests/platform/backend/X11Client.h"

#if defined(SORBANE_HAVE_X11)
#include <X11/Xlib.h>

struct X11Client {
    Display *display;
};

X11Client *OpenX11Client(const char *display) {
    Display *d = XOpenDisplay(display);
    return d ? new X11Client{d} : nullptr;
}

uintptr_t X11ClientWindow(X11Client *client, const char *title) {
    Display *d = client->display;
    Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 10, 10, 120, 80, 0, 0, 0);
    XStoreName(d, w, title);
    XMapWindow(d, w);
    // Waits until the server has handled the requests, so the window is there when its id is
    // returned.
    XSync(d, False);
    return static_cast<uintptr_t>(w);
}

void CloseX11Client(X11Client *client) {
    if (!client)
        return;
    XCloseDisplay(client->display);
    delete client;
}
#else
struct X11Client {};
X11Client *OpenX11Client(const char *) { return nullptr; }
uintptr_t X11ClientWindow(X11Client *, const char *) { return 0; }
void CloseX11Client(X11Client *) {}
#endif
