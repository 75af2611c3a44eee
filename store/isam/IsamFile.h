#pragma once
// Internal state of the record engine: the context of one open, the index cursors, node
// buffers and free lists, and the operations the call bodies share.
#include "store/isam/isam.h"

#include <atomic>
#include <bit>
#include <csignal>
#include <array>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace isam {

// Big-endian integers of n bytes (n at most 4).
inline uint32_t Load(const uint8_t *p, int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i)
        v = (v << 8) | p[i];
    return v;
}
inline void Store(uint8_t *p, int n, uint32_t value) {
    for (int i = n - 1; i >= 0; --i) {
        p[i] = static_cast<uint8_t>(value);
        value >>= 8;
    }
}
inline uint32_t Load4(const uint8_t *p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}
inline void Store4(uint8_t *p, uint32_t value) {
    p[0] = static_cast<uint8_t>(value >> 24);
    p[1] = static_cast<uint8_t>(value >> 16);
    p[2] = static_cast<uint8_t>(value >> 8);
    p[3] = static_cast<uint8_t>(value);
}

constexpr int kNodeSize = 1024;
constexpr int kDupWidth = 4;
constexpr int kMaxIndexes = 16;
constexpr int kMaxDepth = 40;

// File types of a set; the journal holds the old contents while a change is written.
constexpr int kIndexFile = 1, kDataFile = 2, kLockFile = 7, kJournalFile = 8;
// Error detail offsets
constexpr int kIoOpen = 16, kIoCreate = 32, kIoSeek = 48, kIoRead = 64, kIoWrite = 80, kIoLock = 96;

// Operation kinds
enum OpKind { kOpNone = 0, kOpAdmin = 16, kOpControl = 48, kOpRead = 64, kOpWrite = 80 };

// State flags
enum {
    kNoPrimary = 0x01,
    kBeforeCurrent = 0x02,
    kAfterCurrent = 0x04,
    kKeepLock = 0x08,
    kNoReuse = 0x10,
    kLockCheck = 0x20,
    kNoCurrent = 0x40
};

// Lock bits
enum {
    kSharedOpen = 0x01,
    kExclOpen = 0x02,
    kSharedAccess = 0x04,
    kExclAccess = 0x08,
    kWholeFile = 0x20
};

// Dictionary offsets
enum {
    kDictEntries = 8,
    kDictDupWidth = 11,
    kDictRecLen = 13,
    kDictKeyNode = 15,
    kDictFreeRecords = 25,
    kDictFreeNodes = 29,
    kDictLastRecord = 33,
    kDictLastNode = 37,
    kDictCounter = 41,
    kDictUnique = 45,
    kDictMaxRecLen = 59
};
// Dictionary flags word bits
// kFlagUnderWay is set while a call writes its changes over old contents: the journal then
// holds those contents, and the next call that finds it set puts them back.
enum { kFlagMasks = 0x01, kFlagNoReuse = 0x02, kFlagVarLen = 0x04, kFlagUnderWay = 0x8000 };

// Thrown by the error exit; caught by the call wrapper.
struct CallFailed {};
// Thrown in place of the damage report while a read runs without the access lock: what it
// met may be a change under way, and the read runs again under the lock.
struct ReadRaced {};

