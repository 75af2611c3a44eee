// Walking the B-trees, positioning in an index or in record-number order, and the read calls.
#include "store/isam/ISENTRY.h"

#include <atomic>
#include <cstring>

namespace isam {
namespace {

enum How { kFirst, kLast, kNext, kPrev };

int Level(IsamFile *f, IndexCursor &c) { return NodeEntries(f, c, c.path.back().node).level; }

bool NodeStep(IsamFile *f, IndexCursor &c, How how) {
    PathStep &s = c.path.back();
    const int n = NodeEntries(f, c, s.node).count();
    int t;
    switch (how) {
    case kFirst: t = 0; break;
    case kLast: t = n - 1; break;
    case kNext: t = s.index < 0 ? 0 : s.index + 1; break;
    default: t = s.index <= 0 ? -1 : s.index - 1; break;
    }
    if (t < 0 || t >= n)
        return false;
    s.index = t;
    return true;
}

void PushChild(IsamFile *f, IndexCursor &c) {
    const PathStep s = c.path.back();
    const Entries &e = NodeEntries(f, c, s.node);
    if (s.index < 0 || s.index >= e.count() || e.level == 0 || c.path.size() >= kMaxDepth)
        Corrupt(f, "ISPATH", __LINE__);
    const int level = e.level;
    const uint32_t child = e.ptr(s.index);
    if (child == 0)
        Corrupt(f, "ISPATH", __LINE__);
    // A cached child's bytes are asked for whole: its search then does not wait on one miss
    // after another.
    if (const NodeBuffer *b = CachedNode(f, child))
        PrefetchBytes(b->bytes.data(), b->bytes.size());
    for (const PathStep &p : c.path)
        if (p.node == child)
            Corrupt(f, "ISPATH", __LINE__);
    const Entries &ce = NodeEntries(f, c, child);
    if (ce.level != level - 1 || ce.count() == 0)
        Corrupt(f, "ISPATH", __LINE__);
    c.path.push_back(PathStep{child, -1});
}

void PopToRoot(IndexCursor &c) {
    c.path.resize(1);
    c.path[0].node = c.root;
}

void DescendEdge(IsamFile *f, IndexCursor &c, How how) {
    while (Level(f, c) > 0) {
        PushChild(f, c);
        if (!NodeStep(f, c, how))
            Corrupt(f, "ISPATH", __LINE__);
    }
}

// The plain search of a node is binary, the compressed one linear; both find the first entry
// not below the key (atLeast) or above it.
bool NodeSearch(IsamFile *f, IndexCursor &c, const uint8_t *key, bool above) {
    PathStep &s = c.path.back();
    const Entries &e = NodeEntries(f, c, s.node);
    const int n = e.count();
    if (n == 0) {
        s.index = -1;
        return false;
    }
    auto cmp = [&](int i) { return CompareKeys(c, key, e.key(i)); };
    if (c.compressed()) {
        for (int i = 0; i < n; ++i) {
            int r = cmp(i);
            if (above ? r < 0 : r <= 0) {
                s.index = i;
                return true;
            }
        }
        s.index = n - 1;
        return false;
    }
    int hi = n - 1, lo = 0;
    if (!above) {
        if (cmp(hi) > 0) {
            s.index = hi;
            return false;
        }
        while (hi - lo > 1) {
            int mid = lo + (hi - lo) / 2;
            if (cmp(mid) <= 0)
                hi = mid;
            else
                lo = mid + 1;
        }
        if (cmp(lo) > 0) {
            s.index = hi;
            return cmp(hi) <= 0;
        }
        s.index = lo;
        return true;
    }
    if (cmp(hi) >= 0) {
        s.index = hi;
        return false;
    }
    int mid, r;
    for (;;) {
        mid = lo + (hi - lo) / 2;
        r = cmp(mid);
        if (hi - lo < 2)
            break;
        if (r < 0)
            hi = mid;
        else
            lo = mid + 1;
    }
    if (r < 0) {
        s.index = mid;
        return true;
    }
    s.index = hi;
    return mid == hi ? false : cmp(hi) < 0;
}

bool TreeSearch(IsamFile *f, IndexCursor &c, const uint8_t *key, bool above) {
    PopToRoot(c);
    if (IndexEmpty(f, c))
        return false;
    bool found = NodeSearch(f, c, key, above);
    while (Level(f, c) > 0) {
        PushChild(f, c);
        found = NodeSearch(f, c, key, above);
    }
    if (!found)
        return TreeNext(f, c);
    // The record of the entry found is most likely the one to be read: asked for now, it
    // comes while the entry is checked.
    if (f->hasData()) {
        const PathStep &s = c.path.back();
        PrefetchData(f, static_cast<int64_t>(NodeEntries(f, c, s.node).ptr(s.index)) * f->slotSize - f->slotSize,
                     f->slotSize);
    }
    return true;
}

bool SearchCurrent(IsamFile *f, IndexCursor &c) {
    PopToRoot(c);
    if (IndexEmpty(f, c))
        return false;
    auto skipLower = [&]() {
        const uint8_t *k;
        uint32_t dup, ptr;
        while (PathEntry(f, c, &k, &dup, &ptr) && KeysEqual(c, k, c.currentKey) &&
               dup < c.currentDup)
            if (!NodeStep(f, c, kNext))
                break;
    };
    bool found = NodeSearch(f, c, c.currentKey, false);
    skipLower();
    while (Level(f, c) > 0) {
        PushChild(f, c);
        found = NodeSearch(f, c, c.currentKey, false);
        skipLower();
    }
    return found ? true : TreeNext(f, c);
}

void SetCurrentFromPath(IsamFile *f, IndexCursor &c) {
    const uint8_t *k;
    uint32_t dup, ptr;
    if (!PathEntry(f, c, &k, &dup, &ptr))
        Corrupt(f, "ISPATH", __LINE__);
    std::memcpy(c.currentKey, k, c.keyLength);
    c.currentRecord = static_cast<int32_t>(ptr);
    c.currentDup = dup;
    f->recnum = static_cast<int32_t>(ptr);
}

// The neighbour `step` away of the current entry within the same cached leaf, when the path
// still stands on the current entry (as RefindCurrent would find it at once): its index, with
// the leaf's node and entries; -1 when the step is to take the general path.
inline int LeafNeighbour(IsamFile *f, IndexCursor &c, int step, NodeBuffer **node) {
    const PathStep &s = c.path.back();
    NodeBuffer *b = CachedNode(f, s.node);
    if (!b || !b->decoded || b->epoch != f->epoch)
        return -1;
    const Entries &e = *b->decoded;
    const int next = s.index + step;
    if (e.level != 0 || s.index < 0 || s.index >= e.count() || next < 0 || next >= e.count() ||
        static_cast<int32_t>(e.ptr(s.index)) != c.currentRecord || e.dup(s.index) != c.currentDup ||
        (!f->hasData() && !KeysEqual(c, e.key(s.index), c.currentKey)))
        return -1;
    *node = b;
    return next;
}

// Makes the leaf's entry `next` current.
inline void StepTo(IsamFile *f, IndexCursor &c, const Entries &e, int next) {
    c.path.back().index = next;
    std::memcpy(c.currentKey, e.key(next), c.keyLength);
    c.currentRecord = static_cast<int32_t>(e.ptr(next));
    c.currentDup = e.dup(next);
    f->recnum = c.currentRecord;
}

bool StepInLeaf(IsamFile *f, IndexCursor &c, int step) {
    NodeBuffer *b;
    const int next = LeafNeighbour(f, c, step, &b);
    if (next < 0)
        return false;
    StepTo(f, c, *b->decoded, next);
    return true;
}

bool PositionInIndex(IsamFile *f, IndexCursor &c, const uint8_t *record, int mode) {
    if ((mode == ISNEXT || mode == ISPREV) && (c.currentRecord != 0 || !f->hasData()) &&
        StepInLeaf(f, c, mode == ISNEXT ? 1 : -1))
        return true; // the new entry is current
    if (IndexEmpty(f, c))
        return false;
    bool found = false;
    switch (mode) {
    case ISFIRST: found = TreeFirst(f, c); break;
    case ISLAST: found = TreeLast(f, c); break;
    case ISNEXT:
    case ISPREV:
    case ISCURR: {
        if (f->hasData() && c.currentRecord == 0)
            return false;
        Refind r = RefindCurrent(f, c);
        if (mode == ISNEXT) {
            found = r == Refind::Failed ? false : r == Refind::Exact ? TreeNext(f, c) : true;
            // In a unique index the entry in the vanished one's place may hold its very key,
            // under another record: the scan has been there already.
            const uint8_t *k;
            uint32_t dup, ptr;
            if (r == Refind::Moved && !c.dupWidth && PathEntry(f, c, &k, &dup, &ptr) &&
                KeysEqual(c, k, c.currentKey))
                found = TreeNext(f, c);
        }
        else if (mode == ISPREV)
            found = r == Refind::Failed ? TreeLast(f, c) : TreePrevious(f, c);
        else
            found = r != Refind::Failed;
        break;
    }
    default: {
        if (!record)
            Fail(f, EBADARG, 0);
        BuildKey(c, c.currentKey, record);
        if (mode == ISGREAT)
            found = TreeSearchAbove(f, c, c.currentKey);
        else if (mode == ISEQUAL)
            found = TreeSearchEqual(f, c, c.currentKey);
        else
            found = TreeSearchAtLeast(f, c, c.currentKey);
        break;
    }
    }
    if (found)
        SetCurrentFromPath(f, c);
    return found;
}

bool PositionByNumber(IsamFile *f, int mode) {
    const int64_t L = f->recordList.last;
    const int64_t c = f->currentNumber;
    if (L == 0 || !f->hasData())
        return false;
    int64_t n, step;
    switch (mode) {
    case ISFIRST: n = 1, step = 1; break;
    case ISLAST: n = L, step = -1; break;
    case ISNEXT: n = c + 1, step = 1; break;
    case ISPREV: n = c - 1, step = -1; break;
    case ISCURR: n = c, step = 1; break;
    case ISEQUAL: n = f->recnum, step = 0; break;
    case ISGREAT: n = c + 1, step = 1; break;
    default: n = c, step = 1; break;
    }
    for (; n >= 1 && n <= L; n += step) {
        if (!SlotIsDeleted(f, static_cast<int32_t>(n))) {
            ReadSlot(f, nullptr, static_cast<int32_t>(n));
            f->currentNumber = static_cast<int32_t>(n);
            f->recnum = static_cast<int32_t>(n);
            return true;
        }
        if (step == 0)
            break;
    }
    return false;
}

// A walk in key order reads records scattered over the data file. On entering a leaf, the
// slots of all its entries ahead are asked for at once: the processor then has many of their
// misses in flight while the walk goes on. Slots that follow the one before them in the file
// are left to the processor's own prefetching.
void ReadAhead(IsamFile *f, IndexCursor &c, bool forward) {
    const PathStep &s = c.path.back();
    if (forward && s.index != 0)
        return;
    const Entries &e = NodeEntries(f, c, s.node);
    if (e.level != 0 || s.index != (forward ? 0 : e.count() - 1))
        return;
    const int step = forward ? 1 : -1;
    for (int j = s.index + step; j >= 0 && j < e.count(); j += step)
        if (e.ptr(j) != e.ptr(j - step) + static_cast<uint32_t>(step))
            PrefetchData(f, static_cast<int64_t>(e.ptr(j)) * f->slotSize - f->slotSize, f->slotSize);
}

IndexCursor *CurrentCursor(IsamFile *f) {
    return f->currentIndex < f->indexCount ? f->indexes[f->currentIndex].get() : nullptr;
}

// The steps of isread between taking the access lock and releasing it. The record goes to
// `out` (when not null) and to the record buffer.
void ReadSteps(IsamFile *f, char *record, char *out, int mode) {
    int lockBits = mode & 0xFF00;
    const int rmode = mode & 0xFF;
    if (mode < 0 || rmode > ISGTEQ)
        Fail(f, EBADARG, 0);
    const size_t cached = f->nodeCount;
    if (lockBits && !f->hasData())
        Fail(f, EBADARG, 0);
    if (f->lockMode() == ISAUTOLOCK) {
        ReleaseRecordLocks(f);
        lockBits = ISLOCK | ISWAIT;
    }
    IndexCursor *c = CurrentCursor(f);
    if (c)
        c->compareLength = rmode >= ISEQUAL ? c->startLength : c->keyLength;
    int eff = rmode;
    if ((rmode == ISNEXT && (f->state & kBeforeCurrent)) ||
        (rmode == ISPREV && (f->state & kAfterCurrent)))
        eff = ISCURR;
    if (c && c->currentRecord == 0) {
        if (rmode == ISNEXT && (f->state & kBeforeCurrent))
            eff = ISFIRST;
        else if (rmode == ISPREV && (f->state & kAfterCurrent))
            eff = ISLAST;
    }
    bool lockFailed = false;
    for (;;) {
        if (!Position(f, reinterpret_cast<const uint8_t *>(record), eff)) {
            if (rmode == ISNEXT)
                f->state |= kAfterCurrent;
            if (rmode == ISPREV)
                f->state |= kBeforeCurrent;
            Fail(f, rmode <= ISPREV ? EENDFILE : rmode == ISCURR ? ENOCURR : ENOREC, 0);
        }
        if (!lockBits)
            break;
        const int32_t n = f->recnum;
        const bool heldBefore = RecordHeld(f, n);
        RecordLock r = LockRecord(f, n, false);
        if (r == RecordLock::Granted) {
            if (!(lockBits & ISLOCK) && !heldBefore)
                UnlockRecord(f, n);
            break;
        }
        if (r == RecordLock::Refused && (lockBits & ISWAIT)) {
            ReleaseAccessLock(f);
            LockRecord(f, n, true);
            UnlockRecord(f, n);
            TakeAccessLock(f, false);
            Refresh(f);
            if (eff == ISNEXT || eff == ISPREV)
                eff = ISCURR;
            continue;
        }
        lockFailed = true;
        break;
    }
    f->state &= ~(kBeforeCurrent | kAfterCurrent | kNoCurrent);
    if (!f->hasData()) {
        if (f->indexCount > 0)
            ScatterKey(*f->indexes[0], reinterpret_cast<uint8_t *>(out), nullptr);
    } else if (c) {
        ReadSlot(f, reinterpret_cast<uint8_t *>(out), f->recnum);
        // Below the root every node's level is checked against its parent's; a root that says
        // it is a leaf is one only when its entries lead to live records of their keys.
        if (c->path.size() == 1) {
            uint8_t key[ISAM_MAXKEYLEN];
            BuildKey(*c, key, f->recordBuffer.data());
            if (f->recordBuffer[f->recordLength] == 0 ||
                std::memcmp(key, c->currentKey, static_cast<size_t>(c->keyLength)) != 0)
                Corrupt(f, "ISREAD", __LINE__);
        }
        if (rmode <= ISPREV)
            ReadAhead(f, *c, rmode == ISFIRST || rmode == ISNEXT);
    } else if (out) {
        std::memcpy(out, f->recordBuffer.data(), f->recordLength);
    }
    if (f->mode & ISMASKED)
        f->mask = SlotMask(f);
    if (lockFailed)
        Fail(f, ELOCKED, 0);
    if (f->nodeCount > cached) // only nodes this call cached can take the cache past its limit
        TrimNodeCache(f);
}

// isread ISNEXT or ISPREV, no lock bits, on an exclusive open, when the entry to read stands
// beside the current one in its cached leaf and the data mapping is warm: the call's whole work
// as the general path does it (the same result, status, position and state), with the slot
// copied from the mapping straight to the caller. False when the call is to take the general
// path (having changed nothing that path does not set the same way); else *result is the
// call's result.
bool StepRead(IsamFile *f, char *record, int mode, int *result) {
    if (!f || (mode != ISNEXT && mode != ISPREV) || !record || f->filter ||
        !f->exclusive() || !(f->lockBits & kExclOpen) || f->lockMode() == ISAUTOLOCK ||
        (f->mode & ISMASKED) || !f->hasData() ||
        (f->state & (mode == ISNEXT ? kBeforeCurrent : kAfterCurrent)) || !f->pending.empty() ||
        !f->files || !f->files->datMap.warm)
        return false;
    IndexCursor *c = CurrentCursor(f);
    // A root leaf's entries are checked against their records: the general path does that.
    if (!c || c->currentRecord == 0 || c->path.size() < 2)
        return false;
    NodeBuffer *b;
    const int next = LeafNeighbour(f, *c, mode == ISNEXT ? 1 : -1, &b);
    if (next < 0)
        return false;
    const Entries &e = *b->decoded;
    const int32_t n = static_cast<int32_t>(e.ptr(next));
    if (n < 1 || static_cast<uint32_t>(n) > f->recordList.last)
        return false;
    const uint8_t *slot = Mapped(f, kDataFile, static_cast<int64_t>(n - 1) * f->slotSize, f->slotSize);
    if (!slot)
        return false;
    // The call's frame, as RunCall sets it up; a call it refuses takes the general path,
    // which refuses it the same way.
    f->reclen = isreclen;
    if (!EntryCheck(f, kOpRead))
        return false;
    c->compareLength = c->keyLength;
    b->used = true;
    StepTo(f, *c, e, next);
    f->state &= ~(kBeforeCurrent | kAfterCurrent | kNoCurrent);
    *result = 0;
    try {
        ReadGuarded(f, kDataFile, [&] { std::memcpy(record, slot, static_cast<size_t>(f->recordLength)); });
    } catch (const CallFailed &) {
        *result = -1;
    }
    CopyStatusOut(f);
    return true;
}

bool gUnlockedReads = true;
uint64_t gUnlockedServed = 0, gUnlockedAgain = 0;
void (*gUnlockedPause)() = nullptr;

// The dictionary's change counter, and whether a change is under way, as the mapping of node 1
// shows them now (read byte by byte: a read torn by a write under way shows a counter that
// is neither the old one nor the new one, or the new one with the change under way).
bool MappedCounter(IsamFile *f, uint32_t *counter) {
    const volatile uint8_t *m = Mapped(f, kIndexFile, 0, static_cast<size_t>(f->nodeSize));
    if (!m)
        return false;
    uint32_t value = 0;
    uint8_t flagsHigh = 0;
    ReadGuarded(f, kIndexFile, [&] {
        for (int i = 0; i < 4; ++i)
            value = (value << 8) | m[kDictCounter + i];
        flagsHigh = m[f->nodeSize - 6];
    });
    *counter = value;
    return !(flagsHigh & (kFlagUnderWay >> 8));
}

// A read served from the caches without the access lock, seqlock-style: it counts when the set
// showed the same change counter with no change under way both before and after it, and that
// counter is the one the caches were built at, or the change word said the change that made
// it had ended and the dictionary was the same throughout. False, with the open as it was
// (its nodes to be checked before use), when the read is to be made under the lock.
bool UnlockedRead(IsamFile *f, char *record, int mode) {
    if (!gUnlockedReads || f->exclusive() || f->readOnly() || f->lockMode() != ISMANULOCK ||
        (mode & 0xFF00) || !f->hasData() || !f->dictRead || f->fd(kLockFile) < 0 ||
        (f->lockBits & (kSharedAccess | kExclAccess)) || !f->pending.empty())
        return false;
    uint32_t seen;
    if (!MappedCounter(f, &seen))
        return false;
    std::atomic_thread_fence(std::memory_order_acquire);
    if (gUnlockedPause)
        gUnlockedPause();
    // What the read may change, to put back when it does not count.
    IndexCursor *c = CurrentCursor(f);
    const int16_t state = f->state;
    const int32_t recnum = f->recnum, number = f->currentNumber;
    const int32_t currentRecord = c ? c->currentRecord : 0;
    const uint32_t currentDup = c ? c->currentDup : 0;
    const int compareLength = c ? c->compareLength : 0;
    uint8_t currentKey[ISAM_MAXKEYLEN];
    if (c)
        std::memcpy(currentKey, c->currentKey, static_cast<size_t>(c->keyLength));
    const uint32_t built = f->counter;
    uint64_t word = 0;
    if (seen != built && !AdoptMappedDictionary(f, seen, &word))
        return false;
    bool failed = false, raced = false;
    f->unlocked = true;
    try {
        ReadSteps(f, record, nullptr, mode);
    } catch (const CallFailed &) {
        failed = true;
    } catch (const ReadRaced &) {
        raced = true;
    }
    f->unlocked = false;
    std::atomic_thread_fence(std::memory_order_acquire);
    uint32_t after;
    if (!raced && MappedCounter(f, &after) && after == seen &&
        (seen == built ||
         (ChangeWord(f) == word && SameAsMapped(f, kIndexFile, f->dictDisk.data(), 0, f->dictDisk.size())))) {
        ++gUnlockedServed;
        if (failed)
            throw CallFailed{}; // an answer like any other (no record, end of file)
        std::memcpy(record, f->recordBuffer.data(), f->recordLength);
        return true;
    }
    // Another process changed the set meanwhile: the locked path reads afresh.
    ++gUnlockedAgain;
    if (seen != built) {
        f->counter = built; // the dictionary is read again
        NodesMayHaveChanged(f);
    }
    f->state = state;
    f->recnum = recnum;
    f->currentNumber = number;
    f->bufferSlot = 0;
    if (c) {
        // The path is only a shortcut to the current entry: from the root, the locked read
        // finds it again by its key.
        c->path.assign(1, PathStep{c->root, -1});
        std::memcpy(c->currentKey, currentKey, static_cast<size_t>(c->keyLength));
        c->currentRecord = currentRecord;
        c->currentDup = currentDup;
        c->compareLength = compareLength;
    }
    f->opKind = kOpRead;
    f->errnum = 0;
    f->errio = 0;
    return false;
}

void ReadBody(IsamFile *f, char *record, int mode) {
    // A read that met another process's change tries once more: that change has most often
    // ended by then.
    if (UnlockedRead(f, record, mode) || UnlockedRead(f, record, mode))
        return;
    TakeAccessLock(f, false);
    Refresh(f);
    ReadSteps(f, record, record, mode);
    ReleaseAccessLock(f);
}

void SetRecnumBody(IsamFile *f, int32_t n) {
    TakeAccessLock(f, false);
    Refresh(f);
    if (f->lockMode() == ISAUTOLOCK)
        ReleaseRecordLocks(f);
    if (!f->hasData())
        Fail(f, EBADARG, 0);
    if (!FindRecordInIndex(f, n))
        Fail(f, ENOREC, 0);
    ReleaseAccessLock(f);
}

} // namespace

bool IndexEmpty(IsamFile *f, IndexCursor &c) { return NodeEntries(f, c, c.root).count() == 0; }

bool PathEntry(IsamFile *f, IndexCursor &c, const uint8_t **key, uint32_t *dup, uint32_t *ptr) {
    const PathStep &s = c.path.back();
    const Entries &e = NodeEntries(f, c, s.node);
    if (s.index < 0 || s.index >= e.count())
        return false;
    *key = e.key(s.index);
    *dup = e.dup(s.index);
    *ptr = e.ptr(s.index);
    return true;
}

bool TreeFirst(IsamFile *f, IndexCursor &c) {
    PopToRoot(c);
    if (!NodeStep(f, c, kFirst))
        return false;
    DescendEdge(f, c, kFirst);
    return true;
}

bool TreeLast(IsamFile *f, IndexCursor &c) {
    PopToRoot(c);
    if (!NodeStep(f, c, kLast))
        return false;
    DescendEdge(f, c, kLast);
    return true;
}

bool TreeNext(IsamFile *f, IndexCursor &c) {
    if (NodeStep(f, c, kNext))
        return true;
    while (c.path.size() > 1) {
        c.path.pop_back();
        if (NodeStep(f, c, kNext)) {
            DescendEdge(f, c, kFirst);
            return true;
        }
    }
    if (c.path.back().index >= 0)
        DescendEdge(f, c, kLast);
    return false;
}

bool TreePrevious(IsamFile *f, IndexCursor &c) {
    if (NodeStep(f, c, kPrev))
        return true;
    while (c.path.size() > 1) {
        c.path.pop_back();
        if (NodeStep(f, c, kPrev)) {
            DescendEdge(f, c, kLast);
            return true;
        }
    }
    if (c.path.back().index >= 0)
        DescendEdge(f, c, kFirst);
    return false;
}

bool TreeSearchAtLeast(IsamFile *f, IndexCursor &c, const uint8_t *key) {
    return TreeSearch(f, c, key, false);
}

bool TreeSearchAbove(IsamFile *f, IndexCursor &c, const uint8_t *key) {
    return TreeSearch(f, c, key, true);
}

bool TreeSearchEqual(IsamFile *f, IndexCursor &c, const uint8_t *key) {
    bool found = TreeSearchAtLeast(f, c, key);
    while (found) {
        const uint8_t *k;
        uint32_t dup, ptr;
        if (!PathEntry(f, c, &k, &dup, &ptr))
            return false;
        if (KeysEqual(c, key, k))
            return true;
        if (!KeysTie(c, key, k))
            return false;
        found = TreeNext(f, c);
    }
    return false;
}

Refind RefindCurrent(IsamFile *f, IndexCursor &c) {
    auto isCurrent = [&](const uint8_t *k, uint32_t dup, uint32_t ptr) {
        return static_cast<int32_t>(ptr) == c.currentRecord && dup == c.currentDup &&
               (f->hasData() || KeysEqual(c, k, c.currentKey));
    };
    const uint8_t *k;
    uint32_t dup, ptr;
    if (Level(f, c) == 0 && PathEntry(f, c, &k, &dup, &ptr) && isCurrent(k, dup, ptr))
        return Refind::Exact;
    if (!SearchCurrent(f, c))
        return Refind::Failed;
    if (c.dupWidth) {
        while (PathEntry(f, c, &k, &dup, &ptr) && !isCurrent(k, dup, ptr) &&
               KeysEqual(c, k, c.currentKey) && dup < c.currentDup)
            if (!TreeNext(f, c))
                return Refind::Failed;
    }
    if (!PathEntry(f, c, &k, &dup, &ptr))
        return Refind::Failed;
    return isCurrent(k, dup, ptr) ? Refind::Exact : Refind::Moved;
}

void PositionAfterOpen(IsamFile *f) {
    if (f->state & kNoPrimary) {
        f->currentIndex = f->indexCount;
        f->currentNumber = 1;
        f->recnum = 1;
        return;
    }
    f->currentIndex = 0;
    IndexCursor &c = *f->indexes[0];
    if (!IndexEmpty(f, c) && TreeFirst(f, c)) {
        const uint8_t *k;
        uint32_t dup, ptr;
        PathEntry(f, c, &k, &dup, &ptr);
        std::memcpy(c.currentKey, k, c.keyLength);
        c.currentRecord = static_cast<int32_t>(ptr);
        c.currentDup = dup;
    }
}

int32_t CurrentRecordNumber(IsamFile *f) {
    IndexCursor *c = CurrentCursor(f);
    return c ? c->currentRecord : f->currentNumber;
}

bool Position(IsamFile *f, const uint8_t *record, int mode) {
    IndexCursor *c = CurrentCursor(f);
    return c ? PositionInIndex(f, *c, record, mode) : PositionByNumber(f, mode);
}

bool FindRecordInIndex(IsamFile *f, int32_t n) {
    if (n < 1 || static_cast<uint32_t>(n) > f->recordList.last)
        return false;
    IndexCursor *c = CurrentCursor(f);
    if (!c) {
        f->recnum = n;
        return PositionByNumber(f, ISEQUAL);
    }
    ReadSlot(f, nullptr, n);
    c->compareLength = c->keyLength;
    uint8_t key[ISAM_MAXKEYLEN];
    BuildKey(*c, key, f->recordBuffer.data());
    if (IndexEmpty(f, *c))
        return false;
    bool found = TreeSearchAtLeast(f, *c, key);
    while (found) {
        const uint8_t *k;
        uint32_t dup, ptr;
        if (!PathEntry(f, *c, &k, &dup, &ptr))
            return false;
        const bool equal = KeysEqual(*c, key, k);
        if (equal && static_cast<int32_t>(ptr) == n) {
            SetCurrentFromPath(f, *c);
            return true;
        }
        if (!equal && !KeysTie(*c, key, k))
            return false;
        if (equal && !c->dupWidth)
            return false;
        found = TreeNext(f, *c);
    }
    return false;
}

int ReadCall(IsamFile *f, char *record, int mode) {
    return RunCall(f, kOpRead, [&](IsamFile *f) { ReadBody(f, record, mode); });
}

void SetUnlockedReads(bool on) { gUnlockedReads = on; }
bool UnlockedReadsOn() { return gUnlockedReads; }
void SetUnlockedReadPause(void (*pause)()) { gUnlockedPause = pause; }

void UnlockedReadCounts(uint64_t *served, uint64_t *again) {
    *served = gUnlockedServed;
    *again = gUnlockedAgain;
}

} // namespace isam

