// Index nodes in memory: reading, writing, the per-file node cache and the cursors' paths.
#include "store/isam/IsamFile.h"

#include <algorithm>
#include <cstring>

namespace isam {

namespace {

// Caches index nodes by number, each buffer owned by the open's node table, and carries changes
// back to the index file. A node in state 1 holds bytes as read or written, one in state 2 holds
// changes and stands on the dirty list until FlushNodes writes it. The epoch tells whether a node
// may be used as it is or has to be compared with the file first. A pointer to a node ends when
// that node is replaced, forgotten or trimmed. Entries either looks into a node's bytes or holds
// its own arrays, and changes need the latter.
void PutNode(IsamFile *f, uint32_t n, std::unique_ptr<NodeBuffer> b) {
    if (n >= f->nodes.size())
        f->nodes.resize(static_cast<size_t>(n) + 1);
    if (!f->nodes[n])
        ++f->nodeCount;
    f->nodes[n] = std::move(b);
}

// Drops the cached nodes for which keep() is false.
template <class Keep> void DropNodesUnless(IsamFile *f, Keep keep) {
    for (auto &b : f->nodes)
        if (b && !keep(*b)) {
            b.reset();
            --f->nodeCount;
        }
}

} // namespace

NodeBuffer *LoadNode(IsamFile *f, uint32_t n) {
    NodeBuffer *cached = CachedNode(f, n);
    if (cached && cached->epoch == f->epoch)
        return cached;
    // Node 1 is the dictionary and is not loaded here. Node n starts at (n - 1) * nodeSize, so
    // node 3 of 1024 bytes starts at 2048.
    if (n < 2 || n > f->nodeList.last)
        Corrupt(f, "ISIDXIO", __LINE__);
    const int64_t at = static_cast<int64_t>(n - 1) * f->nodeSize;
    // A node from before another process's change is kept, decoded entries and all, when the
    // file still holds its bytes.
    if (cached && cached->state == 1) {
        if (SameAsMapped(f, kIndexFile, cached->bytes.data(), at, static_cast<size_t>(f->nodeSize))) {
            cached->epoch = f->epoch;
            cached->used = true;
            return cached;
        }
    }
    auto b = std::make_unique_for_overwrite<NodeBuffer>(); // its bytes come from the file
    b->number = n;
    b->epoch = f->epoch;
    ReadAt(f, kIndexFile, b->bytes.data(), f->nodeSize, at);
    b->state = 1;
    NodeBuffer *raw = b.get();
    // Entered only after the read has succeeded. It replaces a stale buffer of the same number,
    // which ends older pointers to it.
    PutNode(f, n, std::move(b));
    return raw;
}

void ForgetNode(IsamFile *f, uint32_t n) {
    if (n < f->nodes.size() && f->nodes[n]) {
        f->nodes[n].reset();
        --f->nodeCount;
    }
}

void KeepOriginal(IsamFile *f, NodeBuffer *b) {
    // Copies the bytes once, before the first change: in state 2 they are no longer those of the
    // file.
    if (b->state == 1 && b->original.empty()) {
        if (b->original.capacity() == 0)
            b->original = SpareBuffer(f);
        b->original.assign(b->bytes.begin(), b->bytes.end());
    }
}

void WillChange(IsamFile *f, NodeBuffer *b) {
    // This order matters, since KeepOriginal does nothing once the state is 2.
    KeepOriginal(f, b);
    MarkChanged(f, b);
}

NodeBuffer *NewNode(IsamFile *f, uint32_t n) {
    if (n < 2 || n > f->nodeList.last)
        Corrupt(f, "ISIDXIO", __LINE__);
    auto b = std::make_unique<NodeBuffer>(); // zeroed
    b->number = n;
    b->state = 2;
    b->epoch = f->epoch;
    f->dirty.push_back(n);
    // A number freed and used again may still have a cached node. Its original bytes move to the
    // new one, so the write still gets what the file held; a node of an older epoch cannot vouch
    // for them.
    if (NodeBuffer *old = CachedNode(f, n); old && old->state != 0 && old->epoch == f->epoch) {
        KeepOriginal(f, old);
        b->original = std::move(old->original);
    }
    NodeBuffer *raw = b.get();
    PutNode(f, n, std::move(b));
    return raw;
}

void MarkChanged(IsamFile *f, NodeBuffer *b) {
    if (b->state != 2)
        f->dirty.push_back(b->number);
    b->state = 2;
    // The decoded entries would no longer match the bytes.
    b->decoded.reset();
}

void FlushNodes(IsamFile *f) {
    std::vector<uint32_t> &dirty = f->flushing;
    dirty.clear();
    dirty.swap(f->dirty);
    for (uint32_t n : dirty) {
        NodeBuffer *b = CachedNode(f, n);
        // A number can be listed twice or its node forgotten since. The first write sets state 1,
        // so the second turn skips it.
        if (!b || b->state != 2)
            continue;
        WriteAt(f, kIndexFile, b->bytes.data(), f->nodeSize, static_cast<int64_t>(n - 1) * f->nodeSize,
                &b->original);
        b->state = 1;
        b->original.clear();
    }
}

void DropNodes(IsamFile *f, bool all) {
    f->dirty.clear();
    if (all) {
        f->nodes.clear();
        f->nodeCount = 0;
        return;
    }
    // Drops just the nodes with unwritten changes, so the next use reads the file's version.
    DropNodesUnless(f, [](const NodeBuffer &b) { return b.state != 2; });
}

void NodesMayHaveChanged(IsamFile *f) {
    f->dirty.clear();
    // Nothing is read now: each cached node is checked when LoadNode next meets it.
    ++f->epoch;
}

void TrimNodeCache(IsamFile *f) {
    // Every node of an index of a few million records: 64 MB of node bytes at most, and as
    // much again at most in the decoded entries of nodes with compressed keys.
    const size_t limit = std::clamp<size_t>(f->nodeList.last + f->nodeList.last / 4, 8192, 65536);
    if (f->nodeCount <= limit)
        return;
    // Goes a quarter below the limit, so the next few nodes do not trim again: 8192 goes down to
    // 6144.
    const size_t target = limit - limit / 4;
    const size_t size = f->nodes.size();
    // Two rounds are enough, as the first clears the used marks and the second drops. The bound
    // also ends the loop when changed nodes, which stay, keep the count above the target.
    for (size_t steps = 0; f->nodeCount > target && steps < 2 * size; ++steps) {
        if (f->clockHand >= size)
            f->clockHand = 0;
        std::unique_ptr<NodeBuffer> &b = f->nodes[f->clockHand++];
        if (!b || b->state == 2)
            continue;
        if (b->used) {
            b->used = false; // a second chance
            continue;
        }
        b.reset();
        --f->nodeCount;
    }
}

void ResetPaths(IsamFile *f) {
    // Index -1 stands before the first entry, so a following step goes to entry 0.
    for (auto &c : f->indexes)
        c->path.assign(1, PathStep{c->root, -1});
}

Entries &DecodeEntries(IsamFile *f, const IndexCursor &c, NodeBuffer *b) {
    Entries e;
    DecodeNode(f, c, *b, e); // the node keeps no entries when its bytes are damaged
    b->decoded = std::move(e);
    return *b->decoded;
}

Entries &Entries::operator=(const Entries &o) {
    if (this == &o)
        return *this;
    level = o.level;
    keyLength = o.keyLength;
    keys = o.keys;
    dups = o.dups;
    ptrs = o.ptrs;
    offsets = o.offsets;
    node = o.node;
    inPlaceCount = o.inPlaceCount;
    entrySize = o.entrySize;
    dupWidth = o.dupWidth;
    // The copied node pointer still leads into the source's buffer; holding turns the copy into
    // arrays of its own that outlive it.
    hold();
    return *this;
}

// Copies nothing, so the bytes have to stay in place and unchanged while the entries are read this
// way.
void Entries::readInPlace(const uint8_t *bytes, int count, int size, int width) {
    keys.clear();
    dups.clear();
    ptrs.clear();
    offsets.clear();
    node = bytes;
    inPlaceCount = count;
    entrySize = size;
    dupWidth = width;
}

void Entries::hold() {
    if (!node)
        return;
    const Entries &in = *this;
    const int n = inPlaceCount;
    keys.resize(static_cast<size_t>(n) * keyLength);
    dups.resize(n);
    ptrs.resize(n);
    // One offset more than entries: the last is the end of the used bytes, which InsertAt reads as
    // offset(count) to halve a node.
    offsets.resize(static_cast<size_t>(n) + 1);
    for (int i = 0; i <= n; ++i)
        offsets[i] = in.offset(i);
    for (int i = 0; i < n; ++i) {
        if (keyLength)
            std::memcpy(keys.data() + static_cast<size_t>(i) * keyLength, in.key(i), keyLength);
        dups[i] = in.dup(i);
        ptrs[i] = in.ptr(i);
    }
    // Cleared last, because the loops above still read through it.
    node = nullptr;
}

// i may equal the count, which appends. With keys of 8 bytes, entry 2 goes in at byte 16. k must
// not point into this object's own keys, which move during the insertion. The offsets stay those
// of the decoded node.
void Entries::insert(int i, const uint8_t *k, uint32_t dup, uint32_t ptr) {
    hold();
    keys.insert(keys.begin() + static_cast<ptrdiff_t>(i) * keyLength, k, k + keyLength);
    dups.insert(dups.begin() + i, dup);
    ptrs.insert(ptrs.begin() + i, ptr);
}

// i has to be an existing entry; RemoveKey checks that before calling.
void Entries::erase(int i) {
    hold();
    auto at = keys.begin() + static_cast<ptrdiff_t>(i) * keyLength;
    keys.erase(at, at + keyLength);
    dups.erase(dups.begin() + i);
    ptrs.erase(ptrs.begin() + i);
}

} // namespace isam
