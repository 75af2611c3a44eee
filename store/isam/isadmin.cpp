// Building, opening, closing, erasing and renaming file sets; lock mode and re-use switches.
#include "store/isam/ISENTRY.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace isam {

// Builds, opens, closes, erases, renames and clusters indexed file sets, and adds or drops their
// indexes. A new open starts as a bare context that a body fills in and registers; on failure the
// context is closed and the saved error goes to iserrno, iserrio and errno. Calls on a set that is
// already open look it up by file number and mostly run through RunCall. Index changes
// additionally run under an exclusive open lock and undo their in-memory changes on failure.
// Clustering combines the other calls: it builds an empty twin, copies the records in key order,
// swaps the files by rename and reopens the set.
void ClearTableIfEmpty();

namespace {

// The journal of a set holds nothing once an exclusive open has read the dictionary.
void RemoveJournal(const std::string &base) { (void)::unlink(FileName(base, kJournalFile).c_str()); }

std::unique_ptr<IsamFile> NewContext(int mode) {
    auto f = std::make_unique<IsamFile>();
    f->mode = mode;
    f->nodeSize = kNodeSize;
    f->dupWidth = kDupWidth;
    f->opKind = kOpAdmin;
    return f;
}

// The isclose body: releases what the open holds and frees the context.
void CloseContext(IsamFile *f) {
    // Record locks are released only while the data file is open. A failure here is swallowed so
    // that the context is still unregistered and freed.
    try {
        if (f->hasData() && f->fd(kDataFile) >= 0)
            ReleaseRecordLocks(f);
    } catch (const CallFailed &) {
    }
    UnregisterFile(f);
    // The pointer is dead after this, so callers copy any status they need out of the context
    // before calling CloseContext.
    delete f;
}

// Runs an administrative body on a context being made; on failure the context is closed.
template <class Body> int MakeContext(std::unique_ptr<IsamFile> owned, Body &&body) {
    // Ownership passes to the raw pointer here. On success the context outlives this call as the
    // open set; on failure CloseContext frees it.
    IsamFile *f = owned.release();
    f->recnum = isrecnum;
    f->reclen = isreclen;
    try {
        body(f);
    } catch (const CallFailed &) {
        // Both codes are read before CloseContext destroys the context, and the globals are
        // written after all cleanup, so that cleanup cannot replace the original error.
        const int error = f->errnum;
        const int detail = f->errio;
        CloseContext(f);
        ClearTableIfEmpty();
        iserrno = error;
        iserrio = detail;
        errno = error;
        return -1;
    }
    CopyStatusOut(f);
    // File numbers count from 0 and slots from 1: slot 1 is returned as file number 0, which keeps
    // -1 free to mean failure.
    return f->slot - 1;
}

// Checks all arguments before the first file is created, then writes a complete index file with
// its dictionary and first key description, then an empty data file, and finally registers the set
// as open. A record length of 0 makes a set with an index file alone.
int BuildBody(const char *name, int recordLength, int maxRecordLength, KeyDescription *key,
              int mode) {
    // A mode below 0x100 names no lock mode, so manual locking is filled in.
    if (mode < 0x100)
        mode += ISMANULOCK;
    auto owned = NewContext(mode);
    return MakeContext(std::move(owned), [&](IsamFile *f) {
        // A slot is the record plus one status byte, plus 6 bytes for variable length and 4 for a
        // mask. A record length of 100 with both gives 101 + 6 + 4 = 111.
        f->slotSize = recordLength + 1;
        if (!name || !*name || recordLength < 0 || recordLength > 65535)
            Fail(f, EBADARG, 0);
        // The maximum must be strictly greater than the fixed length and below 0x7F00: with a
        // fixed length of 100, a maximum of 100 is refused and 101 is accepted.
        if (mode & ISVARLEN) {
            if (maxRecordLength >= 0x7F00 || maxRecordLength <= recordLength)
                Fail(f, EBADARG, 0);
            f->maxRecordLength = maxRecordLength;
            f->slotSize += 6;
        }
        if (mode & ISMASKED)
            f->slotSize += 4;
        // Without records there are no slots, so nothing could hold a length or a mask, and
        // automatic record locking is refused as well.
        if (recordLength == 0 && (f->slotSize > 1 || f->lockMode() == ISAUTOLOCK))
            Fail(f, EBADARG, 0);
        if (!key || !KeyDescriptionValid(*key, recordLength))
            Fail(f, EBADKEY, 0);
        f->name = name;
        f->recordLength = recordLength;
        CreateFile(f, kIndexFile);
        RemoveJournal(name); // one left by a set of that name before means nothing now
        BuildDictionary(f);
        AppendKeyDescription(f, *key);
        // Nodes go out before the dictionary, and the index file is finished and closed before the
        // data file is made.
        FlushNodes(f);
        WriteDictionary(f);
        CloseFile(f, kIndexFile);
        if (recordLength != 0) {
            CreateFile(f, kDataFile);
            CloseFile(f, kDataFile);
            f->recordBuffer.assign(f->slotSize, 0);
        }
        RegisterFile(f);
        // A current index equal to indexCount means record-number order, the order used when the
        // set has no primary index.
        f->currentIndex = (f->state & kNoPrimary) ? f->indexCount : 0;
    });
}

// Administrative open of iserase and isrename: exclusive, so no other open may have the set.
template <class Body> int AdminCall(const char *name, Body &&body) {
    // The context lives for this one call: it is closed on success as well as on failure, and the
    // result is 0 or -1, not a file number.
    auto owned = NewContext(ISINOUT | ISEXCLLOCK);
    IsamFile *f = owned.release();
    try {
        if (!name || !*name)
            Fail(f, EBADARG, 0);
        f->name = name;
        RegisterFile(f);
        // The bodies need the record length from the dictionary to know whether the set has a data
        // file at all.
        ReadDictionary(f);
        // Both files are closed before the body, which works on them by name, while the context
        // itself stays registered until CloseContext.
        CloseFile(f, kIndexFile);
        CloseFile(f, kDataFile);
        body(f);
    } catch (const CallFailed &) {
        const int error = f->errnum, detail = f->errio;
        CloseContext(f);
        ClearTableIfEmpty();
        iserrno = error;
        iserrio = detail;
        errno = error;
        return -1;
    }
    CloseContext(f);
    ClearTableIfEmpty();
    iserrno = 0;
    iserrio = 0;
    return 0;
}


// Runs a body that changes the set's indexes under the exclusive open lock. Whatever the
// outcome, the open holds its shared open lock again afterwards.
template <class Body> void UnderExclusiveOpen(IsamFile *f, Body &&body) {
    // Another open of the set in this process would not learn of the change.
    if (OtherOpenInProcess(f))
        Fail(f, EFLOCKED, 0);
    if (!UpgradeOpenLock(f))
        Fail(f, EFLOCKED, 0);
    try {
        // Another process may have changed the set before the exclusive lock was obtained, so the
        // dictionary state is brought up to date before the body relies on it.
        Refresh(f);
        body();
    } catch (const CallFailed &) {
        // Downgrading the lock can fail and overwrite the status, so the body's error is kept and
        // put back before the exception goes on.
        const int error = f->errnum, detail = f->errio;
        try {
            DowngradeOpenLock(f);
        } catch (const CallFailed &) {
        }
        f->errnum = error;
        f->errio = detail;
        throw;
    }
    DowngradeOpenLock(f);
}

// Validates the key first, then appends its description and fills the new index by scanning the
// slots in record-number order. If any step fails, the context gets back the index list, counts
// and current index it had before.
void AddIndexBody(IsamFile *f, const KeyDescription &key) {
    if (f->indexCount > 0) {
        if (key.partCount == 0)
            Fail(f, EPRIMKEY, 0);
        // A set without a data file can take a first index but no further one, since there are no
        // records to build it from.
        if (!f->hasData())
            Fail(f, EBADARG, 0);
        if (f->indexCount >= kMaxIndexes - 1)
            Fail(f, EBADKEY, 0);
        // A masked set may hold the same key description more than once, because masks can make
        // such indexes cover different records. FindIndex may also answer indexCount, which is
        // record-number order and not a duplicate.
        if (!(f->mode & ISMASKED) && KeyDescriptionValid(key, f->recordLength)) {
            const int same = FindIndex(f, key);
            if (same >= 0 && same < f->indexCount)
                Fail(f, EKEXISTS, 0);
        }
    } else if (key.partCount == 0) {
        Fail(f, EPRIMKEY, 0);
    }
    if (!KeyDescriptionValid(key, f->recordLength))
        Fail(f, EBADKEY, 0);
    UnderExclusiveOpen(f, [&] {
        // These values are the undo record for the handler below and must be taken before
        // AppendKeyDescription changes them.
        const int count = f->indexCount, current = f->currentIndex;
        const uint32_t keyNode = f->firstKeyNode;
        const int entries = f->entryCount;
        try {
            AppendKeyDescription(f, key);
            // With 2 indexes, a current index of 2 means record-number order. After the append, 2
            // would name the new index, so the value moves on to 3.
            if (current >= count)
                f->currentIndex = f->indexCount; // record-number order stays current
            const int i = f->indexCount - 1;
            IndexCursor &c = *f->indexes[i];
            c.compareLength = c.keyLength;
            uint8_t k[ISAM_MAXKEYLEN];
            // Record numbers start at 1 and run to recordList.last inclusive. Without a data file
            // the loop does not run and the index starts empty.
            for (uint32_t n = 1; f->hasData() && n <= f->recordList.last; ++n) {
                ReadSlot(f, nullptr, static_cast<int32_t>(n));
                // The status byte follows the record, at offset 100 for a 100-byte record. A slot
                // where it is not 0x0A gets no key.
                if (f->recordBuffer[f->recordLength] != 0x0A)
                    continue;
                // A record whose mask is not clear for index i stays out of that index, as does
                // one with a null key below.
                if ((f->mode & ISMASKED) && !MaskClear(SlotMask(f), i))
                    continue;
                BuildKey(c, k, f->recordBuffer.data());
                if (!IsNullKey(c, k))
                    AddKey(f, c, k, n);
            }
            FinishWrite(f);
        } catch (const CallFailed &) {
            // The new cursor is the last element, so shrinking the vector to the old count
            // destroys it and leaves the others untouched.
            f->indexes.resize(count);
            f->indexCount = count;
            f->currentIndex = current;
            f->firstKeyNode = keyNode;
            f->entryCount = entries;
            // With no index before the call the set had no primary, so the flag is set again.
            if (count == 0)
                f->state |= kNoPrimary;
            throw;
        }
    });
}

// Gives every node of an index's tree back to the free-node list, children first.
void FreeTree(IsamFile *f, IndexCursor &c, uint32_t node, int depth, std::vector<uint32_t> &order) {
    // The depth limit stops the recursion when a damaged tree points back into itself.
    if (depth > kMaxDepth)
        Corrupt(f, "isadmin", __LINE__);
    const Entries e = NodeEntries(f, c, node);
    // Pointers in a level 0 node are record numbers, not nodes, so the descent ends there.
    if (e.level > 0)
        for (int i = 0; i < e.count(); ++i)
            FreeTree(f, c, e.ptr(i), depth + 1, order);
    // The node number is only collected here, after its children, so the root comes last.
    // DelIndexBody does the freeing once the whole tree has been walked.
    order.push_back(node);
}

void DelIndexBody(IsamFile *f, const KeyDescription &key) {
    const bool noPrimary = (f->state & kNoPrimary) != 0;
    // A set that has a primary must keep at least one index, while a set flagged kNoPrimary may
    // lose its last one.
    if ((noPrimary && f->indexCount == 0) || (!noPrimary && f->indexCount <= 1))
        Fail(f, EPRIMKEY, 0);
    if (key.partCount == 0)
        Fail(f, EBADKEY, 0);
    const int i = FindIndex(f, key);
    // A result of indexCount is record-number order, which has no tree to delete.
    if (i < 0 || i >= f->indexCount)
        Fail(f, EBADKEY, 0);
    UnderExclusiveOpen(f, [&] {
        const int current = f->currentIndex;
        std::unique_ptr<IndexCursor> removed;
        try {
            IndexCursor &c = *f->indexes[i];
            std::vector<uint32_t> nodes;
            // The whole tree is walked before the first node is freed, so damage is found while
            // the free-node list is still unchanged.
            FreeTree(f, c, c.root, 0, nodes);
            // The check for repeats works on a sorted copy, because the freeing loop needs the
            // children-first order. Freeing a repeated number would put the same node on the free
            // list twice.
            std::vector<uint32_t> sorted = nodes;
            std::sort(sorted.begin(), sorted.end());
            if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end())
                Corrupt(f, "isadmin", __LINE__); // a node reached twice: the tree is damaged
            for (uint32_t n : nodes) {
                ForgetNode(f, n);
                FreeNumber(f, f->nodeList, n);
            }
            // Without a primary the description list keeps an entry for it ahead of the real
            // indexes, so index 0 is description 1; with a primary the two numberings agree.
            RemoveKeyDescription(f, i + (noPrimary ? 1 : 0));
            // The cursor is kept rather than destroyed so that the handler can put it back at
            // position i. A null pointer there means the list had not been changed yet.
            removed = std::move(f->indexes[i]);
            f->indexes.erase(f->indexes.begin() + i);
            f->indexCount--;
            // Deleting the current index makes index 0 current; a later one moves down by one.
            // With 3 indexes, record-number order goes from 3 to 2, which is again equal to
            // indexCount.
            if (current == i)
                f->currentIndex = 0;
            else if (current > i)
                f->currentIndex = current - 1;
            if (f->currentIndex > f->indexCount)
                f->currentIndex = f->indexCount;
            WriteEntryCount(f);
            FinishWrite(f);
        } catch (const CallFailed &) {
            if (removed) {
                f->indexes.insert(f->indexes.begin() + i, std::move(removed));
                f->indexCount++;
            }
            f->currentIndex = current;
            // The entry count is recomputed from the restored list, with one more for the missing
            // primary's entry.
            f->entryCount = f->indexCount + (noPrimary ? 1 : 0);
            throw;
        }
    });
}

