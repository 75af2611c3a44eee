/*
 * Converts request packets and key descriptions between memory and their fixed wire layout.
 * Integers go one by one through the little-endian helpers, so the bytes do not depend on the
 * host's byte order, while names, data and the key image are copied as raw bytes. A key
 * description is first turned into its own image, which the packet then carries unchanged.
 */
#include "store/RemoteRequest.h"

#include <cstring>

namespace {

// The order must match remote::Code, since the code is used directly as the index: 21 gives
// "ISOPEN". A name inserted in the middle would shift all that follow.
const char *const kCodeNames[kRemoteCodeCount] = {
    "ISADDINDEX", "ISAUDIT", "ISBEGIN", "ISBUILD", "ISCHECKINDEX", "ISCHECKDATA", "ISCLOSE",
    "ISCLUSTER", "ISCOMMIT", "ISDELCURR", "ISDELETE", "ISDELINDEX", "ISDELREC", "ISERASE",
    "ISFLUSH", "ISGLOBIDXINFO", "ISINDEXINFO", "ISLOCK", "ISLOCKCHECK", "ISLOGCLOSE",
    "ISLOGOPEN", "ISOPEN", "ISPHYSTART", "ISPHYSTARTRD", "ISREAD", "ISRECOVER", "ISRELEASE",
    "ISRENAME", "ISREWCURR", "ISREWREC", "ISREWRITE", "ISROLLBACK", "ISSETUNIQUE",
    "ISSTARTINIT", "ISSTART", "ISSTARTRD", "ISUNIQUEID", "ISUNLOCK", "ISWRCURR", "ISWRITE",
    "ISGETFILE", "ISSENDFILE",
};

// The cast keeps the bit pattern, so -1 goes out as four FF bytes and Get32 turns them back into
// -1.
void Put32(uint8_t *out, size_t at, int32_t v) { StoreLE32(out + at, static_cast<uint32_t>(v)); }
int32_t Get32(const uint8_t *in, size_t at) { return static_cast<int32_t>(LoadLE32(in + at)); }

} // namespace

const char *RemoteCodeName(int32_t code) {
    // Tested before the range check, which would reject -1 with the other negative codes.
    if (code == remote::ISIDENT)
        return "ISIDENT";
    if (code < 0 || code >= kRemoteCodeCount)
        return nullptr;
    return kCodeNames[code];
}

void EncodeRequest(const RemoteRequest &packet, uint8_t out[kRemoteRequestSize]) {
    Put32(out, kOffSequence, packet.sequence);
    Put32(out, kOffCode, packet.code);
    Put32(out, kOffResult, packet.result);
    Put32(out, kOffError, packet.error);
    // The full 520 bytes are copied, including what follows the terminator, so the sender must
    // have cleared the tail.
    std::memcpy(out + kOffName, packet.name, kRemoteNameSize);
    Put32(out, kOffParameter, packet.parameter);
    Put32(out, kOffLength, packet.length);
    Put32(out, kOffBlock, packet.block);
    std::memcpy(out + kOffData, packet.data, kRemoteDataSize);
    std::memcpy(out + kOffKey, packet.key, kKeyImageSize);
}

void DecodeRequest(const uint8_t in[kRemoteRequestSize], RemoteRequest &packet) {
    packet.sequence = Get32(in, kOffSequence);
    packet.code = Get32(in, kOffCode);
    packet.result = Get32(in, kOffResult);
    packet.error = Get32(in, kOffError);
    // No terminator is added here; code that reads the name as text must bound it itself.
    std::memcpy(packet.name, in + kOffName, kRemoteNameSize);
    packet.parameter = Get32(in, kOffParameter);
    packet.length = Get32(in, kOffLength);
    packet.block = Get32(in, kOffBlock);
    std::memcpy(packet.data, in + kOffData, kRemoteDataSize);
    std::memcpy(packet.key, in + kOffKey, kKeyImageSize);
}

void EncodeKeyImage(const KeyDescription &key, uint8_t out[kKeyImageSize]) {
    // Clears the bytes no field is stored to, such as 66 and 67, so equal keys give equal images.
    std::memset(out, 0, kKeyImageSize);
    StoreLE16(out + 0, static_cast<uint16_t>(key.flags));
    StoreLE16(out + 2, static_cast<uint16_t>(key.partCount));
    // Every part slot is written whatever partCount says, which keeps later offsets fixed. Part 2
    // starts at 4 + 6 * 2 = 16, and ten parts end at 64, where the key length begins.
    for (int i = 0; i < ISAM_MAXPARTS; ++i) {
        uint8_t *p = out + 4 + 6 * i;
        StoreLE16(p + 0, static_cast<uint16_t>(key.parts[i].start));
        StoreLE16(p + 2, static_cast<uint16_t>(key.parts[i].length));
        StoreLE16(p + 4, static_cast<uint16_t>(key.parts[i].type));
    }
    StoreLE16(out + 64, static_cast<uint16_t>(key.keyLength));
    StoreLE32(out + 68, static_cast<uint32_t>(key.rootNode));
}

void DecodeKeyImage(const uint8_t in[kKeyImageSize], KeyDescription &key) {
    // Any member the image does not carry comes out as zero rather than keeping its earlier value.
    std::memset(&key, 0, sizeof key);
    key.flags = static_cast<int16_t>(LoadLE16(in + 0));
    key.partCount = static_cast<int16_t>(LoadLE16(in + 2));
    for (int i = 0; i < ISAM_MAXPARTS; ++i) {
        const uint8_t *p = in + 4 + 6 * i;
        key.parts[i].start = static_cast<int16_t>(LoadLE16(p + 0));
        key.parts[i].length = static_cast<int16_t>(LoadLE16(p + 2));
        key.parts[i].type = static_cast<int16_t>(LoadLE16(p + 4));
    }
    key.keyLength = static_cast<int16_t>(LoadLE16(in + 64));
    key.rootNode = static_cast<int32_t>(LoadLE32(in + 68));
}
