#pragma once
#include <string>

// The texts of the number displays.
namespace scene {

// Decimals as the displays format them (printf's precision, kept to 0..20).
int DisplayDecimals(int decimals);
// The longer of the fixed-notation texts of two values with that many decimals.
int FixedWidth(float a, float b, int decimals);
// "%<width>.<decimals>f" of the value, in a text of whatever length it needs.
std::string FormatNumber(float value, int width, int decimals);

} // namespace scene
