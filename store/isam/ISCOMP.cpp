// Key compression of index entries: same-key, leading and trailing compression.
#include "store/isam/IsamFile.h"

#include <algorithm>
#include <cstring>

namespace isam {

int CompressKey(uint8_t *dest, const uint8_t *prev, const uint8_t *key, int flags, int keyLength) {
    if ((flags & DCOMPRESS) && prev && std::memcmp(prev, key, keyLength) == 0)
        return 0;
    const uint8_t pad = (flags & TNULLPAD) ? 0x00 : 0x20;
    int lead = 0, trail = 0, at = 0;
    if (flags & LCOMPRESS) {
        if (prev)
            while (lead < keyLength && lead < 127 && prev[lead] == key[lead])
                ++lead;
        dest[at++] = static_cast<uint8_t>(lead);
    }
    if (flags & TCOMPRESS) {
        while (trail < keyLength - lead && trail < 127 && key[keyLength - 1 - trail] == pad)
            ++trail;
        dest[at++] = static_cast<uint8_t>(trail);
    }
    const int stored = keyLength - lead - trail;
    std::memcpy(dest + at, key + lead, stored);
    return at + stored;
}

// Decodes a B-tree node into its entries (those of an index without key compression are read
// in place from the node's bytes); damaged contents end the call with 105.
void DecodeNode(IsamFile *f, const IndexCursor &c, const NodeBuffer &b, Entries &out) {
    const int n = f->nodeSize;
    const uint8_t *p = b.bytes.data();
    const int used = static_cast<int>(Load(p, 2));
    const int L = c.keyLength, w = c.dupWidth;
    if (used < 2 || used > n - 4)
        Corrupt(f, "ISCOMP", __LINE__);
    out.level = p[n - 2];
    out.keyLength = L;
    if (!c.compressed()) {
        const int es = L + w + 4;
        if ((used - 2) % es != 0)
            Corrupt(f, "ISNODE", __LINE__);
        out.readInPlace(p, (used - 2) / es, es, w);
        return;
    }
    out.keys.clear();
    out.dups.clear();
    out.ptrs.clear();
    out.offsets.clear();
    const int flags = c.desc.flags;
    const uint8_t pad = (flags & TNULLPAD) ? 0x00 : 0x20;
    uint8_t key[ISAM_MAXKEYLEN] = {};
    bool sameNext = false;
    int at = 2;
    while (at < used) {
        out.offsets.push_back(at);
        if (!(at > 2 && sameNext)) {
            int lead = 0, trail = 0;
            if (flags & LCOMPRESS) {
                if (at >= used)
                    Corrupt(f, "ISCOMP", __LINE__);
                lead = static_cast<int8_t>(p[at++]);
            }
            if (flags & TCOMPRESS) {
                if (at >= used)
                    Corrupt(f, "ISCOMP", __LINE__);
                trail = static_cast<int8_t>(p[at++]);
            }
            if (lead < 0 || trail < 0 || lead + trail > L)
                Corrupt(f, "ISCOMP", __LINE__);
            const int stored = L - lead - trail;
            if (at + stored > used)
                Corrupt(f, "ISCOMP", __LINE__);
            std::memcpy(key + lead, p + at, stored);
            std::memset(key + L - trail, pad, trail);
            at += stored;
        }
        if (at + w + 4 > used)
            Corrupt(f, "ISCOMP", __LINE__);
        out.keys.insert(out.keys.end(), key, key + L);
        out.dups.push_back(w ? Load(p + at, w) : 0);
        const uint32_t ptr = Load(p + at + w, 4);
        out.ptrs.push_back(ptr & 0x7FFFFFFF);
        sameNext = (ptr & 0x80000000u) != 0;
        at += w + 4;
    }
    out.offsets.push_back(used);
}

namespace {

// Lays the entries out over a copy of the node's bytes (bytes past the used length stay as
// they were); false when they do not fit.
bool LayOut(IsamFile *f, const IndexCursor &c, const Entries &e, const NodeBuffer &b, std::vector<uint8_t> &out,
            std::vector<int> &offsets) {
    const int n = f->nodeSize;
    const int L = c.keyLength, w = c.dupWidth;
    out.assign(b.bytes.begin(), b.bytes.end());
    offsets.clear();
    int at = 2;
    int lastPtrAt = -1;
    const int flags = c.desc.flags;
    for (int i = 0; i < e.count(); ++i) {
        offsets.push_back(at);
        if (at + 2 + L + w + 4 > n)
            return false;
        if (c.compressed()) {
            int stored = CompressKey(out.data() + at, i ? e.key(i - 1) : nullptr, e.key(i), flags, L);
            if (stored == 0 && i > 0 && (flags & DCOMPRESS))
                out[lastPtrAt] |= 0x80; // the previous entry's same-key mark
            at += stored;
        } else {
            std::memcpy(out.data() + at, e.key(i), L);
            at += L;
        }
        if (w)
            Store(out.data() + at, w, e.dup(i));
        at += w;
        Store4(out.data() + at, e.ptr(i) & 0x7FFFFFFF);
        lastPtrAt = at;
        at += 4;
    }
    if (at >= n - 4)
        return false;
    offsets.push_back(at);
    Store(out.data(), 2, static_cast<uint32_t>(at));
    out[n - 4] = 0;
    out[n - 3] = 0;
    out[n - 2] = static_cast<uint8_t>(e.level);
    out[n - 1] = 0;
    return true;
}

// The laid-out bytes become the node's; the node is changed (keeping what the file holds).
void TakeBytes(IsamFile *f, NodeBuffer *b, const std::vector<uint8_t> &out) {
    KeepOriginal(f, b);
    std::copy(out.begin(), out.end(), b->bytes.begin());
    if (b->state != 2)
        f->dirty.push_back(b->number);
    b->state = 2;
}

} // namespace

// Encodes entries into the node; false, with the node and the entries unchanged, when they do
// not fit. The node takes the entries over as its decoded form.
bool EncodeNode(IsamFile *f, const IndexCursor &c, Entries &&e, NodeBuffer *b) {
    std::vector<int> offsets;
    if (!LayOut(f, c, e, *b, f->nodeScratch, offsets))
        return false;
    TakeBytes(f, b, f->nodeScratch);
    b->decoded = std::move(e);
    b->decoded->keyLength = c.keyLength;
    b->decoded->offsets = std::move(offsets);
    return true;
}

bool EncodeNode(IsamFile *f, const IndexCursor &c, NodeBuffer *b) {
    if (b->decoded)
        b->decoded->hold();
    if (!b->decoded || !LayOut(f, c, *b->decoded, *b, f->nodeScratch, f->offsetScratch)) {
        b->decoded.reset();
        return false;
    }
    TakeBytes(f, b, f->nodeScratch);
    b->decoded->offsets.swap(f->offsetScratch);
    return true;
}

} // namespace isam