// The entries of a B-tree node. Those of an unchanged node of an index without key
// compression are read in place from the node's bytes; a node's entries are held decoded when
// its keys are compressed, once they are to change, and in every copy.
struct Entries {
    int level = 0;
    int keyLength = 0;
    Entries() = default;
    Entries(const Entries &o) { *this = o; }
    Entries &operator=(const Entries &o);
    Entries(Entries &&) = default;
    Entries &operator=(Entries &&) = default;
    // Reads the entries in place from node bytes that hold `count` of `entrySize` bytes each
    // from offset 2; the bytes stay where they are while these entries are in use.
    void readInPlace(const uint8_t *node, int count, int entrySize, int dupWidth);
    int count() const { return node ? inPlaceCount : static_cast<int>(ptrs.size()); }
    // Keys of length 0 (an index of parts of length 0) have no bytes: their pointer is still a
    // valid one, as the byte functions that take it require.
    const uint8_t *key(int i) const {
        if (!keyLength)
            return &noKey;
        return node ? node + 2 + i * entrySize : keys.data() + static_cast<size_t>(i) * keyLength;
    }
    uint8_t *key(int i) {
        hold();
        return keyLength ? keys.data() + static_cast<size_t>(i) * keyLength : &noKey;
    }
    uint32_t dup(int i) const {
        if (!node)
            return dups[i];
        return dupWidth ? Load(node + 2 + i * entrySize + keyLength, dupWidth) : 0;
    }
    uint32_t ptr(int i) const {
        if (!node)
            return ptrs[i];
        return Load4(node + 2 + i * entrySize + keyLength + dupWidth) & 0x7FFFFFFF;
    }
    // Offsets in the node; offset(count()) is the used length.
    int offset(int i) const { return node ? 2 + i * entrySize : offsets[i]; }
    void setDup(int i, uint32_t dup) {
        hold();
        dups[i] = dup;
    }
    void insert(int i, const uint8_t *k, uint32_t dup, uint32_t ptr);
    void erase(int i);

    // The held form.
    std::vector<uint8_t> keys; // count x keyLength
    std::vector<uint32_t> dups, ptrs;
    std::vector<int> offsets; // offsets[count] = used length
    // Turns entries read in place into held ones.
    void hold();

private:
    const uint8_t *node = nullptr; // the node's bytes, while read in place
    int inPlaceCount = 0, entrySize = 0, dupWidth = 0;
    uint8_t noKey = 0;
};

// One node of the index file in memory.
struct NodeBuffer {
    uint32_t number = 0;
    uint8_t state = 0; // 1 read and unchanged, 2 changed
    bool used = false; // since the cache was last trimmed
    uint32_t epoch = 0; // the open's epoch it was read or checked in
    std::array<uint8_t, kNodeSize> bytes;
    std::optional<Entries> decoded; // entries of a B-tree node, made on first use
    std::vector<uint8_t> original;    // the bytes on disk, kept when a read node is changed
};


// A write of a changing call, held until the call ends (Commit).
struct PendingWrite {
    int type;
    int64_t offset;
    std::vector<uint8_t> bytes;
    std::vector<uint8_t> before; // the bytes it replaces, when known without reading
};

struct PathStep {
    uint32_t node;
    int index; // current entry, -1 none
};

struct IndexCursor {
    KeyDescription desc{};
    int keyLength = 0;
    int dupWidth = 0;
    int entrySize = 0;
    int startLength = 0;
    int compareLength = 0;
    bool byteOrder = false; // every part sorts as unsigned bytes, ascending
    uint32_t root = 0;
    std::vector<PathStep> path; // root first, the path node last
    uint8_t currentKey[ISAM_MAXKEYLEN] = {};
    int32_t currentRecord = 0;
    uint32_t currentDup = 0;
    bool compressed() const { return (desc.flags & (DCOMPRESS | LCOMPRESS | TCOMPRESS)) != 0; }
};

struct FreeList {
    uint32_t head = 0;
    uint32_t last = 0;
};

// A read-only shared mapping of a whole file: the system's page cache, so always what the file
// holds. `known` bytes from the start were seen in the file; `length` are mapped (more than the
// file may hold, so that it can grow under the mapping).
struct FileMap {
    const uint8_t *bytes = nullptr;
    size_t length = 0;
    int64_t known = 0;
    // Data is read with pread until the process comes back to pages it has read often
    // enough for the mapping to pay (ReadAt); `warm` from then on.
    std::vector<uint64_t> pagesRead; // one bit for each page read
    size_t readAgain = 0;            // reads of a page read before
    bool warm = false;
};

// Operating-system files shared by the opens of one base name in a process.
struct SharedFiles {
    ~SharedFiles();
    int idx = -1, dat = -1, lck = -1, jnl = -1;
    FileMap idxMap, datMap;
    uint8_t *lckMap = nullptr; // the lock file's first page
    bool lckMapFailed = false;
    uint64_t idxInode = 0; // of the open index file, named in the journal
    uint64_t lckDevice = 0, lckInode = 0; // of the open lock file, once asked for
    int users = 0;
};

