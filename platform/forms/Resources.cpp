/*
 * Keeps named bitmaps in one map for the whole program; registering and loading both copy, so
 * callers keep their own bitmap.
 */
#include "platform/forms/Resources.h"

#include <map>
#include <string>

namespace platform {

namespace {

// Folds only ASCII a to z.
std::string Key(std::string_view name) {
    std::string k(name);
    for (char &c : k)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return k;
}

// Built on first call, so static initialisers elsewhere can already register.
std::map<std::string, std::unique_ptr<TBitmap>> &Bitmaps() {
    static std::map<std::string, std::unique_ptr<TBitmap>> bitmaps;
    return bitmaps;
}

} // namespace

void RegisterBitmapResource(std::string_view name, const TBitmap &picture) {
    auto copy = std::make_unique<TBitmap>();
    copy->Assign(picture);
    // A repeated name replaces the earlier picture.
    Bitmaps()[Key(name)] = std::move(copy);
}

bool LoadBitmapResource(std::string_view name, TBitmap &out) {
    auto it = Bitmaps().find(Key(name));
    if (it == Bitmaps().end())
        return false;
    out.Assign(*it->second);
    return true;
}

} // namespace platform
