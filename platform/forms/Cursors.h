#pragma once
#include <string_view>

#include "platform/forms/Forms.h"
#include "platform/graphics/Types.h"

// The system's mouse calls: the cursor display counter, confinement and position (screen
// coordinates), and the program's own cursor resources.

// Raises or lowers the display counter; the cursor shows while it is 0 or more. The new count.
int ShowCursor(bool show);
// Confines the mouse to a screen rectangle; null releases it.
bool ClipCursor(const TRect *area);
bool SetCursorPos(int x, int y);
bool GetCursorPos(TPoint *point);

namespace platform {

// The program's custom cursor resources CURS01 to CURS50 (names without regard to case),
// drawn by the layer: an arrow with the cursor's number beside it. Null for another name.
const CursorImage *LoadCursorResource(std::string_view name);

} // namespace platform
