/*
 * Turns "%NAME%" patterns into configuration values by pairing each name with the configuration
 * index it has in the name table, and holds small in-place text helpers. The buffer form of the
 * substitution works through the string form and then cuts the result to fit.
 */
#include "scene/SystemVars.h"

#include <cstring>

#include "foundation/Config.h"

namespace scene {

// The position is the configuration index handed to SystemVar, so reordering names changes which
// value each one gives.
const char *const kSystemVarNames[kSystemVarCount] = {
    "LANG", "GAZ",  "UNIT", "ID",   "EVAL",   "START",  "LEVEL",      "IP",
    "IPPORT", "ROOTDIR", "DIR", "EDIT", "FLAG", "SYMBOL", "RESOLUTION", "RAND"};

const char *SystemVar(uint32_t i) {
    if (i >= uint32_t(CFG_KEY_COUNT) || i >= gConfig.values->Count())
        return "";
    return gConfig.Get(static_cast<int>(i));
}

void SubstituteSystemVars(std::string &text) {
    if (text.find('%') == std::string::npos)
        return;
    // A value put in for an early name may itself hold a later name's pattern, which this same
    // pass then replaces.
    for (int i = 0; i < kSystemVarCount; ++i) {
        const std::string pattern = std::string("%") + kSystemVarNames[i] + "%";
        const size_t at = text.find(pattern);
        if (at != std::string::npos)
            text.replace(at, pattern.size(), SystemVar(uint32_t(i)));
    }
}

void SubstituteSystemVars(char *text, size_t room) {
    if (!text || room == 0 || !std::strchr(text, '%'))
        return;
    std::string value(text);
    SubstituteSystemVars(value);
    const size_t n = value.size() < room - 1 ? value.size() : room - 1;
    std::memcpy(text, value.data(), n);
    text[n] = '\0';
}

void CopyText(char *field, size_t size, const char *text) {
    if (!field || size == 0)
        return;
    // The bounded length leaves room for the final zero; a null text empties the field.
    const size_t n = text ? strnlen(text, size - 1) : 0;
    if (n)
        std::memcpy(field, text, n);
    field[n] = '\0';
}

char *RemoveChar(char *text, char c) {
    if (!text)
        return text;
    char *out = text;
    for (const char *p = text; *p; ++p)
        if (*p != c)
            *out++ = *p;
    *out = '\0';
    return text;
}

} // namespace scene
