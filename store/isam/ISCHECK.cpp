// Consistency checker of a file set.
#include "store/isam/ISCHECK.h"

#include "store/isam/IsamFile.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <set>

namespace isam {
namespace {

// One check of an open file set. Run first notes which slots are live, then walks the key
// descriptions, the index trees and the free lists. They share the set of used nodes, so a node
// reached from two places is reported at the second. Without a report string problems are only
// counted.
struct Checker {
    IsamFile *f;
    std::string *report;
    int problems = 0;
    std::set<uint32_t> used; // index nodes in use

    void Problem(const char *format, ...) {
        char text[300];
        va_list args;
        va_start(args, format);
        std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
        ++problems;
        if (report)
            *report += std::string(text) + "\n";
    }

    // Takes a node for one owner. A false result makes the walks stop there, which also ends a
    // chain or tree that leads back into itself.
    bool Claim(uint32_t n, const char *what) {
        if (n < 2 || n > f->nodeList.last) {
            Problem("%s node %u out of range", what, n);
            return false;
        }
        if (!used.insert(n).second) {
            Problem("%s node %u already in use", what, n);
            return false;
        }
        return true;
    }

    // A leaf entry with its own copy of the key, since the entries of an index without key
    // compression are read in place from the node's bytes.
    struct Leaf {
        std::vector<uint8_t> key;
        uint32_t dup, ptr;
    };

    // Walks a subtree; returns false when it cannot be walked.
    bool Walk(IndexCursor &c, uint32_t node, int level, std::vector<Leaf> &out, int depth) {
        if (depth > kMaxDepth || !Claim(node, "tree"))
            return false;
        const Entries e = NodeEntries(f, c, node);
        // The root is called with -1 and may have any level; below it each level is one less, so a
        // root of level 2 has children of level 1 and leaves of level 0.
        if (level >= 0 && e.level != level) {
            Problem("node %u has level %d, expected %d", node, e.level, level);
            return false;
        }
        if (e.count() == 0 && depth > 0)
            Problem("node %u is empty", node);
        for (int i = 0; i < e.count(); ++i) {
            if (i > 0 && CompareKeys(c, e.key(i), e.key(i - 1)) < 0 &&
                !KeysTie(c, e.key(i), e.key(i - 1)))
                Problem("node %u: entry %d sorts before entry %d", node, i, i - 1);
            if (e.level == 0) {
                out.push_back(Leaf{std::vector<uint8_t>(e.key(i), e.key(i) + c.keyLength), e.dup(i),
                                   e.ptr(i)});
                continue;
            }
            // The leaves from here to the end of out belong to entry i after the call below. With
            // entries 10 and 20, a leaf 12 under the first is reported.
            const size_t before = out.size();
            if (!Walk(c, e.ptr(i), e.level - 1, out, depth + 1))
                return false;
            // Every entry but the last is an upper bound of its subtree.
            if (i + 1 < e.count())
                for (size_t j = before; j < out.size(); ++j)
                    if (CompareKeys(c, out[j].key.data(), e.key(i)) > 0 &&
                        !KeysTie(c, out[j].key.data(), e.key(i))) {
                        Problem("node %u: entry %d is below its subtree", node, i);
                        break;
                    }
        }
        return true;
    }

    // Both free lists are chains of index nodes: two bytes of used length, four of the next node,
    // then numbers of four bytes each. The numbers go to the caller, which checks them after the
    // trees have been walked.
    void WalkList(FreeList &list, bool records, std::set<uint32_t> &numbers) {
        uint32_t node = list.head;
        for (uint32_t hops = 0; node != 0; ++hops) {
            if (hops > f->nodeList.last || !Claim(node, records ? "record list" : "node list"))
                return;
            NodeBuffer *b = GetNode(f, node);
            const uint8_t *p = b->bytes.data();
            const uint32_t usedLength = Load(p, 2);
            // A length of 14 means two numbers, at 6 and 10; below 6 the subtraction would wrap
            // around, so that is tested first.
            if (usedLength < 6 || usedLength > static_cast<uint32_t>(f->nodeSize - 4) ||
                (usedLength - 6) % 4) {
                Problem("list node %u has used length %u", node, usedLength);
                return;
            }
            for (uint32_t at = 6; at < usedLength; at += 4) {
                const uint32_t n = Load(p + at, 4);
                if (!numbers.insert(n).second)
                    Problem("free number %u listed twice", n);
            }
            node = Load(p + 2, 4);
        }
    }

