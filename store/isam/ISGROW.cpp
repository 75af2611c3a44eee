// Key insertion with node splits, and key removal with collapses.
#include "store/isam/IsamFile.h"

#include <cstring>

namespace isam {
namespace {

// Enters (key, dup, ptr) at entry index p of the node at path depth d, splitting up to the
// root as needed. The path holds the insertion point at every level.
void InsertAt(IsamFile *f, IndexCursor &c, size_t d, int p, const uint8_t *key, uint32_t dup,
              uint32_t ptr) {
    const uint32_t number = c.path[d].node;
    NodeBuffer *b = GetNode(f, number);
    Entries &grown = ChangeEntries(f, c, b);
    const int count = grown.count();
    if (p < 0 || p > count)
        Corrupt(f, "ISGROW", __LINE__);
    // The last entry of a higher node may lie below the keys of its subtree: it takes the
    // new key so the node stays ordered. In a compressed node a same-key entry after the
    // insertion point takes the new key as well, since it stores no key of its own.
    bool raise = false;
    if (grown.level > 0 && p < count) {
        const bool below = CompareKeys(c, grown.key(p), key) < 0;
        const bool sameKey = c.compressed() && (c.desc.flags & DCOMPRESS) && p > 0 &&
                             std::memcmp(grown.key(p), grown.key(p - 1), c.keyLength) == 0;
        raise = !c.compressed() ? (below && p == count - 1) : (below || sameKey);
    }
    const auto raiseEntry = [&](Entries &into) {
        if (!raise)
            return;
        std::memcpy(into.key(p), key, c.keyLength);
        if (!c.compressed())
            into.setDup(p, dup);
    };
    raiseEntry(grown);
    grown.insert(p, key, dup, ptr);
    if (EncodeNode(f, c, b))
        return;
    // It does not fit: the node is as it was, and the split starts from it with the same
    // raised entry.
    Entries e = NodeEntries(f, c, number);
    raiseEntry(e);

    // Split: the sibling takes the entries before s.
    int s;
    if (p == count)
        s = count;
    else if (!c.compressed())
        s = count / 2;
    else {
        const int used = e.offset(count);
        s = 0;
        while (s < count && e.offset(s) < used / 2)
            ++s;
    }
    const uint32_t siblingNumber = AllocateNumber(f, f->nodeList);
    Entries sib, old;
    sib.level = old.level = e.level;
    sib.keyLength = old.keyLength = e.keyLength;
    for (int i = 0; i < count; ++i)
        (i < s ? sib : old).insert(i < s ? sib.count() : old.count(), e.key(i), e.dup(i), e.ptr(i));
    if (s == count)
        old.insert(0, key, dup, ptr);
    else if (p > s)
        old.insert(p - s, key, dup, ptr);
    else
        sib.insert(p, key, dup, ptr);
    uint8_t sepKey[ISAM_MAXKEYLEN];
    if (c.compressed() && s == count)
        std::memcpy(sepKey, key, c.keyLength);
    else
        std::memcpy(sepKey, sib.key(sib.count() - 1), c.keyLength);
    const uint32_t sepDup = sib.dup(sib.count() - 1);

    NodeBuffer *sb = NewNode(f, siblingNumber);
    if (!EncodeNode(f, c, std::move(sib), sb))
        Corrupt(f, "ISGROW", __LINE__);
    b = GetNode(f, number);
    if (!EncodeNode(f, c, std::move(old), b))
        Corrupt(f, "ISGROW", __LINE__);

    if (d > 0) {
        InsertAt(f, c, d - 1, c.path[d - 1].index, sepKey, sepDup, siblingNumber);
        return;
    }
    // Root split: the root keeps its number and rises by one level.
    const uint32_t moved = AllocateNumber(f, f->nodeList);
    NodeBuffer *mb = NewNode(f, moved);
    b = GetNode(f, number);
    mb->bytes = b->bytes;
    mb->decoded = b->decoded;
    Entries root;
    root.level = e.level + 1;
    root.keyLength = c.keyLength;
    root.insert(0, sepKey, sepDup, siblingNumber);
    root.insert(1, sepKey, sepDup, moved);
    b->bytes.fill(0);
    if (!EncodeNode(f, c, std::move(root), b))
        Corrupt(f, "ISGROW", __LINE__);
}

void FreeNode(IsamFile *f, uint32_t n) {
    ForgetNode(f, n);
    FreeNumber(f, f->nodeList, n);
}

} // namespace

void AddKey(IsamFile *f, IndexCursor &c, const uint8_t *key, uint32_t n) {
    if (!c.dupWidth && TreeSearchEqual(f, c, key)) {
        c.path.assign(1, PathStep{c.root, -1});
        Fail(f, EDUPL, 0);
    }
    c.path.assign(1, PathStep{c.root, -1});
    int p = 0;
    for (;;) {
        const Entries &e = NodeEntries(f, c, c.path.back().node);
        const int count = e.count();
        if (count == 0) {
            if (c.path.size() > 1)
                Corrupt(f, "ISGROW", __LINE__);
            p = 0;
            break;
        }
        // First entry above the key (linear for compressed nodes, binary otherwise).
        int lo = 0, hi = count;
        if (c.compressed()) {
            while (lo < count && CompareKeys(c, key, e.key(lo)) >= 0)
                ++lo;
        } else {
            while (lo < hi) {
                int mid = lo + (hi - lo) / 2;
                if (CompareKeys(c, key, e.key(mid)) < 0)
                    hi = mid;
                else
                    lo = mid + 1;
            }
        }
        if (e.level == 0) {
            p = lo;
            break;
        }
        const int child = lo < count ? lo : count - 1;
        c.path.back().index = child;
        const uint32_t next = e.ptr(child);
        const int level = e.level;
        if (next == 0 || c.path.size() >= kMaxDepth)
            Corrupt(f, "ISGROW", __LINE__);
        const Entries &ce = NodeEntries(f, c, next);
        if (ce.level != level - 1 || ce.count() == 0)
            Corrupt(f, "ISGROW", __LINE__);
        c.path.push_back(PathStep{next, -1});
    }
    uint32_t dup = 0;
    if (c.dupWidth) {
        const Entries &e = NodeEntries(f, c, c.path.back().node);
        if (p == 0) {
            if (c.path.size() > 1) {
                const PathStep &parent = c.path[c.path.size() - 2];
                if (parent.index > 0)
                    dup = NodeEntries(f, c, parent.node).dup(parent.index - 1) + 1;
            }
        } else if (std::memcmp(e.key(p - 1), key, c.keyLength) == 0) {
            dup = e.dup(p - 1) + 1;
        }
    }
    InsertAt(f, c, c.path.size() - 1, p, key, dup, n);
    c.path.assign(1, PathStep{c.root, -1});
}

bool RemoveKey(IsamFile *f, IndexCursor &c, const uint8_t *key, uint32_t n) {
    if (IndexEmpty(f, c))
        return false;
    if (key) {
        bool found = TreeSearchAtLeast(f, c, key);
        for (;;) {
            const uint8_t *k;
            uint32_t dup, ptr;
            if (!found || !PathEntry(f, c, &k, &dup, &ptr))
                Fail(f, ENOREC, 0);
            const bool equal = KeysEqual(c, key, k);
            if (equal && ptr == n)
                break;
            if (!equal && !KeysTie(c, key, k))
                Fail(f, ENOREC, 0);
            found = TreeNext(f, c);
        }
    }
    // Take the entry out; an emptied node goes back to the free list with its parent's entry.
    for (;;) {
        const PathStep s = c.path.back();
        NodeBuffer *b = GetNode(f, s.node);
        Entries &e = ChangeEntries(f, c, b);
        if (s.index < 0 || s.index >= e.count())
            Corrupt(f, "ISGROW", __LINE__);
        if (e.count() == 1 && c.path.size() > 1) {
            FreeNode(f, s.node);
            c.path.pop_back();
            continue;
        }
        e.erase(s.index);
        if (e.count() == 0)
            e.level = 0;
        if (!EncodeNode(f, c, b))
            Corrupt(f, "ISGROW", __LINE__);
        break;
    }
    c.path.assign(1, PathStep{c.root, -1});
    return true;
}

} // namespace isam
