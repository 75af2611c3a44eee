// Data slots, and the calls that add, replace and delete records.
#include "store/isam/ISENTRY.h"

#include <cstring>

namespace isam {
namespace {

// Slots are numbered from 1 and lie back to back, so with a slotSize of 64, slot 1 starts at 0 and
// slot 3 at 128. The cast comes before the multiplication so that large files do not overflow 32
// bits.
int64_t SlotOffset(IsamFile *f, int32_t n) { return static_cast<int64_t>(n - 1) * f->slotSize; }

// The access lock comes first, so that Refresh works on state read under the lock; anything a
// writer derives from f has to be read after this.
void StartWrite(IsamFile *f) {
    TakeAccessLock(f, true);
    Refresh(f);
}

IndexCursor &FirstIndex(IsamFile *f) { return *f->indexes[0]; }

// The record number of the primary key in the record (isrewrite, isdelete).
int32_t FindByPrimary(IsamFile *f, const uint8_t *record) {
    // A first index that admits duplicates cannot single out one record, so it counts as having no
    // primary key.
    if (f->indexCount == 0 || FirstIndex(f).dupWidth)
        Fail(f, ENOPRIMARY, 0);
    IndexCursor &c = FirstIndex(f);
    c.compareLength = c.keyLength;
    uint8_t key[ISAM_MAXKEYLEN];
    BuildKey(c, key, record);
    // A successful search leaves the index path on the entry. PathEntry below reads it from there,
    // and isdelete relies on the same position when it calls DeleteKeyOnly without refinding.
    if (IndexEmpty(f, c) || !TreeSearchEqual(f, c, key))
        Fail(f, ENOREC, 0);
    const uint8_t *k;
    uint32_t dup, ptr;
    PathEntry(f, c, &k, &dup, &ptr);
    return static_cast<int32_t>(ptr);
}

void CheckRecordLock(IsamFile *f, int32_t n) {
    if ((f->state & kLockCheck) && !RecordHeld(f, n))
        Fail(f, ENOCURR, 0);
    if (!RecordIsFree(f, n))
        Fail(f, ELOCKED, 0);
}

void AddRecord(IsamFile *f, const uint8_t *record) {
    StartWrite(f);
    // Without data records the index entry is all there is: the key comes from the record, and the
    // pointer stored with it is whatever f->recnum holds on entry.
    if (!f->hasData()) {
        if (f->indexCount == 0)
            Fail(f, EBADARG, 0);
        IndexCursor &c = FirstIndex(f);
        c.compareLength = c.keyLength;
        uint8_t key[ISAM_MAXKEYLEN];
        BuildKey(c, key, record);
        AddKey(f, c, key, static_cast<uint32_t>(f->recnum));
        FinishWrite(f);
        return;
    }
    const int32_t n = static_cast<int32_t>(AllocateNumber(f, f->recordList));
    for (int i = 0; i < f->indexCount; ++i) {
        // In a masked file an index whose bit in f->mask is not clear gets no entry for this
        // record. The mask is stored in the slot too, so that later rewrites and deletes can tell
        // which entries exist.
        if (!MaskClear(f->mask, i) && (f->mode & ISMASKED))
            continue;
        IndexCursor &c = *f->indexes[i];
        c.compareLength = c.keyLength;
        uint8_t key[ISAM_MAXKEYLEN];
        BuildKey(c, key, record);
        if (!IsNullKey(c, key))
            AddKey(f, c, key, static_cast<uint32_t>(n));
    }
    WriteSlot(f, record, n);
    // The lock is requested before FinishWrite, so a refusal fails the call before Commit is
    // reached.
    if (f->state & kKeepLock) {
        if (LockRecord(f, n, true) != RecordLock::Granted)
            Fail(f, ELOCKED, 0);
    }
    FinishWrite(f);
    // Set only after the commit, so a call that failed earlier leaves recnum as it was.
    f->recnum = n;
}

void RewriteRecord(IsamFile *f, int32_t n, const uint8_t *record) {
    CheckRecordLock(f, n);
    ReadSlot(f, nullptr, n);
    // The byte after the record data is 0x0A in a live slot and 0 in a deleted one; a deleted
    // record cannot be rewritten.
    if (f->recordBuffer[f->recordLength] != 0x0A)
        Fail(f, ENOCURR, 0);
    // The mask the record was stored with, which may differ from the caller's f->mask.
    const int32_t oldMask = SlotMask(f);
    std::vector<uint8_t> old = SpareBuffer(f);
    old.assign(f->recordBuffer.begin(), f->recordBuffer.begin() + f->recordLength);
    const bool masked = (f->mode & ISMASKED) != 0;
    for (int i = 0; i < f->indexCount; ++i) {
        IndexCursor &c = *f->indexes[i];
        c.compareLength = c.keyLength;
        uint8_t oldKey[ISAM_MAXKEYLEN], newKey[ISAM_MAXKEYLEN];
        BuildKey(c, newKey, record);
        BuildKey(c, oldKey, old.data());
        // Whether the index has an entry now and whether it should have one afterwards are decided
        // separately. If the old mask is clear for index 2 and the new one is not, oldIn is true
        // and newIn false, so the old key is removed and none is added. Null keys are never in an
        // index, whatever the mask says.
        bool oldIn = !masked || MaskClear(oldMask, i);
        bool newIn = !masked || MaskClear(f->mask, i);
        if (IsNullKey(c, oldKey))
            oldIn = false;
        if (IsNullKey(c, newKey))
            newIn = false;
        if (!oldIn && !newIn)
            continue;
        // An entry whose key bytes and membership both stay the same is left untouched, which
        // saves index writes and leaves it where it stands.
        const bool changes =
            oldIn != newIn || std::memcmp(oldKey, newKey, c.keyLength) != 0;
        if (!changes)
            continue;
        if (oldIn)
            RemoveKey(f, c, oldKey, static_cast<uint32_t>(n));
        if (newIn)
            AddKey(f, c, newKey, static_cast<uint32_t>(n));
    }
    KeepBuffer(f, std::move(old));
    WriteSlot(f, record, n);
    FinishWrite(f);
    f->recnum = n;
}

// Files without data records: the current entry of the first index is replaced.
void RewriteKeyOnly(IsamFile *f, const uint8_t *record) {
    if (f->indexCount == 0)
        Fail(f, EBADARG, 0);
    IndexCursor &c = FirstIndex(f);
    c.compareLength = c.keyLength;
    const uint8_t *k;
    uint32_t dup, ptr;
    if (c.currentRecord == 0 && IndexEmpty(f, c))
        Fail(f, ENOCURR, 0);
    // RefindCurrent alone is not enough: the entry it lands on must still carry the remembered
    // key. Otherwise the current entry is gone, and replacing its neighbour would damage the
    // index.
    if (IndexEmpty(f, c) || RefindCurrent(f, c) == Refind::Failed ||
        !PathEntry(f, c, &k, &dup, &ptr) || !KeysEqual(c, k, c.currentKey))
        Fail(f, ENOCURR, 0);
    uint8_t key[ISAM_MAXKEYLEN];
    BuildKey(c, key, record);
    // The entry is a key plus a pointer, so a new recnum forces a replacement even when the key
    // bytes are equal. The comparison has to precede RemoveKey, while k still refers to the old
    // entry.
    if (std::memcmp(key, k, c.keyLength) != 0 || c.currentRecord != f->recnum) {
        RemoveKey(f, c, nullptr, ptr);
        AddKey(f, c, key, static_cast<uint32_t>(f->recnum));
    }
    FinishWrite(f);
}

// Index entries go first, built from the stored record and its stored mask, then the slot is
// marked and its number returned to recordList. All of it precedes the single FinishWrite.
void DeleteRecord(IsamFile *f, int32_t n) {
    CheckRecordLock(f, n);
    ReadSlot(f, nullptr, n);
    if (f->recordBuffer[f->recordLength] != 0x0A)
        Fail(f, ENOCURR, 0);
    const int32_t oldMask = SlotMask(f);
    std::vector<uint8_t> old = SpareBuffer(f);
    old.assign(f->recordBuffer.begin(), f->recordBuffer.begin() + f->recordLength);
    for (int i = 0; i < f->indexCount; ++i) {
        // Only entries that were really added may be removed, so these tests mirror those in
        // AddRecord, with the stored mask in place of f->mask.
        if ((f->mode & ISMASKED) && !MaskClear(oldMask, i))
            continue;
        IndexCursor &c = *f->indexes[i];
        c.compareLength = c.keyLength;
        uint8_t key[ISAM_MAXKEYLEN];
        BuildKey(c, key, old.data());
        if (!IsNullKey(c, key))
            RemoveKey(f, c, key, static_cast<uint32_t>(n));
    }
    KeepBuffer(f, std::move(old));
    MarkSlotDeleted(f, n);
    FreeNumber(f, f->recordList, static_cast<uint32_t>(n));
    UnlockRecord(f, n);
    FinishWrite(f);
    f->recnum = n;
}

// With refind false the path must already stand on the entry to delete, as FindByPrimary leaves
// it. With refind true the current entry is looked up again and must still match currentKey.
void DeleteKeyOnly(IsamFile *f, bool refind) {
    if (f->indexCount == 0)
        Fail(f, EBADARG, 0);
    IndexCursor &c = FirstIndex(f);
    c.compareLength = c.keyLength;
    const uint8_t *k;
    uint32_t dup, ptr;
    if (IndexEmpty(f, c))
        Fail(f, ENOCURR, 0);
    if (refind && RefindCurrent(f, c) == Refind::Failed)
        Fail(f, ENOCURR, 0);
    if (!PathEntry(f, c, &k, &dup, &ptr) || (refind && !KeysEqual(c, k, c.currentKey)))
        Fail(f, ENOCURR, 0);
    RemoveKey(f, c, nullptr, ptr);
    FinishWrite(f);
}

int WriteCall(int fileNumber, char *record, bool keepLock, bool makeCurrent) {
    return RunCall(fileNumber, kOpWrite, [&](IsamFile *f) {
        if ((keepLock || makeCurrent) && !f->hasData())
            Fail(f, EBADARG, 0);
        // The flag tells AddRecord to lock the new record. It applies to this call alone, so it is
        // cleared on success and on failure; otherwise a later plain iswrite would lock its record
        // too.
        if (keepLock)
            f->state |= kKeepLock;
        try {
            AddRecord(f, reinterpret_cast<const uint8_t *>(record));
        } catch (const CallFailed &) {
            f->state &= ~kKeepLock;
            throw;
        }
        f->state &= ~kKeepLock;
        // AddRecord has already committed here, so ENOREC from this lookup means that the record
        // could not be made current, not that it was not stored.
        if (makeCurrent) {
            const int32_t n = f->recnum;
            f->opKind = kOpControl;
            if (!FindRecordInIndex(f, n))
                Fail(f, ENOREC, 0);
        }
        ReleaseAccessLock(f);
    });
}

} // namespace

void ReadSlot(IsamFile *f, uint8_t *record, int32_t n) {
    // Number 0, negative numbers and numbers beyond the last one allocated are rejected before an
    // offset is computed. The cast is harmless because n is at least 1 by then.
    if (n < 1 || static_cast<uint32_t>(n) > f->recordList.last)
        Fail(f, ENOCURR, 0);
    // The buffer belongs to no slot while it is being filled, so a read that fails halfway cannot
    // leave it passing for a valid copy.
    f->bufferSlot = 0;
    uint8_t *buffer = f->recordBuffer.data();
    const int64_t at = SlotOffset(f, n);
    // Straight from the mapping once reads go through it (ReadAt) and when this call has
    // written nothing the slot may lie in.
    const bool direct = f->files && f->files->datMap.warm && f->pending.empty();
    // If the mapping cannot supply the whole slot, the ordinary read takes over.
    if (!direct || !CopyMapped(f, kDataFile, buffer, at, static_cast<size_t>(f->slotSize)))
        ReadAt(f, kDataFile, buffer, f->slotSize, at);
    f->bufferSlot = n;
    if (record)
        std::memcpy(record, buffer, static_cast<size_t>(f->recordLength));
}

void WriteSlot(IsamFile *f, const uint8_t *record, int32_t n) {
    uint8_t *b = f->recordBuffer.data();
    // The slot as read is what the write replaces (unless this call wrote it already).
    std::vector<uint8_t> before;
    // The old image must be copied before the buffer is overwritten below. When the buffer holds
    // another slot, or this call already has a write pending at this offset, before stays empty.
    if (f->bufferSlot == n) {
        bool pending = false;
        for (const PendingWrite &w : f->pending)
            pending = pending || (w.type == kDataFile && w.offset == SlotOffset(f, n));
        if (!pending)
            before.assign(b, b + f->slotSize);
    }
    f->bufferSlot = 0;
    if (record)
        std::memcpy(b, record, f->recordLength);
    b[f->recordLength] = 0x0A;
    // The mask occupies the last four bytes of the slot: with a slotSize of 64, bytes 60 to 63.
    if (f->mode & ISMASKED)
        Store(b + f->slotSize - 4, 4, static_cast<uint32_t>(f->mask));
    WriteAt(f, kDataFile, b, f->slotSize, SlotOffset(f, n), &before);
}

bool SlotIsDeleted(IsamFile *f, int32_t n) {
    uint8_t marker;
    ReadAt(f, kDataFile, &marker, 1, SlotOffset(f, n) + f->recordLength);
    return marker == 0;
}

// Only the marker byte is written, so the record's data bytes stay in the file until the slot is
// reused.
void MarkSlotDeleted(IsamFile *f, int32_t n) {
    const uint8_t marker = 0;
    std::vector<uint8_t> live = SpareBuffer(f);
    live.push_back(0x0A); // the callers found the slot live
    // The buffer would still show the live marker, so it no longer counts as a copy of this slot.
    if (f->bufferSlot == n)
        f->bufferSlot = 0;
    WriteAt(f, kDataFile, &marker, 1, SlotOffset(f, n) + f->recordLength, &live);
}

// Changed index nodes and the dictionary are handed over before Commit so that they go in with the
// data writes. The node cache is trimmed last, once its changes have been flushed.
void FinishWrite(IsamFile *f) {
    FlushNodes(f);
    WriteDictionary(f);
    Commit(f);
    TrimNodeCache(f);
}

} // namespace isam