// Two opens match if they share one files object, or if their index files have the same device and
// inode. The second test also catches one file reached under two different names.
bool SameSet(IsamFile *a, IsamFile *b) {
    if (a == b || (a->files && a->files == b->files))
        return true;
    struct stat sa, sb;
    return a->fd(kIndexFile) >= 0 && b->fd(kIndexFile) >= 0 && ::fstat(a->fd(kIndexFile), &sa) == 0 &&
           ::fstat(b->fd(kIndexFile), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// A failure of one side of iscopyrecords: the destination's unwritten changes go, and
// both access locks are released.
void AbandonCopy(IsamFile *f) {
    if (f->opKind == kOpNone)
        return; // this side failed itself and is cleaned up already
    try {
        // Fail is called for its cleanup and its exception is dropped. It also overwrites the
        // status with zeros, so iscopyrecords saves the real error beforehand and restores it
        // afterwards.
        Fail(f, 0, 0);
    } catch (const CallFailed &) {
    }
}

// Walks the source in the chosen order and adds each record to the destination with its index
// keys. A second pass in record-number order picks up what the index left out. Both access locks
// are held from start to finish; the source's is taken first and released last.
void CopyRecordsBody(IsamFile *dst, IsamFile *src, const KeyDescription *key) {
    TakeAccessLock(src, false);
    Refresh(src);
    TakeAccessLock(dst, true);
    Refresh(dst);
    const size_t length = std::max<size_t>(
        static_cast<size_t>((dst->mode & ISVARLEN) ? std::max(src->maxRecordLength, src->recordLength)
                                                    : src->recordLength),
        static_cast<size_t>(dst->recordLength));
    // The buffer must fit the longer of the two layouts. Copying 100-byte records into 120-byte
    // ones allocates 121 bytes, and bytes 100 to 119 stay zero because the copy writes just the
    // source length.
    std::vector<uint8_t> record(length + 1, 0);
    // A given key selects the source order and must match one of its indexes or record-number
    // order. Without a key, the source's current order is used.
    if (key) {
        const int index = FindIndex(src, *key);
        if (index < 0)
            Fail(src, EBADKEY, 0);
        src->currentIndex = index;
        if (index < src->indexCount) {
            IndexCursor &c = *src->indexes[index];
            c.startLength = c.compareLength = c.keyLength;
        }
    } else if (src->currentIndex < src->indexCount) {
        IndexCursor &c = *src->indexes[src->currentIndex];
        c.compareLength = c.keyLength;
    }
    const bool inIndex = src->currentIndex < src->indexCount;
    uint8_t k[ISAM_MAXKEYLEN];
    // The source record in the record buffer (or the current key) goes to the destination.
    auto copy = [&] {
        if (!src->hasData()) {
            // A source without data has no record to copy, so its key parts are spread into the
            // record layout from the current entry of index 0.
            ScatterKey(*src->indexes[0], record.data(), nullptr);
        } else {
            std::memcpy(record.data(), src->recordBuffer.data(), src->recordLength);
            if (src->mode & ISMASKED)
                dst->mask = SlotMask(src);
        }
        // A destination without a data file has no slots: the record becomes a key in index 0 that
        // carries the source's record number.
        if (!dst->hasData()) {
            if (dst->indexCount == 0)
                Fail(dst, EBADARG, 0);
            IndexCursor &c = *dst->indexes[0];
            c.compareLength = c.keyLength;
            BuildKey(c, k, record.data());
            AddKey(dst, c, k, static_cast<uint32_t>(src->recnum));
            return;
        }
        // The record gets a number from the destination's own list, so copies need not keep their
        // source numbers. The keys and the slot below must use this same number.
        const uint32_t n = AllocateNumber(dst, dst->recordList);
        for (int i = 0; i < dst->indexCount; ++i) {
            if ((dst->mode & ISMASKED) && !MaskClear(dst->mask, i))
                continue;
            IndexCursor &c = *dst->indexes[i];
            c.compareLength = c.keyLength;
            BuildKey(c, k, record.data());
            if (!IsNullKey(c, k))
                AddKey(dst, c, k, n);
        }
        WriteSlot(dst, record.data(), static_cast<int32_t>(n));
    };
    // An index leaves out null keys and masked records: those follow in record-number order,
    // so that every record is copied.
    const bool partial = inIndex && src->hasData();
    // Record numbers start at 1, so a last number of 10 needs 11 flags. The vector stays empty
    // when the walk is already in record-number order or the source has no data, and the second
    // pass then does nothing.
    std::vector<bool> copied(partial ? src->recordList.last + 1 : 0, false);
    for (int mode = ISFIRST; Position(src, nullptr, mode); mode = ISNEXT) {
        if (inIndex && src->hasData()) {
            // Moving through an index yields a record number, and copy takes its data from the
            // record buffer, so the slot is read here.
            ReadSlot(src, nullptr, src->recnum);
            // The bound keeps a record number beyond the list from writing past the end of the
            // flags.
            if (static_cast<uint32_t>(src->recnum) < copied.size())
                copied[src->recnum] = true;
        }
        copy();
    }
    for (uint32_t n = 1; n < copied.size(); ++n) {
        if (copied[n])
            continue;
        ReadSlot(src, nullptr, static_cast<int32_t>(n));
        if (src->recordBuffer[src->recordLength] != 0) {
            // ReadSlot alone does not set the current record number here, and copy needs it when
            // the destination keeps keys without data.
            src->recnum = static_cast<int32_t>(n);
            copy();
        }
    }
    // The destination's changes are written while both locks are still held.
    FinishWrite(dst);
    ReleaseAccessLock(dst);
    ReleaseAccessLock(src);
}

// The temporary base of iscluster: the file name part replaced by "ist" and the process id.
std::string TemporaryBase(const std::string &base, const char *prefix) {
    // The directory part is kept so that the temporary files lie beside the originals. With prefix
    // "ist" and process id 42, "/data/orders" becomes "/data/ist00042"; ids longer than five
    // digits are written in full.
    const size_t cut = base.find_last_of("/\\:");
    char name[32];
    std::snprintf(name, sizeof name, "%s%05ld", prefix, static_cast<long>(::getpid()));
    return (cut == std::string::npos ? std::string() : base.substr(0, cut + 1)) + name;
}

} // namespace
} // namespace isam

