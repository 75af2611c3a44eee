// Keys: building them from records, comparison by part type, null keys; field functions.
#include "store/isam/IsamFile.h"

#include <cstring>

namespace isam {
namespace {

// Builds index keys from records, orders and tests them, and converts single fields for C callers.
// A key is the index's parts laid end to end in the order of the description. Building,
// scattering, comparing and the null test walk it with the same running offset, so a change to
// that layout touches them all. Ordering and equality go by the first compareLength bytes, which
// the read calls set, so a search can use just the front of a key.
template <class T> int CompareValues(const uint8_t *a, const uint8_t *b) {
    T va, vb;
    std::memcpy(&va, a, sizeof va);
    std::memcpy(&vb, b, sizeof vb);
    return va > vb ? 1 : -1; // equal and unordered values give -1 (stored order relies on it)
}

} // namespace

void BuildKey(const IndexCursor &c, uint8_t *key, const uint8_t *record) {
    int at = 0;
    for (int i = 0; i < c.desc.partCount; ++i) {
        const KeyPart &p = c.desc.parts[i];
        const uint8_t *src = record + p.start;
        if ((p.type & 0x3F) == STRINGTYPE) {
            // The bytes after a string's end become zero, so leftovers behind the terminator do
            // not make two equal strings into different keys: "AB", 0, "xy" in a part of 5 gives
            // "AB" and three zeros.
            std::memset(key + at, 0, p.length);
            for (int j = 0; j < p.length && src[j] != 0; ++j)
                key[at + j] = src[j];
        } else {
            std::memcpy(key + at, src, p.length);
        }
        at += p.length;
    }
}

// The reverse of BuildKey: writes just the bytes of the parts, and the rest of the record stays as
// it was. A null key means the cursor's current key.
void ScatterKey(const IndexCursor &c, uint8_t *record, const uint8_t *key) {
    if (!key)
        key = c.currentKey;
    int at = 0;
    for (int i = 0; i < c.desc.partCount; ++i) {
        const KeyPart &p = c.desc.parts[i];
        std::memcpy(record + p.start, key + at, p.length);
        at += p.length;
    }
}

int CompareTypedKeys(const IndexCursor &c, const uint8_t *a, const uint8_t *b) {
    // The first differing byte settles which part decides. Parts before it are equal, and keys
    // without a difference return 0 before any typed comparison.
    int p = 0;
    while (p < c.compareLength && a[p] == b[p])
        ++p;
    if (p >= c.compareLength)
        return 0;
    int o = 0;
    for (int i = 0; i < c.desc.partCount; ++i) {
        const KeyPart &part = c.desc.parts[i];
        if (p >= o + part.length) {
            o += part.length;
            continue;
        }
        const uint8_t *pa = a + o, *pb = b + o;
        int r;
        switch (part.type & 0x3F) {
        case INTTYPE:
        case LONGTYPE:
            // These integers lie high byte first, so only the first byte carries the sign. FF FE
            // (-2) against 00 01 gives -1 - 0, below; against FF FF (-1) it gives 254 - 255, below
            // as well.
            r = p == o ? static_cast<int8_t>(a[p]) - static_cast<int8_t>(b[p]) : a[p] - b[p];
            break;
        case DOUBLETYPE: r = CompareValues<double>(pa, pb); break;
        case FLOATTYPE: r = CompareValues<float>(pa, pb); break;
        case NINTTYPE: r = CompareValues<int16_t>(pa, pb); break;
        case NLONGTYPE: r = CompareValues<int32_t>(pa, pb); break;
        default: r = a[p] - b[p]; break;
        }
        return (part.type & ISDESC) ? -r : r;
    }
    // Reached only when the differing byte lies beyond the lengths of the parts taken together.
    Report("fatal isam error %s(%d)", "ISKEY", __LINE__);
    return a[p] - b[p];
}

bool KeysEqual(const IndexCursor &c, const uint8_t *a, const uint8_t *b) {
    return c.compareLength <= 0 || std::memcmp(a, b, static_cast<size_t>(c.compareLength)) == 0;
}

// Keys that differ in their bytes but neither sorts after the other (equal first values of
// a part of types 3 to 6): such keys lie together, so a search for one has to look past
// the others.
bool KeysTie(const IndexCursor &c, const uint8_t *a, const uint8_t *b) {
    // 0.0 and -0.0 differ in their bytes, yet CompareValues gives -1 in both directions. The equal
    // signs show the tie, also in a descending part, where both become 1.
    int r1 = CompareKeys(c, a, b);
    int r2 = CompareKeys(c, b, a);
    return r1 != 0 && ((r1 > 0) == (r2 > 0));
}

bool IsNullKey(const IndexCursor &c, const uint8_t *key) {
    if (!(c.desc.flags & NULLKEY))
        return false;
    int at = 0;
    for (int i = 0; i < c.desc.partCount; ++i) {
        const KeyPart &p = c.desc.parts[i];
        // The high byte of the type is the part's own null byte: 0x2000 gives 0x20, a blank. One
        // byte that differs from it in any part makes the key not null.
        const uint8_t null = static_cast<uint8_t>(static_cast<uint16_t>(p.type) >> 8);
        for (int j = 0; j < p.length; ++j)
            if (key[at + j] != null)
                return false;
        at += p.length;
    }
    return true;
}

} // namespace isam

