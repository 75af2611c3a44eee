#pragma once
#include <cstdint>

// Layout of a message catalogue file (also of the ".CNV" conversion files). Numbers are
// little-endian.
//
//   header      24 bytes: version word (bits 16-31 table offset T, 8-15 major, 0-7 minor),
//               scramble key, time stamp, three reserved words
//   table at T  N + 1 absolute offsets; off[0] = T + 4 (N + 1)
//   entry i     off[i + 1] - off[i] bytes: text (scrambled when the key is not 0), NUL,
//               4-byte check value (HashText of the plain text)
//   trailer     optional, at off[N]: id 01 00 FF FF, length B, B bytes of argument formats
//               (scrambled as one block when the key is not 0), each ended by NUL, one more NUL
namespace catalogue {

constexpr uint32_t kHeaderSize = 24;
constexpr uint32_t kTableOffset = 24;
constexpr uint32_t kEntryFixedPart = 5;     // NUL and check value
constexpr uint32_t kTrailerId = 0xFFFF0001; // bytes 01 00 FF FF
constexpr uint32_t kTrailerHeadSize = 8;
constexpr uint32_t kMaxFormats = 1024;

constexpr uint32_t VersionWord(uint32_t tableOffset, uint32_t major, uint32_t minor)
{
    return (tableOffset << 16) | ((major & 0xFF) << 8) | (minor & 0xFF);
}

inline uint32_t GetU32(const unsigned char *p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

inline void PutU32(unsigned char *p, uint32_t v)
{
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}

} // namespace catalogue