struct IsamFile {
    std::string name;
    int32_t mode = 0;
    int16_t state = 0;
    int32_t recordLength = 0;
    int32_t slotSize = 0;
    int32_t maxRecordLength = 0;
    int nodeSize = 0;
    int dupWidth = kDupWidth;
    int indexCount = 0;
    int currentIndex = 0;
    int32_t lockSlot = 0;
    uint32_t firstKeyNode = 0;
    uint32_t counter = 0;
    uint32_t unique = 0;
    uint16_t dictFlags = 0;
    int entryCount = 0;
    std::vector<std::unique_ptr<IndexCursor>> indexes;
    FreeList nodeList, recordList;
    std::vector<int32_t> recordLocks;
    int lockBits = 0;
    int slot = 0; // file number + 1
    IsReadFilter filter = nullptr;
    int32_t mask = 0;
    std::vector<uint8_t> dict;
    std::vector<uint8_t> dictDisk; // node 1 as the file holds it
    std::vector<uint8_t> dictScratch; // node 1 as a mapping showed it
    std::vector<uint8_t> recordBuffer;
    std::vector<PendingWrite> pending;
    std::vector<uint8_t> journal; // the journal of the change being written
    std::vector<uint8_t> nodeScratch; // a node being encoded
    std::vector<std::vector<uint8_t>> spareBuffers; // byte buffers of committed writes, for reuse
    std::vector<int> offsetScratch;
    int opKind = kOpNone;
    int32_t recnum = 0, reclen = 0, errnum = 0, errio = 0;
    int32_t currentNumber = 0; // current record of record-number order
    std::shared_ptr<SharedFiles> files;
    bool dictRead = false;
    bool unlocked = false; // a read runs without the access lock (ReadRaced in place of 105)
    std::vector<std::unique_ptr<NodeBuffer>> nodes; // the node cache, by node number
    size_t nodeCount = 0;                           // nodes it holds
    size_t clockHand = 0;                           // where trimming looks next
    // Raised when another process has changed the set: nodes of an older epoch are checked
    // against the file before use.
    uint32_t epoch = 0;
    std::vector<uint32_t> dirty; // nodes that became changed since the last flush
    std::vector<uint32_t> flushing; // the list FlushNodes works through (kept for its room)
    int32_t bufferSlot = 0; // the slot the record buffer holds as the file has it

    int fd(int type) const;
    bool hasData() const { return recordLength != 0; }
    bool exclusive() const { return (mode & ISEXCLLOCK) != 0; }
    bool readOnly() const { return (mode & 0xF00) == ISREADONLY; }
    int lockMode() const { return mode & 0xF00; }
};

// ---- frame (ISENTRY) ----
[[noreturn]] void Fail(IsamFile *f, int error, int detail = 0);
[[noreturn]] void Corrupt(IsamFile *f, const char *unit, int line);
void Report(const char *format, ...);
void Refresh(IsamFile *f);
bool RegisterFile(IsamFile *f);
void UnregisterFile(IsamFile *f);
IsamFile *LookupFile(int fileNumber);
std::vector<IsamFile *> OpenFiles();
const std::vector<IsamFile *> &FileTable(); // by file number; null where no file is open
void CopyStatusOut(IsamFile *f);

// ---- file layer (ISSYSTEM) ----
std::string FileName(const std::string &base, int type);
void CreateFile(IsamFile *f, int type);
void OpenFile(IsamFile *f, int type);
void CloseFile(IsamFile *f, int type);
void ReadAt(IsamFile *f, int type, void *buffer, size_t length, int64_t offset);
// In a changing call, writes to the index and data files wait for Commit; `before`, when
// given, is taken over as the bytes the write replaces.
void WriteAt(IsamFile *f, int type, const void *buffer, size_t length, int64_t offset,
             std::vector<uint8_t> *before = nullptr);
