#pragma once
// A form shown modally on an Xvfb screen until its controls are drawn, and its picture kept.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/forms/Forms.h"
#include "tests/support/Xvfb.h"

namespace testsupport {

// Pixels inside a control (2 pixels in from its edges) on the screen that differ from
// `ground`; (wx, wy) is where the form's window lies on the screen.
int InkOf(const XwdImage &screen, const TCustomForm &form, TControl *control, int wx, int wy, uint32_t ground);

// Shows the form modally on the SDL backend until every control has more than `minInk`
// pixels other than its ground colour on the screen (bounded wait), then ends the form with
// mrCancel. The screen is saved as `png` (and into $SORBANE_KEEP_SCREENSHOT when set).
// True when every control was drawn.
bool ShowModalUntilDrawn(const Xvfb &x, TCustomForm &form, const std::vector<std::pair<TControl *, uint32_t>> &controls,
                         const std::string &png, XwdImage &screen, int minInk = 40);

} // namespace testsupport
