#pragma once
#include <cstdint>

#include "store/isam/isam.h"

// The table classes' key description: the engine's KeyDescription with room for
// ISAM_MAXPARTS parts, and the operations and preset layouts the application uses.
struct TableKey : KeyDescription {
    explicit TableKey(int flags = 0) { Clear(flags); }

    // Every field 0, then the flags; no parts.
    void Clear(int flags);
    // Appends a part: 0, or -1 (unchanged) when ISAM_MAXPARTS parts are present.
    int AddPart(int start, int length, int type);
    // One of the preset layouts 0, 1, 2, 3 and 10: its part count; -1 (unchanged) for
    // any other number.
    //   0: {4, 4, LONG}              GROUP: the group number
    //   1: {8, 4, LONG} {4, 4, LONG} USERS: group number, then user number
    //   2: {8, 24, STRING} {4, 4, LONG}
    //   3: {8, 4, LONG} {12, 24, STRING}
    //  10: flags COMPRESS, {4, 128, STRING}
    int Preset(int preset);
};
static_assert(sizeof(TableKey) == sizeof(KeyDescription));
static_assert(sizeof(KeyDescription) == 72);

// A key length rounded up to a multiple of 4; results above 128 give 128.
int RoundKeyLength(int length);
