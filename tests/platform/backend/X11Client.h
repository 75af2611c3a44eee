#pragma once
#include <cstdint>

// Another program's window on an X server, for tests of the window list (kept apart from the
// form library's headers, whose names clash with Xlib's). Zero when there is no Xlib.
struct X11Client;
X11Client *OpenX11Client(const char *display);
uintptr_t X11ClientWindow(X11Client *client, const char *title);
void CloseX11Client(X11Client *client);
