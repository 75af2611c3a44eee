#pragma once
#include <cstdint>

class TMessages;

// The common message catalogue of the current language and the scramble key read from its
// header. The main window makes, reopens and frees it; until then the pointer is null.
extern TMessages *gMessages;
extern int32_t gMessageKey;