int64_t FileSize(IsamFile *f, int type);
// Asks the processor for the cache lines of `length` bytes (at least 1) ahead of their use.
inline void PrefetchBytes(const uint8_t *p, size_t length) {
    for (size_t at = 0; at < length; at += 64)
        __builtin_prefetch(p + at);
    __builtin_prefetch(p + length - 1);
}
// Asks the processor for data-file bytes ahead of their use.
void PrefetchData(IsamFile *f, int64_t offset, size_t length);
// The bytes [offset, offset + length) of the index or data file in its mapping; null when the
// file does not hold them or cannot be mapped. Read them only through ReadGuarded or the
// functions below. Bytes past what the mapping has seen take MapFurther.
const uint8_t *MapFurther(IsamFile *f, int type, int64_t offset, size_t length);
inline const uint8_t *Mapped(IsamFile *f, int type, int64_t offset, size_t length) {
    const FileMap *m = !f->files                ? nullptr
                       : type == kIndexFile ? &f->files->idxMap
                       : type == kDataFile  ? &f->files->datMap
                                            : nullptr;
    if (m && offset >= 0 && offset + static_cast<int64_t>(length) <= m->known)
        return m->bytes + offset;
    return MapFurther(f, type, offset, length);
}
// Copies those bytes from the mapping, or compares them with `bytes`; false when they are not
// mapped (or, for the comparison, differ). A file cut short under the mapping fails the call
// with 105.
inline bool CopyMapped(IsamFile *f, int type, void *buffer, int64_t offset, size_t length);
// The same for pieces of the file's first node.
struct MappedPiece {
    void *to;
    int offset;
    size_t length;
};
bool CopyMapped(IsamFile *f, int type, const std::initializer_list<MappedPiece> &pieces);
bool SameAsMapped(IsamFile *f, int type, const uint8_t *bytes, int64_t offset, size_t length);
// The guard against a file cut short under its mapping: a fault on mapped bytes while it is
// up puts zeros in place. RunGuarded runs `access` with it up; false when it met bytes the
// file no longer holds.
extern volatile sig_atomic_t gMapGuarded, gMapFaulted;
template <class Access> bool RunGuarded(Access &&access) {
    gMapGuarded = 1;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    access();
    std::atomic_signal_fence(std::memory_order_seq_cst);
    gMapGuarded = 0;
    if (!gMapFaulted)
        return true;
    gMapFaulted = 0;
    return false;
}
// Runs `access` on mapped bytes of the file (from Mapped) with the guard up; such a fault
// fails the call with 105.
[[noreturn]] void MappingCut(IsamFile *f, int type);
template <class Access> void ReadGuarded(IsamFile *f, int type, Access &&access) {
    if (!RunGuarded(access))
        MappingCut(f, type);
}
inline bool CopyMapped(IsamFile *f, int type, void *buffer, int64_t offset, size_t length) {
    const uint8_t *m = Mapped(f, type, offset, length);
    if (!m)
        return false;
    ReadGuarded(f, type, [&] { std::memcpy(buffer, m, length); });
    return true;
}
// Writes the changes a call has made: data slots and nodes that only extend the files first,
// then the dictionary; changes over old contents go through the journal. A failure puts the
// old contents back before the call ends.
void Commit(IsamFile *f);
void DiscardPending(IsamFile *f);
// A byte buffer to fill (empty, perhaps with room), and its return once its bytes are done with.
std::vector<uint8_t> SpareBuffer(IsamFile *f);
void KeepBuffer(IsamFile *f, std::vector<uint8_t> &&buffer);
// Puts back what the journal holds when the dictionary says a change was cut short; the
// caller holds the set to itself.
void RecoverJournal(IsamFile *f);
// Whether the set's journal holds the old contents of the dictionary's change counter: a
// change cut short while an open had the set to itself.
bool JournalGoesWith(IsamFile *f, const uint8_t *dict);
// Removes the set's journal once no change needs it (none under way, none cut short); the
// caller has the set to itself. Never fails.
void RemoveSpentJournal(IsamFile *f);
// The lock file's change word, bytes 8 to 15 (big-endian, read and written whole through a
// mapping): 0 while a change of a shared open is under way (or none has said anything), else
// what the last one that ended left there: the dictionary's change counter it ended at (bits
// 32-63), 16 bits of the index file's inode (bits 16-31), how many changes back index nodes
// last changed (bits 1-15, at most 0x7FFF) and bit 0 set. A change made without it leaves a
// counter there that is not the dictionary's.
constexpr uint32_t kNodesBackMax = 0x7FFF;
uint64_t MakeChangeWord(IsamFile *f, uint32_t counter, uint32_t nodesBack);
// Whether the word says the change that ended at `counter` on this index file is whole; then
// `nodesBack` is taken from it.
bool ChangeWordEnded(IsamFile *f, uint64_t word, uint32_t counter, uint32_t *nodesBack);
// As the mapping of the lock file shows it now; 0 when it cannot be read.
uint64_t ChangeWord(IsamFile *f);
// Writes it; false when that failed (the word is then no longer looked at by this process).
bool SetChangeWord(IsamFile *f, uint64_t word);
// Fault injection for tests: the write that comes after `afterWrites` more writes to a set's
// index, data or journal file fails with `errnoValue`. errnoValue 0 switches it off.
void SetWriteFault(int errnoValue, int afterWrites);
void RemoveFile(IsamFile *f, int type, const std::string &base);
void RenameFile(IsamFile *f, int type, const std::string &oldBase, const std::string &newBase);
bool FileExists(const std::string &base, int type);