using namespace isam;

extern "C" {

int isbuild(const char *name, int recordLength, KeyDescription *key, int mode) {
    // The maximum length is passed as 0, so a mode with ISVARLEN is refused by the range check;
    // such sets are built through isbuildvar.
    return BuildBody(name, recordLength, 0, key, mode);
}

int isbuildvar(const char *name, int recordLength, int maxRecordLength, KeyDescription *key,
               int mode) {
    return BuildBody(name, recordLength, maxRecordLength, key, mode);
}

int isopen(const char *name, int mode) {
    if ((mode & 0xF00) == 0)
        mode += ISMANULOCK;
    // ISOPENVAR is a request about this open and is taken out of the stored mode. It turns into
    // ISVARLEN below if the dictionary has a maximum length.
    const bool asVariable = (mode & ISOPENVAR) != 0;
    auto owned = NewContext(mode & ~ISOPENVAR);
    return MakeContext(std::move(owned), [&](IsamFile *f) {
        if (!name || !*name)
            Fail(f, EBADARG, 0);
        f->name = name;
        RegisterFile(f);
        // The access lock is held from before the dictionary is read until the open is positioned,
        // so the checks in between all see one state of the set.
        TakeAccessLock(f, false);
        ReadDictionary(f);
        LoadKeyDescriptions(f);
        if (asVariable && f->maxRecordLength != 0)
            f->mode |= ISVARLEN;
        if (f->dictFlags & kFlagVarLen)
            f->mode |= ISVARLEN | ISVARMARK;
        // The slot layout is the file's own: a caller's mode that disagrees is refused.
        if (((f->mode & ISMASKED) != 0) != ((f->dictFlags & kFlagMasks) != 0))
            Fail(f, EBADARG, 0);
        // The slot size is derived from the dictionary's record length by the same sum as in
        // BuildBody, since every slot offset depends on it.
        f->slotSize = f->recordLength + 1 + ((f->mode & ISMASKED) ? 4 : 0);
        // Mode and dictionary must agree on variable length: asking for it needs a maximum length,
        // and a set that has one is not opened without it.
        if (f->mode & ISVARLEN) {
            if (f->maxRecordLength == 0)
                Fail(f, EBADARG, 0);
            f->slotSize += 6;
        } else if (f->maxRecordLength != 0) {
            Fail(f, EBADARG, 0);
        }
        if (f->recordLength != 0) {
            f->recordBuffer.assign(f->slotSize, 0);
            // The data file must be long enough for every slot the dictionary counts. The product
            // is 64-bit because 50,000,000 slots of 111 bytes already exceed 32 bits.
            if (static_cast<int64_t>(f->recordList.last) * f->slotSize > FileSize(f, kDataFile))
                Fail(f, EBADFILE, 0);
        } else if (f->slotSize > 1) {
            Fail(f, EBADFILE, 0); // masks or lengths with no slots to hold them: no build makes that
        } else if (f->lockMode() == ISAUTOLOCK)
            Fail(f, EBADARG, 0);
        PositionAfterOpen(f);
        f->state |= kBeforeCurrent;
        ReleaseAccessLock(f);
    });
}

int isclose(int fileNumber) {
    IsamFile *f = LookupFile(fileNumber);
    if (!f) {
        iserrno = ENOTOPEN;
        return -1;
    }
    f->recnum = isrecnum;
    f->reclen = isreclen;
    // The status has to be copied out before CloseContext frees the context it comes from.
    CopyStatusOut(f);
    iserrno = 0;
    iserrio = 0;
    CloseContext(f);
    ClearTableIfEmpty();
    return 0;
}

int iscleanup(void) {
    // The list is a separate copy, because CloseContext unregisters contexts while the loop is
    // running.
    std::vector<IsamFile *> open = OpenFiles();
    for (size_t i = open.size(); i-- > 0;)
        CloseContext(open[i]);
    ClearTableIfEmpty();
    iserrno = 0;
    return 0;
}

int iserase(const char *name) {
    return AdminCall(name, [&](IsamFile *f) {
        RemoveFile(f, kIndexFile, f->name);
        if (f->recordLength != 0)
            RemoveFile(f, kDataFile, f->name);
        RemoveJournal(f->name);
    });
}

int isrename(const char *oldName, const char *newName) {
    return AdminCall(oldName, [&](IsamFile *f) {
        if (!newName || !*newName)
            Fail(f, EBADARG, 0);
        // rename(2) would silently replace an existing set under the new name.
        if (FileExists(newName, kIndexFile))
            Fail(f, EEXIST, kIndexFile);
        if (f->recordLength != 0 && FileExists(newName, kDataFile))
            Fail(f, EEXIST, kDataFile);
        RenameFile(f, kIndexFile, f->name, newName);
        if (f->recordLength != 0)
            RenameFile(f, kDataFile, f->name, newName);
        RemoveJournal(f->name); // nothing is pending: the open put back what was
    });
}

int issetlockmode(int fileNumber, int lockMode) {
    return RunCall(fileNumber, kOpControl, [&](IsamFile *f) {
        TakeAccessLock(f, false);
        Refresh(f);
        if (lockMode != ISAUTOLOCK && lockMode != ISMANULOCK && lockMode != ISEXCLLOCK &&
            lockMode != ISREADONLY)
            Fail(f, EBADARG, 0);
        if (lockMode == ISAUTOLOCK && !f->hasData())
            Fail(f, EBADARG, 0);
        // Exclusive access is fixed when the set is opened: this call can neither leave it nor
        // enter it.
        if (f->exclusive() || (lockMode & ISEXCLLOCK))
            Fail(f, EBADARG, 0);
        // An open without lock file cannot start locking, nor can a locking one stop.
        if ((lockMode == ISREADONLY) != f->readOnly())
            Fail(f, EBADARG, 0);
        // Locks taken under automatic locking are dropped on the change to manual, so they do not
        // linger as if the caller had set them.
        if (f->lockMode() == ISAUTOLOCK && lockMode == ISMANULOCK)
            ReleaseRecordLocks(f);
        ReleaseAccessLock(f);
        // The lock mode lies above the low byte, so the mask removes the old one before the new
        // one is added.
        f->mode = (f->mode & 0xFF) + lockMode;
    });
}

int islockcheck(int fileNumber, int flag) {
    return RunCall(fileNumber, kOpControl, [&](IsamFile *f) {
        if (flag)
            f->state |= kLockCheck;
        else
            f->state &= ~kLockCheck;
    });
}

int issetreuse(int fileNumber, int flag) {
    return RunCall(fileNumber, kOpWrite, [&](IsamFile *f) {
        TakeAccessLock(f, true);
        Refresh(f);
        if (!f->hasData())
            Fail(f, EBADARG, 0);
        // Switching re-use off empties the list of free record numbers. Switching it on rebuilds
        // that list from the deleted slots. Asking for the state already in force changes neither
        // the list nor the flag.
        if (flag && !(f->state & kNoReuse)) {
            ClearRecordList(f);
            f->state |= kNoReuse;
        } else if (!flag && (f->state & kNoReuse)) {
            f->state &= ~kNoReuse;
            // The scan runs downwards, so the lowest deleted number is freed last. The unsigned
            // counter ends the loop at 0 and does not wrap.
            for (uint32_t n = f->recordList.last; n >= 1; --n)
                if (SlotIsDeleted(f, static_cast<int32_t>(n)))
                    FreeNumber(f, f->recordList, n);
        }
        FinishWrite(f);
        ReleaseAccessLock(f);
    });
}

} // extern "C"