using namespace isam;

extern "C" {

int isread(int fileNumber, char *record, int mode) {
    IsamFile *f = LookupFile(fileNumber);
    int stepped;
    if (StepRead(f, record, mode, &stepped))
        return stepped;
    if (!f || !f->filter)
        return ReadCall(f, record, mode);
    int result = ReadCall(f, record, mode);
    while (result == 0 && !f->filter(fileNumber, record, mode)) {
        if (iserrno != 0) {
            f->errnum = iserrno;
            CopyStatusOut(f);
            return -1;
        }
        int next;
        switch (mode & 0xFF) {
        case ISFIRST:
        case ISNEXT: next = ISNEXT; break;
        case ISLAST:
        case ISPREV: next = ISPREV; break;
        case ISGREAT:
        case ISGTEQ: next = ISGREAT; break;
        default: next = -1; break;
        }
        if (next < 0) {
            f->errnum = ENOREC;
            CopyStatusOut(f);
            return -1;
        }
        result = ReadCall(LookupFile(fileNumber), record, next | (mode & 0xFF00));
    }
    return result;
}

int isstart(int fileNumber, KeyDescription *key, int keyLength, char *record, int mode) {
    return RunCall(fileNumber, kOpRead, [&](IsamFile *f) {
        TakeAccessLock(f, false);
        Refresh(f);
        if (mode < 0 || mode > ISGTEQ)
            Fail(f, EBADARG, 0);
        if (f->lockMode() == ISAUTOLOCK)
            ReleaseRecordLocks(f);
        if (key) {
            int index = FindIndex(f, *key);
            if (index < 0)
                Fail(f, EBADKEY, 0);
            if (index < f->indexCount) {
                IndexCursor &c = *f->indexes[index];
                if (keyLength < 0 || keyLength > c.keyLength)
                    Fail(f, EBADARG, 0);
                c.startLength = c.compareLength = keyLength ? keyLength : c.keyLength;
            }
            f->currentIndex = index;
            if (mode == ISNEXT || mode == ISPREV || mode == ISCURR)
                FindRecordInIndex(f, CurrentRecordNumber(f));
        } else if (IndexCursor *c = CurrentCursor(f)) {
            c->compareLength = mode >= ISEQUAL ? c->startLength : c->keyLength;
        }
        int eff = mode;
        if ((mode == ISNEXT && (f->state & kBeforeCurrent)) ||
            (mode == ISPREV && (f->state & kAfterCurrent)))
            eff = ISCURR;
        if (!Position(f, reinterpret_cast<const uint8_t *>(record), eff)) {
            if (mode == ISNEXT || mode == ISPREV)
                Fail(f, EENDFILE, 0);
            if (mode == ISCURR)
                Fail(f, ENOCURR, 0);
            if (mode >= ISEQUAL)
                Fail(f, ENOREC, 0);
        }
        f->state &= ~(kBeforeCurrent | kAfterCurrent | kNoCurrent);
        if (mode == ISFIRST)
            f->state |= kBeforeCurrent | kNoCurrent;
        else if (mode == ISLAST)
            f->state |= kBeforeCurrent | kAfterCurrent | kNoCurrent;
        else if (mode != ISNEXT)
            f->state |= kBeforeCurrent;
        ReleaseAccessLock(f);
    });
}

int isreadrec(int fileNumber, char *record, int32_t recordNumber) {
    return RunCall(fileNumber, kOpRead, [&](IsamFile *f) {
        if (!f->hasData() || recordNumber < 1 ||
            static_cast<uint32_t>(recordNumber) > f->recordList.last)
            Fail(f, EBADARG, 0);
        ReadSlot(f, reinterpret_cast<uint8_t *>(record), recordNumber);
        if (f->recordBuffer[f->recordLength] == 0)
            Fail(f, ENOREC, 0);
        if (f->mode & ISMASKED)
            f->mask = SlotMask(f);
    });
}

int issetrecnum(int fileNumber, int32_t recordNumber) {
    return RunCall(fileNumber, kOpControl, [&](IsamFile *f) { SetRecnumBody(f, recordNumber); });
}

int isselectindex(int fileNumber, int indexNumber, int keepCurrent) {
    int r = RunCall(fileNumber, kOpRead, [&](IsamFile *f) {
        if (indexNumber < 0 || indexNumber > f->indexCount)
            Fail(f, EBADKEY, 0);
        f->currentIndex = indexNumber == 0 ? f->indexCount : indexNumber - 1;
    });
    if (r == 0 && keepCurrent)
        r = issetrecnum(fileNumber, isrecnum);
    return r;
}

int isselectat(int fileNumber, int indexNumber, int32_t recordNumber) {
    int r = isselectindex(fileNumber, indexNumber, 0);
    if (r == 0 && recordNumber != 0)
        r = issetrecnum(fileNumber, recordNumber);
    return r;
}

int isgetcurrent(int fileNumber, int *indexNumber, int32_t *recordNumber) {
    IsamFile *f = LookupFile(fileNumber);
    if (!f) {
        iserrno = ENOTOPEN;
        return -1;
    }
    if (indexNumber)
        *indexNumber = f->currentIndex >= f->indexCount ? 0 : f->currentIndex + 1;
    if (recordNumber)
        *recordNumber = f->recnum;
    return 0;
}

char *iscurrentkey(int fileNumber) {
    IsamFile *f = LookupFile(fileNumber);
    if (!f || f->currentIndex >= f->indexCount)
        return nullptr;
    return reinterpret_cast<char *>(f->indexes[f->currentIndex]->currentKey);
}

} // extern "C"
