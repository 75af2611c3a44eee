#pragma once
#include <cstdint>
#include <string>

#include "platform/forms/Messages.h"

// The display mode and the top-level windows, with the platform's names and numbers.

struct DEVMODEA {
    uint32_t dmSize = 156;
    uint32_t dmFields = 0;
    uint32_t dmBitsPerPel = 0;
    uint32_t dmPelsWidth = 0;
    uint32_t dmPelsHeight = 0;
    uint32_t dmDisplayFrequency = 0;
};

constexpr uint32_t DM_BITSPERPEL = 0x00040000, DM_PELSWIDTH = 0x00080000, DM_PELSHEIGHT = 0x00100000;
constexpr uint32_t CDS_UPDATEREGISTRY = 0x1, CDS_TEST = 0x2;
constexpr int32_t DISP_CHANGE_SUCCESSFUL = 0, DISP_CHANGE_RESTART = 1, DISP_CHANGE_FAILED = -1,
                  DISP_CHANGE_BADMODE = -2, DISP_CHANGE_NOTUPDATED = -3, DISP_CHANGE_BADFLAGS = -4;
constexpr uint32_t EWX_REBOOT = 0x2;

// Tests (CDS_TEST), switches (0) or stores (CDS_UPDATEREGISTRY) a display mode. On the
// display a switch shows the main form full-screen in an SDL mode of that size and stores
// nothing; the headless screen gives the answers its test set.
int32_t ChangeDisplaySettingsA(const DEVMODEA *mode, uint32_t flags);
// Never restarts the machine: the request is noted (the test driver sees it) and granted.
bool ExitWindowsEx(uint32_t flags, uint32_t reserved);

// Top-level windows: the program's forms that show, and on the headless screen the windows
// of other programs that a test puts there.
constexpr int SW_HIDE = 0, SW_SHOWNORMAL = 1, SW_SHOW = 5, SW_SHOWNA = 8;
constexpr unsigned GW_HWNDFIRST = 0, GW_HWNDNEXT = 2;
// The first top-level window of that class (a form's class name, or a foreign window's) and
// title (either may be null: any); null when none.
HWND FindWindowA(const char *className, const char *title);
// The first top-level window (GW_HWNDFIRST) or the one after a window (GW_HWNDNEXT).
HWND GetWindow(HWND window, unsigned command);
// The window's title in the buffer (at most size - 1 characters); its length.
int GetWindowTextA(HWND window, char *buffer, int size);
bool ShowWindow(HWND window, int command);
bool IsWindowVisible(HWND window);
