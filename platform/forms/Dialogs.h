#pragma once
#include "platform/forms/Forms.h"

// The platform's message box: a modal box with the text, an icon by the MB_ICON flags and the
// buttons of the MB_ button flags; returns the IDOK ... IDNO of the button pressed (IDCANCEL
// when it is closed otherwise).
int MessageBoxA(HWND owner, const char *text, const char *caption, int flags);

namespace platform {
// The same, logged as a box of the kind given ("MessageBox", "SystemBox").
int RunMessageBox(const char *kind, const char *text, const char *caption, int flags);
// The system box (ShowSystemBox) as a modal box of this layer.
int PresentSystemBox(const char *text, const char *caption, uint32_t icon, uint32_t buttons);
// A 32 by 32 picture of a message box icon (MB_ICONERROR ... MB_ICONINFORMATION), drawn by us.
void MessageIcon(TBitmap &out, int iconFlags);
} // namespace platform
