/*
 * Fills key descriptions part by part. Preset clears the description and appends its parts in key
 * order; an unknown number returns before Clear, so the old layout stays.
 */
#include "store/TableKey.h"

#include <cstring>

void TableKey::Clear(int newFlags) {
    std::memset(static_cast<KeyDescription *>(this), 0, sizeof(KeyDescription));
    flags = static_cast<int16_t>(newFlags);
}

int TableKey::AddPart(int start, int length, int type) {
    // partCount is also the index of the next free part, so it must be below ISAM_MAXPARTS here.
    if (partCount < 0 || partCount >= ISAM_MAXPARTS)
        return -1;
    KeyPart &p = parts[partCount++];
    p.start = static_cast<int16_t>(start);
    p.length = static_cast<int16_t>(length);
    p.type = static_cast<int16_t>(type);
    return 0;
}

int RoundKeyLength(int length) {
    // Integer division drops the rest: 21 gives 24 / 4 * 4 = 24, while 256 stays 256 and is cut to
    // 128.
    const int rounded = (length + 3) / 4 * 4;
    return rounded > 128 ? 128 : rounded;
}

int TableKey::Preset(int preset) {
    switch (preset) {
    case 0:
        Clear(0);
        AddPart(4, 4, LONGTYPE);
        break;
    case 1:
        Clear(0);
        AddPart(8, 4, LONGTYPE);
        AddPart(4, 4, LONGTYPE);
        break;
    case 2:
        Clear(0);
        AddPart(8, RoundKeyLength(21), STRINGTYPE);
        AddPart(4, 4, LONGTYPE);
        break;
    case 3:
        Clear(0);
        AddPart(8, 4, LONGTYPE);
        AddPart(12, RoundKeyLength(21), STRINGTYPE);
        break;
    case 10:
        Clear(COMPRESS);
        AddPart(4, RoundKeyLength(256), STRINGTYPE);
        break;
    default:
        return -1;
    }
    return partCount;
}