namespace isam {
namespace {

// Puts the clustered copy in the place of the original. The original's files are moved aside
// first and come back if any step fails, so the set is never without its files; the old open
// still holds the set exclusively meanwhile.
bool SwapSets(const std::string &base, const std::string &temp) {
    const std::string real = FileName(base, kIndexFile);
    // The last four characters are the extension: "orders.idx" gives "orders", from which the name
    // for the files moved aside is made.
    const std::string realBase = real.substr(0, real.size() - 4);
    const std::string aside = TemporaryBase(realBase, "isb");
    struct Move {
        std::string from, to;
        int type;
    };
    // The order matters: the originals must leave their names before the copies take them, since
    // rename replaces an existing target.
    const std::vector<Move> moves = {
        {FileName(base, kIndexFile), aside + ".idx", kIndexFile},
        {FileName(base, kDataFile), aside + ".dat", kDataFile},
        {FileName(temp, kIndexFile), FileName(base, kIndexFile), kIndexFile},
        {FileName(temp, kDataFile), FileName(base, kDataFile), kDataFile},
    };
    for (size_t i = 0; i < moves.size(); ++i) {
        if (::rename(moves[i].from.c_str(), moves[i].to.c_str()) == 0)
            continue;
        // errno is saved first because the renames that undo the swap can change it.
        const int error = errno;
        // Completed moves are undone newest first. If move 2 fails, move 1 and then move 0 are
        // reversed, which gives both originals their names back.
        for (size_t j = i; j-- > 0;)
            (void)::rename(moves[j].to.c_str(), moves[j].from.c_str());
        iserrno = error;
        iserrio = moves[i].type;
        errno = error;
        return false;
    }
    (void)::unlink((aside + ".idx").c_str());
    (void)::unlink((aside + ".dat").c_str());
    return true;
}

// The temporary set's own lock file; nobody else knows its name.
void RemoveLockFile(const std::string &base) {
    (void)::unlink(FileName(base, kLockFile).c_str());
    // The temporary set's journal goes as well, so no side file stays behind under that name.
    RemoveJournal(base);
}

} // namespace
} // namespace isam

