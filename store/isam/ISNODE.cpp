// Index nodes in memory: reading, writing, the per-file node cache and the cursors' paths.
#include "store/isam/IsamFile.h"

namespace isam {

namespace {

NodeBuffer *&Recent(IsamFile *f, uint32_t n) { return f->recentNodes[n % IsamFile::kRecentNodes]; }

void ForgetRecent(IsamFile *f) {
    for (NodeBuffer *&b : f->recentNodes)
        b = nullptr;
}

} // namespace

NodeBuffer *LoadNode(IsamFile *f, uint32_t n) {
    NodeBuffer *&recent = Recent(f, n);
    auto it = f->nodes.find(n);
    if (it != f->nodes.end())
        return recent = it->second.get();
    if (n < 2 || n > f->nodeList.last)
        Corrupt(f, "ISIDXIO", __LINE__);
    auto b = std::make_unique<NodeBuffer>();
    b->number = n;
    b->bytes.assign(f->nodeSize, 0);
    ReadAt(f, kIndexFile, b->bytes.data(), f->nodeSize,
           static_cast<int64_t>(n - 1) * f->nodeSize);
    b->state = 1;
    NodeBuffer *raw = b.get();
    f->nodes[n] = std::move(b);
    return recent = raw;
}

void ForgetNode(IsamFile *f, uint32_t n) {
    Recent(f, n) = nullptr;
    f->nodes.erase(n);
}

void WillChange(IsamFile *f, NodeBuffer *b) {
    if (b->state == 1 && b->original.empty())
        b->original = b->bytes;
    MarkChanged(f, b);
}

NodeBuffer *NewNode(IsamFile *f, uint32_t n) {
    if (n < 2 || n > f->nodeList.last)
        Corrupt(f, "ISIDXIO", __LINE__);
    auto b = std::make_unique<NodeBuffer>();
    b->number = n;
    b->bytes.assign(f->nodeSize, 0);
    b->state = 2;
    f->dirty.push_back(n);
    auto old = f->nodes.find(n);
    if (old != f->nodes.end() && old->second->state != 0)
        b->original = old->second->state == 2 ? std::move(old->second->original)
                                               : std::move(old->second->bytes);
    NodeBuffer *raw = b.get();
    f->nodes[n] = std::move(b);
    Recent(f, n) = raw;
    return raw;
}

void MarkChanged(IsamFile *f, NodeBuffer *b) {
    if (b->state != 2)
        f->dirty.push_back(b->number);
    b->state = 2;
    b->decoded.reset();
}

void FlushNodes(IsamFile *f) {
    std::vector<uint32_t> dirty;
    dirty.swap(f->dirty);
    for (uint32_t n : dirty) {
        auto it = f->nodes.find(n);
        if (it == f->nodes.end() || it->second->state != 2)
            continue;
        NodeBuffer *b = it->second.get();
        WriteAt(f, kIndexFile, b->bytes.data(), f->nodeSize, static_cast<int64_t>(n - 1) * f->nodeSize,
                &b->original);
        b->state = 1;
        b->original.clear();
    }
}

void DropNodes(IsamFile *f, bool all) {
    f->dirty.clear();
    ForgetRecent(f);
    if (all) {
        f->nodes.clear();
        DropDataBlocks(f);
        return;
    }
    for (auto it = f->nodes.begin(); it != f->nodes.end();)
        if (it->second->state == 2)
            it = f->nodes.erase(it);
        else
            ++it;
}

void TrimNodeCache(IsamFile *f) {
    if (f->nodes.size() <= 8192)
        return;
    ForgetRecent(f);
    for (auto it = f->nodes.begin(); it != f->nodes.end();)
        if (it->second->state != 2)
            it = f->nodes.erase(it);
        else
            ++it;
}

void ResetPaths(IsamFile *f) {
    for (auto &c : f->indexes)
        c->path.assign(1, PathStep{c->root, -1});
}

Entries &DecodeEntries(IsamFile *f, const IndexCursor &c, NodeBuffer *b) {
    auto e = std::make_unique<Entries>();
    DecodeNode(f, c, *b, *e);
    b->decoded = std::move(e);
    return *b->decoded;
}

void Entries::insert(int i, const uint8_t *k, uint32_t dup, uint32_t ptr) {
    keys.insert(keys.begin() + static_cast<ptrdiff_t>(i) * keyLength, k, k + keyLength);
    dups.insert(dups.begin() + i, dup);
    ptrs.insert(ptrs.begin() + i, ptr);
}

void Entries::erase(int i) {
    auto at = keys.begin() + static_cast<ptrdiff_t>(i) * keyLength;
    keys.erase(at, at + keyLength);
    dups.erase(dups.begin() + i);
    ptrs.erase(ptrs.begin() + i);
}

} // namespace isam
