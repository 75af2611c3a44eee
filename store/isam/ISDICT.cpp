// The dictionary node and the key-description nodes of the index file.
#include "store/isam/IsamFile.h"

#include <cstring>
#include <utility>

namespace isam {
namespace {

// Only the low six bits choose the unit, so a type with further bits such as ISDESC set gets the
// same one. The 0 for an unknown type must be tested before it is used as a divisor, as
// KeyDescriptionValid does.
int TypeUnit(int type) {
    switch (type & 0x3F) {
    case CHARTYPE: return 1;
    case INTTYPE: return 2;
    case LONGTYPE: return 4;
    case DOUBLETYPE: return 8;
    case FLOATTYPE: return 4;
    case NINTTYPE: return 2;
    case NLONGTYPE: return 4;
    case STRINGTYPE: return 1;
    default: return 0;
    }
}

// Seven fixed bytes (length, root node, flags) plus five per part, or six with NULLKEY, where the
// type takes two bytes. A two-part key without NULLKEY takes 7 + 2 * 5 = 17 bytes, the empty
// description 7.
int EntryLength(const KeyDescription &k) {
    return 7 + k.partCount * ((k.flags & NULLKEY) ? 6 : 5);
}

// Whether the mapping of the file holds `size` bytes; whether the file does, asked of the system
// only past what the mapping has seen.
bool MapHolds(IsamFile *f, int type, int64_t size) { return size <= 0 || Mapped(f, type, size - 1, 1); }
bool FileHolds(IsamFile *f, int type, int64_t size) { return MapHolds(f, type, size) || size <= FileSize(f, type); }

// A list head of 0 is an empty list, but 1 is refused because the first node is the dictionary
// itself. The record list's head is held against the last node, not the last record, since its
// list nodes lie in the index file. firstKeyNode comes from f, so it must be loaded before this
// runs.
bool ListsValid(const IsamFile *f, const uint8_t *d) {
    const uint32_t last = Load(d + kDictLastNode, 4), records = Load(d + kDictLastRecord, 4),
                   freeRecords = Load(d + kDictFreeRecords, 4), freeNodes = Load(d + kDictFreeNodes, 4);
    return last >= 1 && last <= 0x7FFFFFFF && records <= 0x7FFFFFFF && freeRecords <= last && freeNodes <= last &&
           f->firstKeyNode <= last && freeRecords != 1 && freeNodes != 1;
}

// The free lists, ends, counters and flags of a dictionary found valid.
void TakeLists(IsamFile *f, const uint8_t *d) {
    f->recordList.head = Load(d + kDictFreeRecords, 4);
    f->nodeList.head = Load(d + kDictFreeNodes, 4);
    f->recordList.last = Load(d + kDictLastRecord, 4);
    f->nodeList.last = Load(d + kDictLastNode, 4);
    f->unique = Load(d + kDictUnique, 4);
    f->counter = Load(d + kDictCounter, 4);
    // Another process may have switched re-use since: the flags word is the file's.
    f->dictFlags = static_cast<uint16_t>(Load(d + f->nodeSize - 6, 2) & ~kFlagUnderWay);
    // The state bit follows the file in both directions, because AllocateNumber and FreeNumber
    // look only at state.
    if (f->dictFlags & kFlagNoReuse)
        f->state |= kNoReuse;
    else
        f->state &= ~kNoReuse;
}

} // namespace

// Lays out the first node in f->dict only; WriteDictionary has to bring it to the file. The node
// size, widths and record lengths must already be set in f. The entry count and first key node
// stay 0 until WriteEntryCount stores them.
void BuildDictionary(IsamFile *f) {
    const int n = f->nodeSize;
    f->dict.assign(n, 0);
    uint8_t *d = f->dict.data();
    const uint8_t head[6] = {0xFE, 0x53, 0x02, 0x02, 0x04, 0x04};
    std::memcpy(d, head, 6);
    // Stored as the size less one, so 1024 becomes 1023; ReadDictionary adds the one back.
    Store(d + 6, 2, static_cast<uint32_t>(n - 1));
    d[10] = 0x07;
    d[kDictDupWidth] = static_cast<uint8_t>(f->dupWidth);
    Store(d + kDictRecLen, 2, static_cast<uint32_t>(f->recordLength));
    d[54] = 0x08;
    Store(d + kDictMaxRecLen, 2, static_cast<uint32_t>(f->maxRecordLength));
    f->dictFlags = 0;
    if (f->mode & ISMASKED)
        f->dictFlags |= kFlagMasks;
    // Both bits are needed: either one alone leaves the flag clear.
    if ((f->mode & (ISVARLEN | ISVARMARK)) == (ISVARLEN | ISVARMARK))
        f->dictFlags |= kFlagVarLen;
    Store(d + n - 6, 2, f->dictFlags);
    std::memcpy(d + n - 4, "wvqe", 4);
    // The dictionary is node 1, so the first node handed out is 2, while the first record is 1.
    f->nodeList = FreeList{0, 1};
    f->recordList = FreeList{0, 0};
    f->unique = 1;
    f->counter = 0;
    f->dictRead = true;
}

// Reads the first node of the index file, puts back a change cut short, and takes lists, ends,
// counter and flags from the result. Sizes, entry count and first key node are taken only at the
// first read of an open. Damage leaves through Fail, so a normal return means the node passed the
// checks.
void ReadDictionary(IsamFile *f) {
    // Kept apart because dictRead turns true further down, while the size check at the end still
    // has to know whether this was the first read.
    const bool wasRead = f->dictRead;
    const uint32_t counterBefore = f->counter;
    if (!f->dictRead) {
        uint8_t b[2];
        // The size field is read alone first, as dict cannot be given its length before the node
        // size is known.
        ReadAt(f, kIndexFile, b, 2, 6);
        // Every file this engine reads has 1024-byte nodes; anything else is damage.
        if (Load(b, 2) + 1 != kNodeSize)
            Fail(f, EBADFILE, 0);
        f->nodeSize = kNodeSize;
        f->dict.assign(f->nodeSize, 0);
    }
    uint8_t *d = f->dict.data();
    ReadAt(f, kIndexFile, d, f->nodeSize, 0);
    // A change cut short: its old contents go back, with the set held exclusively.
    for (int tries = 0; !f->readOnly() && (Load(d + f->nodeSize - 6, 2) & kFlagUnderWay); ++tries) {
        // After three rounds with the flag still set the file counts as corrupt, so the loop
        // cannot go on for good.
        if (tries == 3)
            Fail(f, EBADFILE, 0);
        // The lock this open came with is remembered, so that shared, exclusive or no access can
        // be restored once the exclusive lock has done its work.
        const int held = f->lockBits & (kSharedAccess | kExclAccess);
        ReleaseAccessLock(f);
        TakeAccessLock(f, true);
        // Read again under the exclusive lock: another process may have finished or undone the
        // change during the wait, and then there is nothing left to recover.
        ReadAt(f, kIndexFile, d, f->nodeSize, 0);
        if (Load(d + f->nodeSize - 6, 2) & kFlagUnderWay)
            RecoverJournal(f);
        if (held & kSharedAccess)
            TakeAccessLock(f, false);
        else if (!(held & kExclAccess))
            ReleaseAccessLock(f);
        ReadAt(f, kIndexFile, d, f->nodeSize, 0);
        // Cached nodes and index paths may describe contents that the recovery has replaced, so
        // neither may outlive it.
        DropNodes(f, true);
        ResetPaths(f);
    }
    // At an open: a change cut short while another open had the set to itself.
    if (!f->dictRead && !f->readOnly() && JournalGoesWith(f, d)) {
        const int held = f->lockBits & (kSharedAccess | kExclAccess);
        ReleaseAccessLock(f);
        TakeAccessLock(f, true);
        ReadAt(f, kIndexFile, d, f->nodeSize, 0);
        // Asked a second time now that the lock is exclusive, because another process may have
        // recovered the set between the first test and the lock.
        if (JournalGoesWith(f, d))
            RecoverJournal(f);
        if (held & kSharedAccess)
            TakeAccessLock(f, false);
        else if (!(held & kExclAccess))
            ReleaseAccessLock(f);
        ReadAt(f, kIndexFile, d, f->nodeSize, 0);
    }
    // dictDisk keeps the node as the file holds it, while dict takes edits that are not yet
    // written.
    f->dictDisk.assign(d, d + f->nodeSize);
    if (!f->dictRead) {
        f->entryCount = static_cast<int>(Load(d + kDictEntries, 2));
        f->dupWidth = d[kDictDupWidth];
        // Has to be set before ListsValid, which compares it with the last node.
        f->firstKeyNode = Load(d + kDictKeyNode, 4);
        f->recordLength = static_cast<int32_t>(Load(d + kDictRecLen, 2));
        f->maxRecordLength = static_cast<int32_t>(Load(d + kDictMaxRecLen, 2));
        if (f->dupWidth != kDupWidth)
            Fail(f, EBADFILE, 0);
        f->dictRead = true;
    }
    if (!ListsValid(f, d))
        Fail(f, EBADFILE, 0);
    TakeLists(f, d);
    // Node and record numbers beyond the ends of the files are damage (looked at when the
    // dictionary is new to this open): the files are read through mappings, which must not be
    // read past their ends.
    if (f->counter != counterBefore || !wasRead) {
        // Numbers start at 1 and node 1 lies at offset 0, so the file must hold last * nodeSize
        // bytes: 3072 for a last node of 3 with 1024-byte nodes. The cast keeps the product from
        // overflowing 32 bits.
        if (!FileHolds(f, kIndexFile, static_cast<int64_t>(f->nodeList.last) * f->nodeSize))
            Fail(f, EBADFILE, 0);
        // Only a read-only open can still see the flag here, since it skips the recovery loop; the
        // data file is then not measured against the record count.
        if (f->slotSize > 0 && f->fd(kDataFile) >= 0 && !(Load(d + f->nodeSize - 6, 2) & kFlagUnderWay) &&
            !FileHolds(f, kDataFile, static_cast<int64_t>(f->recordList.last) * f->slotSize))
            Fail(f, EBADFILE, 0);
    }
}

// Takes a newer dictionary from the mapping instead of reading the file. dict, dictDisk, the lists
// and the counter stay untouched until the last check has passed, so a false return leaves the
// open on the dictionary it had.
bool AdoptMappedDictionary(IsamFile *f, uint32_t counter, uint64_t *word) {
    const int n = f->nodeSize;
    uint32_t back = 0;
    *word = ChangeWord(f);
    if (!ChangeWordEnded(f, *word, counter, &back))
        return false;
    std::vector<uint8_t> &d = f->dictScratch;
    d.resize(static_cast<size_t>(n));
    const uint8_t *known = f->dictDisk.data();
    // The sizes are compared first because the comparison below reads both images at the same
    // offsets. The copy counts only if it carries the counter asked for, has no change under way
    // and has valid lists.
    if (f->dictDisk.size() != d.size() || !CopyMapped(f, kIndexFile, d.data(), 0, d.size()) ||
        Load(d.data() + kDictCounter, 4) != counter || (Load(d.data() + n - 6, 2) & kFlagUnderWay) ||
        !ListsValid(f, d.data()))
        return false;
    // Another set of indexes, another record: the locked path reads them.
    for (auto [at, length] :
         {std::pair{0, 8}, {kDictEntries, 2}, {kDictDupWidth, 4}, {kDictKeyNode, 4}, {kDictMaxRecLen, 2}})
        if (std::memcmp(d.data() + at, known + at, static_cast<size_t>(length)) != 0)
            return false;
    // The files must hold what the dictionary counts.
    if (!MapHolds(f, kIndexFile, static_cast<int64_t>(Load(d.data() + kDictLastNode, 4)) * n) ||
        (f->slotSize > 0 && f->fd(kDataFile) >= 0 &&
         !MapHolds(f, kDataFile, static_cast<int64_t>(Load(d.data() + kDictLastRecord, 4)) * f->slotSize)))
        return false;
    // The unsigned difference holds across a wrap: from 0xFFFFFFFF to 1 it is 2. Up to `back`
    // changes the cached nodes and paths are kept. The test must come before TakeLists, which
    // overwrites f->counter.
    if (counter - f->counter > back) {
        NodesMayHaveChanged(f);
        ResetPaths(f);
    }
    // The order counts: after the swap d holds the former disk image, so the copy into dict comes
    // first and TakeLists reads from dict.
    f->dict.assign(d.begin(), d.end());
    f->dictDisk.swap(d);
    TakeLists(f, f->dict.data());
    return true;
}

// Stores the lists, ends and flags in dict, raises the counter and writes the node. The counter is
// how other opens notice a change, as Refresh compares it with the one it knew. The entry count
// and first key node are not stored here; WriteEntryCount must have done that.
void WriteDictionary(IsamFile *f) {
    uint8_t *d = f->dict.data();
    Store(d + kDictFreeRecords, 4, f->recordList.head);
    Store(d + kDictFreeNodes, 4, f->nodeList.head);
    Store(d + kDictLastRecord, 4, f->recordList.last);
    Store(d + kDictLastNode, 4, f->nodeList.last);
    Store(d + kDictUnique, 4, f->unique);
    if (f->state & kNoReuse)
        f->dictFlags |= kFlagNoReuse;
    else
        f->dictFlags &= ~kFlagNoReuse;
    f->dictFlags &= ~kFlagUnderWay;
    Store(d + f->nodeSize - 6, 2, f->dictFlags);
    f->counter += 1;
    Store(d + kDictCounter, 4, f->counter);
    WriteAt(f, kIndexFile, d, f->nodeSize, 0); // what it replaces is dictDisk
    // In a kOpWrite call dictDisk stays at the old contents, because Fail may still discard what
    // is pending. In other calls the new image becomes the known one at once.
    if (f->opKind != kOpWrite)
        f->dictDisk = f->dict;
}

// The empty description counts as an entry although it has no cursor: two indexes with kNoPrimary
// set give 3. Only dict changes here, so WriteDictionary must follow.
void WriteEntryCount(IsamFile *f) {
    f->entryCount = f->indexCount + ((f->state & kNoPrimary) ? 1 : 0);
    Store(f->dict.data() + kDictEntries, 2, static_cast<uint32_t>(f->entryCount));
    Store(f->dict.data() + kDictKeyNode, 4, f->firstKeyNode);
}

// No parts is valid and stands for a file without a primary key. A recordLength of 0 skips the
// test against the end of the record.
bool KeyDescriptionValid(const KeyDescription &k, int recordLength) {
    if (k.partCount == 0)
        return true;
    if (k.partCount < 0 || k.partCount > ISAM_ENGINEPARTS)
        return false;
    // The cast makes a negative value large, so one test refuses both ends: -1 becomes 65535.
    if (static_cast<uint16_t>(k.flags) >= 64)
        return false;
    int total = 0;
    for (int i = 0; i < k.partCount; ++i) {
        const KeyPart &p = k.parts[i];
        int unit = TypeUnit(p.type);
        // The unit is tested first, as the remainder would otherwise divide by zero. A part must
        // be whole units long: an INTTYPE part of 3 bytes fails because 3 % 2 is 1.
        if (unit == 0 || p.start < 0 || p.length < 0 || p.length % unit != 0)
            return false;
        if (recordLength != 0 && p.start + p.length > recordLength)
            return false;
        total += p.length;
    }
    return total <= ISAM_MAXKEYLEN;
}

// Walks the chain of description nodes and rebuilds the cursors in stored order. A node begins
// with a two-byte used length and the four-byte number of the next node; entries follow from byte
// 6. The old cursors are destroyed first, so pointers to them must not be kept across this call.
void LoadKeyDescriptions(IsamFile *f) {
    f->indexes.clear();
    f->indexCount = 0;
    f->state &= ~kNoPrimary;
    const int n = f->nodeSize;
    uint32_t node = f->firstKeyNode;
    bool first = true;
    for (uint32_t hops = 0; node != 0; ++hops) {
        // A chain with more steps than the file has nodes must run in a circle, so the hop count
        // ends it. Node 1 is the dictionary and cannot be a link.
        if (node < 2 || node > f->nodeList.last || hops > f->nodeList.last)
            Fail(f, EBADFILE, 0);
        NodeBuffer *b = GetNode(f, node);
        const uint8_t *p = b->bytes.data();
        const int used = static_cast<int>(Load(p, 2));
        // The last four bytes are kept out of the entries, which in a 1024-byte node end at 1020
        // at the latest.
        if (used < 6 || used > n - 4)
            Fail(f, EBADFILE, 0);
        int at = 6;
        while (at < used) {
            if (at + 7 > used)
                Fail(f, EBADFILE, 0);
            const int length = static_cast<int>(Load(p + at, 2));
            // A length below 7 would cut into the fixed fields, and a length of 0 would keep the
            // loop on the same entry.
            if (length < 7 || at + length > used)
                Fail(f, EBADFILE, 0);
            KeyDescription k{};
            const uint32_t root = Load(p + at + 2, 4);
            // The byte holds the flags shifted right by one, so 0x02 gives 0x04. ISDUPS is not
            // among them; it comes from the top bit of the first part's length.
            k.flags = static_cast<int16_t>(p[at + 6] * 2);
            const int partSize = (k.flags & NULLKEY) ? 6 : 5;
            // The rest must be whole parts: without NULLKEY, 17 bytes give (17 - 7) / 5 = 2 parts,
            // while 18 is refused.
            if ((length - 7) % partSize != 0)
                Fail(f, EBADFILE, 0);
            const int parts = (length - 7) / partSize;
            if (parts > ISAM_ENGINEPARTS)
                Fail(f, EBADKEY, 0);
            k.partCount = static_cast<int16_t>(parts);
            for (int i = 0; i < parts; ++i) {
                const uint8_t *q = p + at + 7 + i * partSize;
                uint32_t len = Load(q, 2);
                // A stored 0x8014 in the first part means 20 bytes with duplicates allowed.
                if (i == 0 && (len & 0x8000)) {
                    k.flags |= ISDUPS;
                    len &= 0x7FFF;
                }
                k.parts[i].length = static_cast<int16_t>(len);
                k.parts[i].start = static_cast<int16_t>(Load(q + 2, 2));
                k.parts[i].type = static_cast<int16_t>(Load(q + 4, partSize - 4));
            }
            if (!KeyDescriptionValid(k, f->recordLength))
                Fail(f, EBADKEY, 0);
            if (parts == 0) {
                // The empty description may stand only at the very start of the chain. It adds no
                // cursor, so from there on entry numbers run one ahead of index numbers.
                if (!first)
                    Fail(f, EBADFILE, 0);
                f->state |= kNoPrimary;
            } else {
                if (root < 2 || root > f->nodeList.last)
                    Fail(f, EBADFILE, 0);
                AddIndexCursor(f, k, root);
            }
            first = false;
            at += length;
        }
        node = Load(p + 2, 4);
    }
    // A file has at least one entry: an index, or the empty description.
    if (first)
        Fail(f, EBADFILE, 0);
}

// Puts k behind the last entry of the chain, gives a key with parts an empty root node and adds
// its cursor. The new ends and counts reach the dictionary node in the file only through a later
// WriteDictionary.
void AppendKeyDescription(IsamFile *f, const KeyDescription &k) {
    const int n = f->nodeSize;
    const int length = EntryLength(k);
    NodeBuffer *last = nullptr;
    uint32_t node = f->firstKeyNode;
    for (uint32_t hops = 0; node != 0; ++hops) {
        if (node < 2 || node > f->nodeList.last || hops > f->nodeList.last)
            Fail(f, EBADFILE, 0);
        last = GetNode(f, node);
        node = Load(last->bytes.data() + 2, 4);
    }
    int at = last ? static_cast<int>(Load(last->bytes.data(), 2)) : 0;
    // In a 1024-byte node a 17-byte entry at 1005 would end at 1022, past 1020, so it opens a new
    // node.
    if (!last || at + length > n - 4) {
        uint32_t fresh = AllocateNumber(f, f->nodeList);
        if (last) {
            WillChange(f, last);
            Store(last->bytes.data() + 2, 4, fresh);
        } else {
            f->firstKeyNode = fresh;
        }
        last = NewNode(f, fresh);
        // These marks tell a description node from a free-list node, which carries 0xFF and 0x7F
        // in the same places.
        last->bytes[n - 3] = 0xFF;
        last->bytes[n - 2] = 0xFE;
        at = 6;
    }
    WillChange(f, last);
    uint8_t *p = last->bytes.data();
    Store(p + at, 2, static_cast<uint32_t>(length));
    uint32_t root = 0;
    if (k.partCount > 0) {
        root = AllocateNumber(f, f->nodeList);
        Store(p + at + 2, 4, root);
        p[at + 6] = static_cast<uint8_t>((k.flags & 0xFF) >> 1);
    }
    const int partSize = (k.flags & NULLKEY) ? 6 : 5;
    for (int i = 0; i < k.partCount; ++i) {
        uint8_t *q = p + at + 7 + i * partSize;
        uint32_t len = static_cast<uint16_t>(k.parts[i].length);
        if (i == 0 && (k.flags & ISDUPS))
            len |= 0x8000;
        Store(q, 2, len);
        Store(q + 2, 2, static_cast<uint16_t>(k.parts[i].start));
        Store(q + 4, partSize - 4, static_cast<uint16_t>(k.parts[i].type));
    }
    Store(p, 2, static_cast<uint32_t>(at + length));
    if (k.partCount > 0) {
        NodeBuffer *r = NewNode(f, root);
        // An empty root uses only its own two-byte length field.
        Store(r->bytes.data(), 2, 2);
        AddIndexCursor(f, k, root);
    } else {
        f->state |= kNoPrimary;
    }
    // Has to come after the cursor or kNoPrimary is in place, since the count is made from both.
    WriteEntryCount(f);
}

// `entry` counts descriptions along the whole chain from 0, the empty one included. A node left
// without entries stays in the chain with a used length of 6. The cursor, the nodes of the index
// and the entry count are left to the caller.
void RemoveKeyDescription(IsamFile *f, int entry) {
    uint32_t node = f->firstKeyNode;
    int seen = 0;
    for (uint32_t hops = 0; node != 0; ++hops) {
        if (node < 2 || node > f->nodeList.last || hops > f->nodeList.last)
            Fail(f, EBADFILE, 0);
        NodeBuffer *b = GetNode(f, node);
        uint8_t *p = b->bytes.data();
        const int used = static_cast<int>(Load(p, 2));
        if (used < 6 || used > f->nodeSize - 4)
            Fail(f, EBADFILE, 0);
        for (int at = 6; at < used;) {
            const int length = static_cast<int>(Load(p + at, 2));
            if (length < 7 || at + length > used)
                Fail(f, EBADFILE, 0);
            if (seen++ == entry) {
                WillChange(f, b);
                // The ranges can overlap, hence memmove. With 40 bytes used, removing 17 at byte 6
                // moves the 17 bytes from 23 down and leaves 23 in use.
                std::memmove(p + at, p + at + length, static_cast<size_t>(used - at - length));
                Store(p, 2, static_cast<uint32_t>(used - length));
                return;
            }
            at += length;
        }
        node = Load(p + 2, 4);
    }
    // Reached when the chain ends before the entry asked for.
    Fail(f, EBADFILE, 0);
}

// Two keys match when their parts and NULLKEY agree; ISDUPS and the compression flags make no
// difference. A description without parts yields indexCount, one past the last index, so the
// result is not a subscript in that case. -1 means no match.
int FindIndex(IsamFile *f, const KeyDescription &k) {
    if (k.partCount == 0)
        return f->indexCount;
    for (int i = f->indexCount; i-- > 0;) {
        const KeyDescription &d = f->indexes[i]->desc;
        if (d.partCount != k.partCount || ((d.flags ^ k.flags) & NULLKEY))
            continue;
        bool same = true;
        for (int p = 0; p < k.partCount && same; ++p)
            same = d.parts[p].start == k.parts[p].start && d.parts[p].length == k.parts[p].length &&
                   d.parts[p].type == k.parts[p].type;
        if (same)
            return i;
    }
    return -1;
}

// Builds a cursor in memory without touching the file. f->indexes owns it, and the pointer
// returned stays good when more cursors are added, because the vector moves only the owning
// pointers.
IndexCursor *AddIndexCursor(IsamFile *f, const KeyDescription &k, uint32_t root) {
    if (f->indexCount >= kMaxIndexes)
        Fail(f, EBADKEY, 0);
    auto c = std::make_unique<IndexCursor>();
    c->desc = k;
    int length = 0;
    for (int i = 0; i < k.partCount; ++i)
        length += k.parts[i].length;
    for (int i = k.partCount; i < ISAM_MAXPARTS; ++i)
        c->desc.parts[i] = KeyPart{};
    c->desc.keyLength = static_cast<int16_t>(length);
    c->desc.rootNode = static_cast<int32_t>(root);
    c->keyLength = length;
    c->dupWidth = (k.flags & ISDUPS) ? f->dupWidth : 0;
    // The key, the duplicate number, four bytes more, and one byte for each of the two
    // compressions: a 20-byte key without duplicates and with LCOMPRESS alone gives 20 + 0 + 4 + 1
    // = 25.
    c->entrySize = length + c->dupWidth + 4 + ((k.flags & LCOMPRESS) ? 1 : 0) +
                   ((k.flags & TCOMPRESS) ? 1 : 0);
    c->startLength = c->compareLength = length;
    c->byteOrder = true;
    for (int i = 0; i < k.partCount; ++i) {
        // ISDESC stays in the mask on purpose: a descending part then equals neither type, and a
        // single such part turns byteOrder off for the whole key.
        const int type = k.parts[i].type & (0x3F | ISDESC);
        c->byteOrder = c->byteOrder && (type == CHARTYPE || type == STRINGTYPE);
    }
    c->root = root;
    c->path.assign(1, PathStep{root, -1});
    f->indexes.push_back(std::move(c));
    return f->indexes[f->indexCount++].get();
}

} // namespace isam

namespace isam {

// Direction 0 copies the area out and 1 writes it, under a shared or an exclusive lock. `bytes`
// must have room for kUserAreaSize bytes. The flags word starts at nodeSize - 6, so an area
// starting at nodeSize - 16 has room for 10 bytes at most.
void UserArea(IsamFile *f, int direction, uint8_t *bytes) {
    if (direction != 0 && direction != 1)
        Fail(f, EBADARG, 0);
    TakeAccessLock(f, direction == 1);
    // Read under the lock, so that a write goes into the current dictionary and does not bring
    // back old lists. If a step fails, Fail gives the lock back.
    ReadDictionary(f);
    uint8_t *area = f->dict.data() + f->nodeSize - 16;
    if (direction == 0) {
        std::memcpy(bytes, area, kUserAreaSize);
    } else {
        std::memcpy(area, bytes, kUserAreaSize);
        WriteDictionary(f);
        Commit(f);
    }
    ReleaseAccessLock(f);
}

} // namespace isam