// ---- locks (ISLOCK) ----
int32_t DrawLockSlot(IsamFile *f);
bool TakeOpenLock(IsamFile *f, bool exclusive);
void ReleaseOpenLock(IsamFile *f, bool keepShared);
// The exclusive open lock for the span of one call (isaddindex, isdelindex), taken without
// letting go of the shared byte, and given back the same way: a refusal or the return leaves
// the open holding its shared open lock.
bool UpgradeOpenLock(IsamFile *f);
void DowngradeOpenLock(IsamFile *f);
// At the last close in this process: the exclusive open lock, without waiting and without an
// error exit; true when no other open of the set is left anywhere.
bool TakeAloneAtClose(IsamFile *f);
// Another open of the same set in this process (sharing its files or not).
bool OtherOpenInProcess(IsamFile *f);
void TakeAccessLock(IsamFile *f, bool exclusive);
void ReleaseAccessLock(IsamFile *f);
enum class RecordLock { Granted, Refused, OwnProcess };
RecordLock LockRecord(IsamFile *f, int32_t n, bool wait);
bool RecordIsFree(IsamFile *f, int32_t n);
void UnlockRecord(IsamFile *f, int32_t n);
void ReleaseRecordLocks(IsamFile *f);
bool RecordHeld(IsamFile *f, int32_t n);
// The whole-file record lock: no call of the call set takes it.
bool LockWholeFile(IsamFile *f);

// ---- dictionary and key descriptions (ISDICT) ----
// Index masks: bit i set keeps a record out of index i (indexes from 32 on take every record).
inline bool MaskClear(int32_t mask, int i) {
    return i >= 32 || !(static_cast<uint32_t>(mask) & (1u << i));
}
// The mask stored in the last four bytes of the slot in the record buffer; 0 unmasked.
inline int32_t SlotMask(const IsamFile *f) {
    return (f->mode & ISMASKED)
               ? static_cast<int32_t>(Load(f->recordBuffer.data() + f->slotSize - 4, 4))
               : 0;
}
void BuildDictionary(IsamFile *f);
void ReadDictionary(IsamFile *f);
// Takes the dictionary node 1's mapping shows at change counter `counter` without the access
// lock, when the change word says the change that made it has ended and the set's indexes and
// record length are the ones the open knows; its nodes are then checked against the file
// before use unless no change since the open's counter touched them. `word` is the change
// word it went by. False, with the open as it was, when it cannot.
bool AdoptMappedDictionary(IsamFile *f, uint32_t counter, uint64_t *word);
void WriteDictionary(IsamFile *f);
void WriteEntryCount(IsamFile *f);
bool KeyDescriptionValid(const KeyDescription &k, int recordLength);
void LoadKeyDescriptions(IsamFile *f);
void AppendKeyDescription(IsamFile *f, const KeyDescription &k);
int FindIndex(IsamFile *f, const KeyDescription &k);
void RemoveKeyDescription(IsamFile *f, int entry);
// The 10-byte user area of the dictionary: direction 0 reads it into `bytes`, 1 writes it from
// them; any other direction is refused with 102. No call of the call set reaches it.
enum { kUserAreaSize = 10 };
void UserArea(IsamFile *f, int direction, uint8_t *bytes);
IndexCursor *AddIndexCursor(IsamFile *f, const KeyDescription &k, uint32_t root);

