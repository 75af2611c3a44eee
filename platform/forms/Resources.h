#pragma once
#include <memory>
#include <string_view>

#include "platform/forms/Forms.h"
#include "platform/graphics/Bitmap.h"

// The program's built-in pictures (button glyphs and cursors aside, see Cursors.h): our own
// drawings, known by name (letter case ignored), registered by the code that makes them.
namespace platform {

void RegisterBitmapResource(std::string_view name, const TBitmap &picture);
// A copy of the named picture; false (the bitmap unchanged) when there is none.
bool LoadBitmapResource(std::string_view name, TBitmap &out);

} // namespace platform