extern "C" {

int ldint(const char *field) {
    const auto *p = reinterpret_cast<const uint8_t *>(field);
    return (p[0] << 8) | p[1];
}

void stint(int value, char *field) {
    field[0] = static_cast<char>(value >> 8);
    field[1] = static_cast<char>(value);
}

int32_t ldlong(const char *field) {
    return static_cast<int32_t>(isam::Load(reinterpret_cast<const uint8_t *>(field), 4));
}

void stlong(int32_t value, char *field) {
    isam::Store(reinterpret_cast<uint8_t *>(field), 4, static_cast<uint32_t>(value));
}

// Drops trailing blanks only, so a blank field gives an empty text. The text needs room for length
// + 1 bytes.
void ldchar(const char *field, int length, char *text) {
    int n = length;
    while (n > 0 && field[n - 1] == ' ')
        --n;
    std::memcpy(text, field, n);
    text[n] = 0;
}

// Pads with blanks and writes no terminator; a text longer than the field is cut.
void stchar(const char *text, char *field, int length) {
    std::memset(field, ' ', length);
    for (int i = 0; i < length && text[i]; ++i)
        field[i] = text[i];
}

// Copied bytewise because a field may lie at any address; the bytes are in the machine's own
// order.
float ldfloat(const char *field) {
    float v;
    std::memcpy(&v, field, sizeof v);
    return v;
}

void stfloat(float value, char *field) { std::memcpy(field, &value, sizeof value); }

double lddbl(const char *field) {
    double v;
    std::memcpy(&v, field, sizeof v);
    return v;
}

void stdbl(double value, char *field) { std::memcpy(field, &value, sizeof value); }

float ldfltnull(const char *field, int16_t *nullFlag) {
    float v = ldfloat(field);
    *nullFlag = v == 0.0f ? 1 : 0;
    return v;
}

// Null is stored as 0.0, so a real zero reads back as null through ldfltnull.
void stfltnull(float value, char *field, int16_t nullFlag) {
    stfloat(nullFlag ? 0.0f : value, field);
}

double lddblnull(const char *field, int16_t *nullFlag) {
    double v = lddbl(field);
    *nullFlag = v == 0.0 ? 1 : 0;
    return v;
}

void stdblnull(double value, char *field, int16_t nullFlag) {
    stdbl(nullFlag ? 0.0 : value, field);
}

void byfill(char *buffer, int byte, int count) {
    // A negative count would turn into a huge size in memset.
    if (count > 0)
        std::memset(buffer, byte, count);
}

} // extern "C"
