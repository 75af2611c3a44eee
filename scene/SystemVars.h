#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// The scripts' system variables: the 16 configuration values under short names, and the
// substitution of "%NAME%" patterns in texts.
namespace scene {

constexpr int kSystemVarCount = 16;
extern const char *const kSystemVarNames[kSystemVarCount];

// Configuration value i, or "" when i (taken unsigned) is not below the number of values.
const char *SystemVar(uint32_t i);

// For each name in index order, the first occurrence (case-sensitive) of "%NAME%" in the
// text as already changed is replaced by the value; later occurrences stay.
void SubstituteSystemVars(std::string &text);
// The same on a NUL-terminated buffer of `room` bytes; a longer result is cut to fit.
void SubstituteSystemVars(char *text, size_t room);

// Copies a text into a field of `size` bytes, cut to fit.
void CopyText(char *field, size_t size, const char *text);

// Removes every occurrence of a character, in place.
char *RemoveChar(char *text, char c);

} // namespace scene