// ---- keys (ISKEY, ISCOMP) ----
void BuildKey(const IndexCursor &c, uint8_t *key, const uint8_t *record);
void ScatterKey(const IndexCursor &c, uint8_t *record, const uint8_t *key);
// Compares n bytes as unsigned numbers, as memcmp does, eight at a time.
inline int CompareBytes(const uint8_t *a, const uint8_t *b, int n) {
    for (; n >= 8; a += 8, b += 8, n -= 8) {
        uint64_t x, y;
        std::memcpy(&x, a, 8);
        std::memcpy(&y, b, 8);
        if (x != y) {
            if constexpr (std::endian::native == std::endian::little) {
                x = __builtin_bswap64(x);
                y = __builtin_bswap64(y);
            }
            return x < y ? -1 : 1;
        }
    }
    for (; n > 0; ++a, ++b, --n)
        if (*a != *b)
            return *a < *b ? -1 : 1;
    return 0;
}
int CompareTypedKeys(const IndexCursor &c, const uint8_t *a, const uint8_t *b);
inline int CompareKeys(const IndexCursor &c, const uint8_t *a, const uint8_t *b) {
    return c.byteOrder ? CompareBytes(a, b, c.compareLength) : CompareTypedKeys(c, a, b);
}
bool KeysEqual(const IndexCursor &c, const uint8_t *a, const uint8_t *b);
bool KeysTie(const IndexCursor &c, const uint8_t *a, const uint8_t *b);
bool IsNullKey(const IndexCursor &c, const uint8_t *key);
int CompressKey(uint8_t *dest, const uint8_t *prev, const uint8_t *key, int flags, int keyLength);

// ---- nodes, paths, cache (ISNODE, ISIDXIO, ISPATH) ----
NodeBuffer *LoadNode(IsamFile *f, uint32_t n); // GetNode when the node is not in the cache
// The cached node, of any epoch.
inline NodeBuffer *CachedNode(const IsamFile *f, uint32_t n) {
    return n < f->nodes.size() ? f->nodes[n].get() : nullptr;
}
inline NodeBuffer *GetNode(IsamFile *f, uint32_t n) {
    NodeBuffer *b = CachedNode(f, n);
    if (!b || b->epoch != f->epoch)
        return LoadNode(f, n);
    b->used = true;
    return b;
}
NodeBuffer *NewNode(IsamFile *f, uint32_t n); // zeroed, changed
void MarkChanged(IsamFile *f, NodeBuffer *b);
// Before a node's bytes are changed in place: keeps what the file holds and lists it.
void WillChange(IsamFile *f, NodeBuffer *b);
// Keeps the bytes of a node read and unchanged as what the file holds.
void KeepOriginal(IsamFile *f, NodeBuffer *b);
void ForgetNode(IsamFile *f, uint32_t n);
void FlushNodes(IsamFile *f);
void DropNodes(IsamFile *f, bool all);
// After another process's change: the cached nodes stay, to be checked against the file.
void NodesMayHaveChanged(IsamFile *f);
// Keeps the node cache within a limit that follows the index file's size: unchanged nodes not
// used since the last trim go first.
void TrimNodeCache(IsamFile *f);
void DecodeNode(IsamFile *f, const IndexCursor &c, const NodeBuffer &b, Entries &out);
bool EncodeNode(IsamFile *f, const IndexCursor &c, Entries &&e, NodeBuffer *b);
// Encodes the node's own decoded entries, changed in place; when they do not fit, the node
// keeps its bytes and drops the changed entries (they are decoded afresh on next use).
bool EncodeNode(IsamFile *f, const IndexCursor &c, NodeBuffer *b);
// The decoded entries of a node, to change in place before EncodeNode.
Entries &DecodeEntries(IsamFile *f, const IndexCursor &c, NodeBuffer *b);
inline Entries &ChangeEntries(IsamFile *f, const IndexCursor &c, NodeBuffer *b) {
    Entries &e = b->decoded ? *b->decoded : DecodeEntries(f, c, b);
    e.hold();
    return e;
}
void ResetPaths(IsamFile *f);
inline const Entries &NodeEntries(IsamFile *f, const IndexCursor &c, uint32_t n) {
    NodeBuffer *b = GetNode(f, n);
    return b->decoded ? *b->decoded : DecodeEntries(f, c, b);
}