extern "C" {

int isaddindex(int fileNumber, KeyDescription *key) {
    return RunCall(fileNumber, kOpWrite, [&](IsamFile *f) {
        if (!key)
            Fail(f, EBADARG, 0);
        AddIndexBody(f, *key);
    });
}

int isdelindex(int fileNumber, KeyDescription *key) {
    return RunCall(fileNumber, kOpWrite, [&](IsamFile *f) {
        if (!key)
            Fail(f, EBADARG, 0);
        DelIndexBody(f, *key);
    });
}

// Builds an empty set with the source's lengths, mode and indexes and returns its open file
// number. The first index is made by the build call and the rest are added one at a time; the
// records are left for iscopyrecords.
int isbuildlike(int fileNumber, const char *name) {
    IsamFile *src = LookupFile(fileNumber);
    if (!src) {
        iserrno = ENOTOPEN;
        return -1;
    }
    const int recordLength = src->recordLength;
    const int maxRecordLength = (src->mode & ISVARLEN) ? src->maxRecordLength : 0;
    const int mode = src->mode;
    std::vector<KeyDescription> keys;
    for (int i = 0; i < src->indexCount; ++i)
        keys.push_back(src->indexes[i]->desc);
    // A default description stands in when the source has no index.
    KeyDescription primary = keys.empty() ? KeyDescription{} : keys[0];
    const int fd = (mode & ISVARLEN) ? isbuildvar(name, recordLength, maxRecordLength, &primary, mode)
                                     : isbuild(name, recordLength, &primary, mode);
    if (fd < 0)
        return -1;
    for (size_t i = 1; i < keys.size(); ++i) {
        if (RunCall(fd, kOpWrite, [&](IsamFile *f) { AddIndexBody(f, keys[i]); }) == 0)
            continue;
        // Both isclose and a successful iserase reset iserrno to 0, so the error is kept across
        // them. The new set must be closed first, because iserase opens it exclusively.
        const int error = iserrno, detail = iserrio;
        isclose(fd);
        iserase(name);
        RemoveLockFile(name);
        iserrno = error;
        iserrio = detail;
        errno = error;
        return -1;
    }
    return fd;
}

// Two contexts take part, so the entry checks and error handling are done here for both sides
// instead of through RunCall.
int iscopyrecords(int destination, int source, KeyDescription *key) {
    IsamFile *src = LookupFile(source), *dst = LookupFile(destination);
    if (!src || !dst) {
        iserrno = ENOTOPEN;
        return -1;
    }
    src->recnum = dst->recnum = isrecnum;
    src->reclen = dst->reclen = isreclen;
    if (!EntryCheck(src, kOpRead)) {
        CopyStatusOut(src);
        return -1;
    }
    if (!EntryCheck(dst, kOpWrite)) {
        CopyStatusOut(dst);
        return -1;
    }
    IsamFile *failed = nullptr;
    try {
        // A set copied into itself would never reach its end.
        if (SameSet(src, dst))
            Fail(dst, EBADARG, 0);
        CopyRecordsBody(dst, src, key);
    } catch (const CallFailed &) {
        // A side that called Fail is left with opKind at kOpNone, which tells whose error to
        // report. This must be read before AbandonCopy, which fails the other side too.
        failed = src->opKind == kOpNone ? src : dst;
        const int error = failed->errnum, detail = failed->errio;
        AbandonCopy(src);
        AbandonCopy(dst);
        failed->errnum = error;
        failed->errio = detail;
    }
    if (failed) {
        CopyStatusOut(failed);
        errno = failed->errnum;
        return -1;
    }
    CopyStatusOut(dst);
    return 0;
}

// Needs a data file and an exclusive open. On success the old file number is closed and the caller
// must go on with the returned one.
int iscluster(int fileNumber, KeyDescription *key) {
    IsamFile *f = LookupFile(fileNumber);
    if (!f) {
        iserrno = ENOTOPEN;
        return -1;
    }
    if (!f->hasData() || !f->exclusive()) {
        f->errnum = !f->hasData() ? EBADARG : ENOTEXCL;
        f->errio = 0;
        CopyStatusOut(f);
        return -1;
    }
    // Name and mode are copied because closing the original frees the context before the reopen
    // needs them.
    const std::string base = f->name;
    const int mode = f->mode;
    const std::string temp = TemporaryBase(base, "ist");
    // A set of that name is somebody else's: it stays as it is.
    for (int type : {kIndexFile, kDataFile})
        if (FileExists(temp, type)) {
            f->errnum = EEXIST;
            f->errio = type + kIoCreate;
            CopyStatusOut(f);
            return -1;
        }
    const int copy = isbuildlike(fileNumber, temp.c_str());
    if (copy < 0) {
        const int error = iserrno, detail = iserrio;
        for (int type : {kIndexFile, kDataFile})
            (void)::unlink(FileName(temp, type).c_str());
        RemoveLockFile(temp);
        iserrno = error;
        iserrio = detail;
        return -1;
    }
    // Removes the temporary set while keeping the first error, which isclose and iserase would
    // otherwise reset. The flag is false once the copy has already been closed.
    auto dropCopy = [&](bool open) {
        const int error = iserrno, detail = iserrio;
        if (open)
            isclose(copy);
        iserase(temp.c_str());
        RemoveLockFile(temp);
        iserrno = error;
        iserrio = detail;
        errno = error;
        return -1;
    };
    if (iscopyrecords(copy, fileNumber, key) != 0)
        return dropCopy(true);
    // The set keeps what its dictionary holds besides the records: the unique-id counter (or
    // ids already given out would come again), the user area and the re-use switch.
    uint8_t area[kUserAreaSize];
    const uint32_t unique = f->unique;
    const bool noReuse = (f->state & kNoReuse) != 0;
    // The steps run in order and stop at the first failure, so the error that dropCopy saves
    // belongs to the step that failed.
    if (RunCall(fileNumber, kOpRead, [&](IsamFile *s) { UserArea(s, 0, area); }) != 0 ||
        RunCall(copy, kOpWrite, [&](IsamFile *c) { UserArea(c, 1, area); }) != 0 ||
        issetunique(copy, static_cast<int32_t>(unique)) != 0 || (noReuse && issetreuse(copy, 1) != 0))
        return dropCopy(true);
    // The copy is closed before SwapSets, so its files are renamed with no open context left on
    // them.
    isclose(copy);
    if (!SwapSets(base, temp))
        return dropCopy(false);
    RemoveLockFile(temp);
    // The original stays open until the swap is done, which keeps its exclusive hold in force
    // throughout. If the reopen then fails, the result is -1 and the old file number is already
    // closed.
    isclose(fileNumber);
    return isopen(base.c_str(), mode);
}

} // extern "C"
