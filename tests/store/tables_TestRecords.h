/*
 * Builds fixed-size user records as raw little-endian bytes and writes them through the ISAM calls
 * into a table for tests to open. User fills its buffer with PutLE, its getters read the same
 * offsets with GetLE, and BuildUsers hands the bytes to iswrite unchanged.
 */
#pragma once
// Small trainee and group records for the table tests.
#include <cstdint>
#include <cstring>
#include <string>

#include "store/Table.h"

namespace tablestest {

constexpr int kUserSize = 148;
constexpr int kGroupSize = 96;

inline void PutLE(char *record, int offset, int32_t value) {
    for (int i = 0; i < 4; ++i)
        record[offset + i] = static_cast<char>(static_cast<uint32_t>(value) >> (8 * i));
}
inline int32_t GetLE(const char *record, int offset) {
    uint32_t v = 0;
    // Goes from the highest byte down; the uint8_t cast keeps a negative char from spreading sign
    // bits over the bytes already gathered.
    for (int i = 3; i >= 0; --i)
        v = v << 8 | static_cast<uint8_t>(record[offset + i]);
    return static_cast<int32_t>(v);
}

struct User {
    char bytes[kUserSize] = {};
    User(int group, int user, const char *name = "", int level = 1) {
        PutLE(bytes, 0, kUserSize);
        PutLE(bytes, 4, user);
        PutLE(bytes, 8, group);
        // The name field spans bytes 12 to 35. Copying at most 23 bytes leaves byte 35 at its
        // initial zero, so a longer name is cut but still terminated.
        std::strncpy(bytes + 12, name, 23);
        PutLE(bytes, 36, level);
        for (int i = 120; i < kUserSize; ++i)
            bytes[i] = static_cast<char>(0xA0 + i % 16); // reserved bytes that must survive
    }
    int Level() const { return GetLE(bytes, 36); }
    int UserNo() const { return GetLE(bytes, 4); }
    int GroupNo() const { return GetLE(bytes, 8); }
};

// Builds a USERS table (preset 1) at base holding the given users; closes it.
template <class... Users>
inline bool BuildUsers(const std::string &base, const Users &...users) {
    ioIsam table;
    table.key.Preset(1);
    if (table.OpenOrBuild(base.c_str(), kUserSize, ISINOUT | ISEXCLLOCK) < 0)
        return false;
    // The first failed write skips the remaining ones; the table is closed either way, because
    // Close() stands before ok in the result.
    bool ok = true;
    ((ok = ok && iswrite(table.fileNumber, const_cast<char *>(users.bytes)) == 0), ...);
    return table.Close() == 0 && ok;
}

} // namespace tablestest