// ---- tree walking and reading (ISREAD) ----
// Shared reads served from the caches without a system call while no other process changes
// the set (on by default; a process may switch them off, and then also keeps nothing of the
// lock file's change word, as code without them).
void SetUnlockedReads(bool on);
bool UnlockedReadsOn();
// Reads this process served without the lock, and those it ran again under the lock.
void UnlockedReadCounts(uint64_t *served, uint64_t *again);
// For tests: a function each such read calls once it has found the set unchanged, before it
// reads (null: none), so that other processes' changes can fall inside the read.
void SetUnlockedReadPause(void (*pause)());
bool TreeFirst(IsamFile *f, IndexCursor &c);
bool TreeLast(IsamFile *f, IndexCursor &c);
bool TreeNext(IsamFile *f, IndexCursor &c);
bool TreePrevious(IsamFile *f, IndexCursor &c);
bool TreeSearchAtLeast(IsamFile *f, IndexCursor &c, const uint8_t *key);
bool TreeSearchAbove(IsamFile *f, IndexCursor &c, const uint8_t *key);
bool TreeSearchEqual(IsamFile *f, IndexCursor &c, const uint8_t *key);
bool PathEntry(IsamFile *f, IndexCursor &c, const uint8_t **key, uint32_t *dup, uint32_t *ptr);
bool IndexEmpty(IsamFile *f, IndexCursor &c);
void PositionAfterOpen(IsamFile *f);
int32_t CurrentRecordNumber(IsamFile *f);
bool FindRecordInIndex(IsamFile *f, int32_t n);
bool Position(IsamFile *f, const uint8_t *record, int mode);
enum class Refind { Failed, Exact, Moved };
Refind RefindCurrent(IsamFile *f, IndexCursor &c);

// ---- insertion, removal, free lists (ISGROW, ISFREE) ----
void AddKey(IsamFile *f, IndexCursor &c, const uint8_t *key, uint32_t n);
bool RemoveKey(IsamFile *f, IndexCursor &c, const uint8_t *key, uint32_t n);
uint32_t AllocateNumber(IsamFile *f, FreeList &list);
void FreeNumber(IsamFile *f, FreeList &list, uint32_t n);
void ClearRecordList(IsamFile *f);
// The free numbers a list holds; the visitor, when given, sees each list node's bytes.
uint32_t CountFreeNumbers(IsamFile *f, FreeList &list, void (*visitor)(const uint8_t *node, void *context),
                          void *context);

// ---- slots (ISWRITE) ----
void ReadSlot(IsamFile *f, uint8_t *record, int32_t n);
void WriteSlot(IsamFile *f, const uint8_t *record, int32_t n);
bool SlotIsDeleted(IsamFile *f, int32_t n);
void MarkSlotDeleted(IsamFile *f, int32_t n);
void FinishWrite(IsamFile *f);

} // namespace isam
