#pragma once
#include <cstddef>
#include <cstdint>

#include "store/isam/isam.h"

// The packet of the remote table protocol: 1644 bytes on the wire, integers little-endian,
// texts ended by a zero byte. Every request is one packet and every reply one packet.
constexpr size_t kRemoteRequestSize = 1644;
constexpr size_t kRemoteNameSize = 520;
constexpr size_t kRemoteDataSize = 1024;
constexpr size_t kKeyImageSize = 72;

// Byte offsets of the fields on the wire.
enum RemoteOffset : size_t {
    kOffSequence = 0,
    kOffCode = 4,
    kOffResult = 8,
    kOffError = 12,
    kOffName = 16,
    kOffParameter = 536,
    kOffLength = 540,
    kOffBlock = 544,
    kOffData = 548,
    kOffKey = 1572,
};

// Request codes: the index of the request's name in the server's vocabulary. They live in
// their own namespace because the engine's header uses ISLOCK for a read-mode bit.
namespace remote {
enum Code : int32_t {
    ISIDENT = -1,
    ISADDINDEX = 0, ISAUDIT, ISBEGIN, ISBUILD, ISCHECKINDEX, ISCHECKDATA, ISCLOSE, ISCLUSTER,
    ISCOMMIT, ISDELCURR, ISDELETE, ISDELINDEX, ISDELREC, ISERASE, ISFLUSH, ISGLOBIDXINFO,
    ISINDEXINFO, ISLOCK, ISLOCKCHECK, ISLOGCLOSE, ISLOGOPEN, ISOPEN, ISPHYSTART, ISPHYSTARTRD,
    ISREAD, ISRECOVER, ISRELEASE, ISRENAME, ISREWCURR, ISREWREC, ISREWRITE, ISROLLBACK,
    ISSETUNIQUE, ISSTARTINIT, ISSTART, ISSTARTRD, ISUNIQUEID, ISUNLOCK, ISWRCURR, ISWRITE,
    ISGETFILE, ISSENDFILE,
};
static_assert(ISLOCK == 17 && ISOPEN == 21 && ISREAD == 24 && ISREWCURR == 28 && ISSTART == 34 &&
              ISGETFILE == 40 && ISSENDFILE == 41);
} // namespace remote
constexpr int32_t kRemoteCodeCount = 42;

// The request's name ("ISOPEN" ...), "ISIDENT" for -1, null for any other number.
const char *RemoteCodeName(int32_t code);

struct RemoteRequest {
    int32_t sequence;
    int32_t code;
    int32_t result;
    int32_t error;
    char name[kRemoteNameSize];
    int32_t parameter;
    int32_t length;
    int32_t block;
    char data[kRemoteDataSize];
    uint8_t key[kKeyImageSize]; // the key description image
};
static_assert(sizeof(RemoteRequest) == kRemoteRequestSize);
static_assert(offsetof(RemoteRequest, parameter) == kOffParameter);
static_assert(offsetof(RemoteRequest, data) == kOffData);
static_assert(offsetof(RemoteRequest, key) == kOffKey);

// The packet as it goes on the wire, and back.
void EncodeRequest(const RemoteRequest &packet, uint8_t out[kRemoteRequestSize]);
void DecodeRequest(const uint8_t in[kRemoteRequestSize], RemoteRequest &packet);

// The 72-byte image of a key description: flags (2 bytes), part count (2), ten parts of
// start, length and type (2 bytes each, part i at 4 + 6 i), key length (2 at 64), 0 (2 at 66),
// root node (4 at 68); little-endian.
void EncodeKeyImage(const KeyDescription &key, uint8_t out[kKeyImageSize]);
void DecodeKeyImage(const uint8_t in[kKeyImageSize], KeyDescription &key);

// Little-endian loads and stores.
inline uint32_t LoadLE32(const uint8_t *p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline uint16_t LoadLE16(const uint8_t *p) { return uint16_t(p[0] | p[1] << 8); }
inline void StoreLE32(uint8_t *p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}
inline void StoreLE16(uint8_t *p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