    void Run() {
        if (f->dictFlags & kFlagUnderWay)
            Problem("a change was cut short: the next open puts back the old contents");
        const int64_t idxSize = FileSize(f, kIndexFile);
        if (idxSize != static_cast<int64_t>(f->nodeList.last) * f->nodeSize)
            Problem("index file has %lld bytes for %u nodes", static_cast<long long>(idxSize),
                    f->nodeList.last);
        std::vector<bool> live;
        int64_t liveCount = 0;
        if (f->hasData()) {
            const int64_t datSize = FileSize(f, kDataFile);
            if (datSize != static_cast<int64_t>(f->recordList.last) * f->slotSize)
                Problem("data file has %lld bytes for %u slots", static_cast<long long>(datSize),
                        f->recordList.last);
            live.assign(f->recordList.last + 1, false);
            for (uint32_t n = 1; n <= f->recordList.last; ++n) {
                ReadSlot(f, nullptr, static_cast<int32_t>(n));
                // The byte after the record tells its state: 0x0A live, 0 deleted; any other value
                // is reported and the slot counts as not live.
                const uint8_t marker = f->recordBuffer[f->recordLength];
                live[n] = marker == 0x0A;
                liveCount += live[n];
                if (marker != 0x0A && marker != 0)
                    Problem("slot %u has marker %02X", n, marker);
            }
        }
        for (uint32_t node = f->firstKeyNode, hops = 0; node != 0 && hops <= f->nodeList.last; ++hops) {
            if (!Claim(node, "key description"))
                break;
            node = Load(GetNode(f, node)->bytes.data() + 2, 4);
        }
        for (int i = 0; i < f->indexCount; ++i) {
            IndexCursor &c = *f->indexes[i];
            c.compareLength = c.keyLength;
            std::vector<Leaf> leaves;
            // An incomplete leaf list would make records look missing, so the other tests of this
            // index are skipped.
            if (!Walk(c, c.root, -1, leaves, 0))
                continue;
            std::set<uint32_t> seen;
            // Compares neighbours across node borders, which Walk, looking at one node at a time,
            // does not.
            for (size_t j = 0; j < leaves.size(); ++j) {
                if (j > 0 && CompareKeys(c, leaves[j].key.data(), leaves[j - 1].key.data()) < 0 &&
                    !KeysTie(c, leaves[j].key.data(), leaves[j - 1].key.data()))
                    Problem("index %d: key %zu out of order", i, j);
                if (!f->hasData())
                    continue;
                const uint32_t n = leaves[j].ptr;
                if (n < 1 || n > f->recordList.last || !live[n])
                    Problem("index %d: entry %zu points at slot %u, which is not live", i, j, n);
                if (!seen.insert(n).second)
                    Problem("index %d: record %u indexed twice", i, n);
                else if (n >= 1 && n <= f->recordList.last && live[n]) {
                    // The key built anew from the record must match the leaf's byte for byte; this
                    // catches a record changed without its index.
                    uint8_t key[ISAM_MAXKEYLEN];
                    ReadSlot(f, nullptr, static_cast<int32_t>(n));
                    BuildKey(c, key, f->recordBuffer.data());
                    if (c.keyLength > 0 && std::memcmp(key, leaves[j].key.data(), c.keyLength) != 0)
                        Problem("index %d: record %u is under another key", i, n);
                }
            }
            // With either flag an index may leave records out, so its count is not compared.
            const bool partial = (f->mode & ISMASKED) || (c.desc.flags & NULLKEY);
            if (f->hasData() && !partial && static_cast<int64_t>(seen.size()) != liveCount)
                Problem("index %d holds %zu records, the data file %lld", i, seen.size(),
                        static_cast<long long>(liveCount));
        }
        std::set<uint32_t> freeNodes, freeRecords;
        WalkList(f->nodeList, false, freeNodes);
        WalkList(f->recordList, true, freeRecords);
        // Claimed after the trees and lists, so a free node still in use there is reported.
        for (uint32_t n : freeNodes)
            Claim(n, "free");
        for (uint32_t n : freeRecords)
            if (n < 1 || n > f->recordList.last || (f->hasData() && live[n]))
                Problem("free record number %u is not a deleted slot", n);
    }
};

} // namespace

int CheckFileSet(const std::string &base, std::string *report) {
    int fd = isopen(base.c_str(), ISINPUT | ISREADONLY | ISOPENVAR);
    if (fd < 0) {
        // A set that does not open normally is tried once more with ISMASKED; a failure then
        // reports the second error.
        fd = isopen(base.c_str(), ISINPUT | ISREADONLY | ISOPENVAR | ISMASKED);
        if (fd < 0) {
            if (report)
                *report += std::string("cannot open: ") + IsamErrorText(iserrno) + "\n";
            return -1;
        }
    }
    IsamFile *f = LookupFile(fd);
    Checker check{f, report, 0, {}};
    f->opKind = kOpRead;
    // An engine error in the walk counts as one more problem; those found before stay, and the
    // file is closed all the same.
    try {
        check.Run();
    } catch (const CallFailed &) {
        check.Problem("the walk ended with error %d (%s)", f->errnum, IsamErrorText(f->errnum));
    }
    isclose(fd);
    return check.problems;
}

} // namespace isam
