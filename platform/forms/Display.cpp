/*
 * Answers display mode and top-level window calls from the program's own forms and the backend's
 * list of foreign windows. Window calls work on a list gathered afresh for each call, in which a
 * form and a foreign window look alike. Mode changes and exit requests are noted for the observer;
 * the former then go to the backend, the latter go no further.
 */
#include "platform/forms/Display.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/Observer.h"
#include "platform/forms/Backend.h"

int32_t ChangeDisplaySettingsA(const DEVMODEA *mode, uint32_t flags) {
    platform::Backend &backend = platform::CurrentBackend();
    // Unknown flag bits are refused before anything is noted or passed on.
    if (flags & ~(CDS_TEST | CDS_UPDATEREGISTRY))
        return DISP_CHANGE_BADFLAGS;
    // The current mode fills in what the caller leaves out: with only DM_PELSWIDTH set, height and
    // depth stay as they are, and a null mode requests the current values.
    platform::ScreenInfo now = backend.Screen();
    int width = now.width, height = now.height, bits = now.bitsPerPixel;
    if (mode) {
        if (mode->dmFields & DM_PELSWIDTH)
            width = static_cast<int>(mode->dmPelsWidth);
        if (mode->dmFields & DM_PELSHEIGHT)
            height = static_cast<int>(mode->dmPelsHeight);
        if (mode->dmFields & DM_BITSPERPEL)
            bits = static_cast<int>(mode->dmBitsPerPel);
    }
    // Noted before the backend answers, so a refused mode is noted too. A test of 800 by 600 at 16
    // bits reads "display 800x600x16 2".
    platform::NoteSystem("display " + std::to_string(width) + "x" + std::to_string(height) + "x" +
                         std::to_string(bits) + " " + std::to_string(flags));
    return backend.ChangeDisplayMode(width, height, bits, flags);
}

bool ExitWindowsEx(uint32_t flags, uint32_t) {
    platform::NoteSystem((flags & EWX_REBOOT) ? "restart" : "exit windows");
    return true;
}

namespace {

// Exactly one of form and foreign is set, and callers choose by testing form. The foreign pointer
// refers into the backend's own list, so an entry should not be kept beyond the call.
struct TopWindow {
    HWND handle;
    TCustomForm *form;
    platform::Backend::ForeignWindow *foreign;
};

// The top-level windows in the system's order: the program's showing forms, topmost first,
// then the foreign ones.
std::vector<TopWindow> TopWindows() {
    std::vector<TopWindow> out;
    for (int i = Screen->FormCount() - 1; i >= 0; --i) {
        TCustomForm *f = Screen->Forms(i);
        if (f->Visible() && !f->IsPopup())
            out.push_back({f->Handle(), f, nullptr});
    }
    if (auto *foreign = platform::CurrentBackend().ForeignWindows())
        for (auto &w : *foreign)
            out.push_back({w.handle, nullptr, &w});
    return out;
}

// The list holds only visible forms, so a hidden one is looked up by its handle; without this
// ShowWindow could not show it again. Handles of controls that are not forms are rejected.
bool Find(HWND window, TopWindow &out) {
    for (const TopWindow &w : TopWindows())
        if (w.handle == window) {
            out = w;
            return true;
        }
    if (TWinControl *c = platform::WindowFromHandle(window))
        if (auto *form = dynamic_cast<TCustomForm *>(c)) {
            out = {window, form, nullptr};
            return true;
        }
    return false;
}

} // namespace

// Comparison is exact, including case. With both arguments null the first window is returned.
HWND FindWindowA(const char *className, const char *title) {
    for (const TopWindow &w : TopWindows()) {
        std::string cls = w.form ? w.form->ClassName() : w.foreign->className;
        std::string text = w.form ? w.form->Caption() : w.foreign->title;
        if ((!className || cls == className) && (!title || text == title))
            return w.handle;
    }
    return nullptr;
}

HWND GetWindow(HWND window, unsigned command) {
    std::vector<TopWindow> all = TopWindows();
    if (command == GW_HWNDFIRST)
        return all.empty() ? nullptr : all.front().handle;
    // The last window and an unknown one both give null. Writing i + 1 < size avoids the
    // wrap-around of size - 1 on an empty list.
    if (command == GW_HWNDNEXT)
        for (size_t i = 0; i + 1 < all.size(); ++i)
            if (all[i].handle == window)
                return all[i + 1].handle;
    return nullptr;
}

int GetWindowTextA(HWND window, char *buffer, int size) {
    TopWindow w{};
    if (!buffer || size <= 0)
        return 0;
    // Terminated before the lookup, so an unknown window leaves an empty string.
    buffer[0] = 0;
    if (!Find(window, w))
        return 0;
    std::string text = w.form ? w.form->Caption() : w.foreign->title;
    // Leaves room for the terminator: with size 5, "Notes 1" is cut to "Note" and 4 is returned.
    size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, text.data(), n);
    buffer[n] = 0;
    return static_cast<int>(n);
}

bool ShowWindow(HWND window, int command) {
    TopWindow w{};
    if (!Find(window, w))
        return false;
    // Read before the change, because the result is the earlier visibility, not success.
    bool was = w.form ? w.form->Visible() : w.foreign->visible;
    bool show = command != SW_HIDE;
    if (w.form)
        w.form->SetVisible(show);
    else
        w.foreign->visible = show;
    return was;
}

bool IsWindowVisible(HWND window) {
    TopWindow w{};
    if (!Find(window, w))
        return false;
    return w.form ? w.form->Visible() : w.foreign->visible;
}
