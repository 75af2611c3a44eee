/*
 * Defines the shared catalogue pointer and key, initially null and zero.
 */
#include "foundation/CommonCatalogue.h"

TMessages *gMessages = nullptr;
int32_t gMessageKey = 0;