using namespace isam;

extern "C" {

int iswrite(int fileNumber, char *record) { return WriteCall(fileNumber, record, false, false); }
int iswrlock(int fileNumber, char *record) { return WriteCall(fileNumber, record, true, false); }
int iswrcurr(int fileNumber, char *record) { return WriteCall(fileNumber, record, false, true); }

int isrewrite(int fileNumber, char *record) {
    return RunCall(fileNumber, kOpWrite, [&](IsamFile *f) {
        StartWrite(f);
        if (!f->hasData())
            Fail(f, EBADARG, 0);
        // The record to replace is found by the primary key in the new contents, so a caller who
        // alters that key reaches a different record or gets ENOREC. isrewrec and isrewcurr choose
        // the record without it.
        const int32_t n = FindByPrimary(f, reinterpret_cast<const uint8_t *>(record));
        RewriteRecord(f, n, reinterpret_cast<const uint8_t *>(record));
        ReleaseAccessLock(f);
    });
}

int isrewrec(int fileNumber, int32_t recordNumber, char *record) {
    return RunCall(fileNumber, kOpWrite, [&](IsamFile *f) {
        StartWrite(f);
        if (!f->hasData())
            Fail(f, EBADARG, 0);
        RewriteRecord(f, recordNumber, reinterpret_cast<const uint8_t *>(record));
        ReleaseAccessLock(f);
    });
}

int isrewcurr(int fileNumber, char *record) {
    return RunCall(fileNumber, kOpWrite, [&](IsamFile *f) {
        StartWrite(f);
        if (f->hasData())
            RewriteRecord(f, CurrentRecordNumber(f), reinterpret_cast<const uint8_t *>(record));
        else
            RewriteKeyOnly(f, reinterpret_cast<const uint8_t *>(record));
        ReleaseAccessLock(f);
    });
}

int isrewnext(int fileNumber, char *record) {
    return RunCall(fileNumber, kOpWrite, [&](IsamFile *f) {
        if ((f->mode & 3) != ISINOUT)
            Fail(f, EBADARG, 0);
        f->opKind = kOpRead;
        TakeAccessLock(f, false);
        Refresh(f);
        // The number is noted before moving, because Position changes what is current.
        const int32_t noted = CurrentRecordNumber(f);
        bool moved = false;
        // The move comes before the rewrite because the rewrite may change the key and with it the
        // place from which next is counted. A failed move does not stop the rewrite, so its error
        // codes are cleared and the outcome is reported at the end.
        try {
            moved = Position(f, nullptr, ISNEXT);
        } catch (const CallFailed &) {
            moved = false;
            f->errnum = 0;
            f->errio = 0;
        }
        ReleaseAccessLock(f);
        f->opKind = kOpWrite;
        // The access lock was given up after the move, so StartWrite takes it anew for writing and
        // refreshes again.
        StartWrite(f);
        if (f->hasData()) {
            // RewriteRecord sets recnum to the record it wrote. If record 5 is rewritten and the
            // move led to 9, recnum would fall back to 5 without this restore.
            const int32_t saved = f->recnum;
            RewriteRecord(f, noted, reinterpret_cast<const uint8_t *>(record));
            if (moved)
                f->recnum = saved;
        } else {
            RewriteKeyOnly(f, reinterpret_cast<const uint8_t *>(record));
        }
        // The rewrite is already committed at this point; EENDFILE says only that there was no
        // next record to move to.
        if (!moved)
            Fail(f, EENDFILE, 0);
        ReleaseAccessLock(f);
    });
}

int isdelete(int fileNumber, char *record) {
    return RunCall(fileNumber, kOpWrite, [&](IsamFile *f) {
        StartWrite(f);
        const int32_t n = FindByPrimary(f, reinterpret_cast<const uint8_t *>(record));
        if (f->hasData())
            DeleteRecord(f, n);
        else
            DeleteKeyOnly(f, false);
        ReleaseAccessLock(f);
    });
}

int isdelrec(int fileNumber, int32_t recordNumber) {
    return RunCall(fileNumber, kOpWrite, [&](IsamFile *f) {
        StartWrite(f);
        if (!f->hasData())
            Fail(f, EBADARG, 0);
        DeleteRecord(f, recordNumber);
        ReleaseAccessLock(f);
    });
}

int isdelcurr(int fileNumber) {
    return RunCall(fileNumber, kOpWrite, [&](IsamFile *f) {
        StartWrite(f);
        // Tested for both kinds of file, before either delete path looks for a current entry.
        if (f->state & kNoCurrent)
            Fail(f, ENOCURR, 0);
        if (f->hasData())
            DeleteRecord(f, CurrentRecordNumber(f));
        else
            DeleteKeyOnly(f, true);
        ReleaseAccessLock(f);
    });
}

int issetunique(int fileNumber, int32_t value) {
    return RunCall(fileNumber, kOpWrite, [&](IsamFile *f) {
        StartWrite(f);
        f->unique = static_cast<uint32_t>(value);
        FinishWrite(f);
        ReleaseAccessLock(f);
    });
}

int isuniqueid(int fileNumber, int32_t *value) {
    return RunCall(fileNumber, kOpWrite, [&](IsamFile *f) {
        StartWrite(f);
        const int32_t v = static_cast<int32_t>(f->unique);
        // A null pointer is allowed; the number is used up all the same.
        if (value)
            *value = v;
        // The sum is formed in 64 bits so that it cannot overflow. After 0x7FFFFFFF comes 1, and a
        // negative start such as -5 is handed out once and then also followed by 1.
        int64_t next = static_cast<int64_t>(v) + 1;
        f->unique = next > 0x7FFFFFFF || next < 0 ? 1u : static_cast<uint32_t>(next);
        // The advanced counter is committed before the access lock is released, so the next caller
        // to take the lock starts from the following number.
        FinishWrite(f);
        ReleaseAccessLock(f);
    });
}

} // extern "C"
