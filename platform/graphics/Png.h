#pragma once
#include <string>
#include <string_view>

#include "platform/graphics/Bitmap.h"

namespace platform {

// The bytes of a PNG file (8-bit RGB) of the picture.
std::string EncodePng(const TBitmap &picture);
// Writes the picture as a PNG file (a program path); false when it cannot be written.
bool SavePng(const TBitmap &picture, std::string_view path);

} // namespace platform
