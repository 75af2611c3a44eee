/*
 * Defines the shared option word, with every option off at first.
 */
#include "foundation/ProgramFlags.h"

uint32_t gProgramFlags = 0;
