// Locks on the lock file: open, access and record locks as byte ranges.
#include "store/isam/IsamFile.h"

#include "platform/files/Locks.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <sys/stat.h>

namespace isam {
namespace {

// Keeps processes apart with byte-range locks on the lock file, and opens within one process apart
// by looking through the table of opens. A shared lock is one byte at the open's own slot and an
// exclusive one is the whole region, so sharers do not meet each other but do meet an exclusive
// holder. lockBits and recordLocks record what an open holds and are set only after the system has
// granted the range. Opens that are read-only or have no lock file go without these locks.
constexpr int64_t kRegion = 0x20000000;
// The open and access regions take 0x20000000 bytes each. Record n is the byte 0x40000000 + n, so
// record 5 is 0x40000005, and the whole-file lock runs from there up to 0x7FFFFFFF.
constexpr int64_t kOpenBase = 0;
constexpr int64_t kAccessBase = 0x20000000;
constexpr int64_t kRecordBase = 0x40000000;
constexpr auto kAccessSpin = std::chrono::microseconds(50);

inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

// False means just one thing: a request that does not wait met another's lock. Every other failure
// leaves through Fail, with EAGAIN when a waiting request was refused.
bool Request(IsamFile *f, int64_t offset, int64_t length, bool wait) {
    int fd = f->fd(kLockFile);
    platform::LockResult r = wait ? platform::WaitLockRange(fd, offset, length)
                                  : platform::TryLockRange(fd, offset, length);
    if (r == platform::LockResult::Granted)
        return true;
    if (r == platform::LockResult::Refused && !wait)
        return false;
    Fail(f, r == platform::LockResult::Failed ? errno : EAGAIN, kLockFile + kIoLock);
}

void Unlock(IsamFile *f, int64_t offset, int64_t length) {
    int fd = f->fd(kLockFile);
    if (fd < 0)
        return;
    if (!platform::UnlockRange(fd, offset, length))
        Fail(f, errno, kLockFile + kIoLock);
}

// The identity of an open's lock file, asked of the system once per handle; false when it has
// none.
bool LockFileIdentity(IsamFile *f, uint64_t &device, uint64_t &inode) {
    const int fd = f->fd(kLockFile);
    if (fd < 0)
        return false;
    SharedFiles &files = *f->files;
    // An inode of 0 stands for not asked yet.
    if (files.lckInode == 0) {
        struct stat st;
        if (::fstat(fd, &st) != 0)
            return false;
        files.lckDevice = static_cast<uint64_t>(st.st_dev);
        files.lckInode = static_cast<uint64_t>(st.st_ino);
    }
    device = files.lckDevice;
    inode = files.lckInode;
    return true;
}

// Opens of the same lock file in this process (sharing the handles or not).
bool SameLockFile(IsamFile *a, IsamFile *b) {
    if (a->files && a->files == b->files)
        return true;
    // An inode number is unique only within its device, so both have to match. Two paths to one
    // file then count as the same.
    uint64_t da, ia, db, ib;
    return LockFileIdentity(a, da, ia) && LockFileIdentity(b, db, ib) && da == db && ia == ib;
}

// Free places in the list hold 0, so n has to be a real record number.
bool InList(IsamFile *f, int32_t n) {
    return std::find(f->recordLocks.begin(), f->recordLocks.end(), n) != f->recordLocks.end();
}

// Opens that share a handle also share its locks as the system sees them, so a conflict between
// them shows only in this table. A whole-file lock counts as holding every record.
bool OtherOpenHolds(IsamFile *f, int32_t n) {
    for (IsamFile *o : FileTable())
        if (o && o != f && SameLockFile(f, o) && ((o->lockBits & kWholeFile) || InList(o, n)))
            return true;
    return false;
}

// Takes an open or access lock (base 0 or 0x20000000).
bool TakeLock(IsamFile *f, int64_t base, int sharedBit, int exclBit, bool exclusive, bool wait) {
    int32_t slot = DrawLockSlot(f);
    // What is held of either kind is given up before the new request. When that is refused, the
    // open is left with neither lock.
    if (f->lockBits & exclBit) {
        Unlock(f, base, kRegion);
        f->lockBits &= ~exclBit;
    }
    if (f->lockBits & sharedBit) {
        Unlock(f, base + slot, 1);
        f->lockBits &= ~sharedBit;
    }
    // With slot 7 a shared access lock is the byte 0x20000007. An open with slot 8 can hold its
    // own beside it, while the exclusive request needs both bytes.
    bool granted = exclusive ? Request(f, base, kRegion, wait) : Request(f, base + slot, 1, wait);
    if (granted)
        f->lockBits |= exclusive ? exclBit : sharedBit;
    return granted;
}

void ReleaseLock(IsamFile *f, int64_t base, int sharedBit, int exclBit) {
    if (f->lockBits & exclBit) {
        Unlock(f, base, kRegion);
        f->lockBits &= ~exclBit;
    }
    // After UpgradeOpenLock both bits are set, so this one has to be cleared even when the region
    // has just been released.
    if (f->lockBits & sharedBit) {
        Unlock(f, base + f->lockSlot, 1);
        f->lockBits &= ~sharedBit;
    }
}

} // namespace

int32_t DrawLockSlot(IsamFile *f) {
    if (f->fd(kLockFile) < 0)
        return 0;
    if (f->lockSlot)
        return f->lockSlot;
    // The counter in bytes 0 to 3 is read and raised under its own lock, so two opens do not draw
    // the same value at once. These bytes belong to the open region: drawing a slot while holding
    // that region would leave a gap in it after the unlock, which is why TakeLock draws first.
    Request(f, 0, 4, true);
    uint8_t b[4];
    int32_t slot = 4;
    if (FileSize(f, kLockFile) >= 4) {
        ReadAt(f, kLockFile, b, 4, 0);
        // A stored 9 gives slot 10. A new file gives 4, and so does a stored 0x1FFFFFFF, whose
        // successor would lie outside the region.
        uint32_t v = Load(b, 4) + 1;
        // A counter below 4 (a damaged or zero-filled file) must not reach the counter bytes.
        slot = (v < 4 || v >= 0x20000000) ? 4 : static_cast<int32_t>(v);
    }
    Store(b, 4, static_cast<uint32_t>(slot));
    WriteAt(f, kLockFile, b, 4, 0);
    Unlock(f, 0, 4);
    f->lockSlot = slot;
    return slot;
}

bool TakeOpenLock(IsamFile *f, bool exclusive) {
    if (f->readOnly() || f->fd(kLockFile) < 0)
        return true;
    // Taking the lock anew would release it first, and an exclusive open could come in between.
    if (!exclusive && (f->lockBits & kSharedOpen))
        return true;
    return TakeLock(f, kOpenBase, kSharedOpen, kExclOpen, exclusive, false);
}

void ReleaseOpenLock(IsamFile *f, bool keepShared) {
    if (f->fd(kLockFile) < 0)
        return;
    ReleaseLock(f, kOpenBase, kSharedOpen, kExclOpen);
    // The old lock is already gone here, so another process may get in first; this request waits
    // for it.
    if (keepShared && TakeLock(f, kOpenBase, kSharedOpen, kExclOpen, false, true))
        f->lockBits |= kSharedOpen;
}

// Unlike TakeLock, a refused upgrade leaves the shared lock in place.
bool UpgradeOpenLock(IsamFile *f) {
    if (f->readOnly() || f->fd(kLockFile) < 0 || (f->lockBits & kExclOpen))
        return true;
    if (!(f->lockBits & kSharedOpen))
        return TakeLock(f, kOpenBase, kSharedOpen, kExclOpen, true, false);
    // The region covers the open's own byte: the same open file description merges them.
    if (!Request(f, kOpenBase, kRegion, false))
        return false;
    f->lockBits |= kExclOpen;
    return true;
}

void DowngradeOpenLock(IsamFile *f) {
    if (!(f->lockBits & kExclOpen) || f->exclusive())
        return;
    const int64_t slot = DrawLockSlot(f);
    // Frees the region on both sides of the own byte, which stays locked throughout, so no
    // exclusive open can slip in. With slot 7 that is bytes 0 to 6 and then 8 to 0x1FFFFFFF.
    Unlock(f, kOpenBase, slot);
    Unlock(f, kOpenBase + slot + 1, kRegion - slot - 1);
    f->lockBits = (f->lockBits & ~kExclOpen) | kSharedOpen;
}

bool TakeAloneAtClose(IsamFile *f) {
    if (f->readOnly() || f->fd(kLockFile) < 0)
        return false;
    if (f->lockBits & kExclOpen)
        return true;
    // Asks the platform directly instead of through Request, so that an error counts as not being
    // alone and does not fail the close.
    if (platform::TryLockRange(f->fd(kLockFile), kOpenBase, kRegion) != platform::LockResult::Granted)
        return false;
    f->lockBits |= kExclOpen;
    return true;
}

bool OtherOpenInProcess(IsamFile *f) {
    struct stat mine;
    const bool known = f->fd(kIndexFile) >= 0 && ::fstat(f->fd(kIndexFile), &mine) == 0;
    for (IsamFile *o : OpenFiles()) {
        if (o == f)
            continue;
        if (SameLockFile(f, o) || (o->files && o->files == f->files))
            return true;
        // The index file's identity finds the other opens when there is no lock file to compare.
        struct stat st;
        if (known && o->fd(kIndexFile) >= 0 && ::fstat(o->fd(kIndexFile), &st) == 0 &&
            st.st_dev == mine.st_dev && st.st_ino == mine.st_ino)
            return true;
    }
    return false;
}

bool LockWholeFile(IsamFile *f) {
    if (f->readOnly() || f->fd(kLockFile) < 0 || (f->lockBits & (kExclOpen | kWholeFile)))
        return true;
    for (IsamFile *o : OpenFiles())
        if (o != f && SameLockFile(f, o) &&
            ((o->lockBits & kWholeFile) ||
             std::any_of(o->recordLocks.begin(), o->recordLocks.end(), [](int32_t n) { return n != 0; })))
            return false;
    // The own record locks go only after the check of the other opens, so a conflict found there
    // costs nothing. When the system refuses the range below, they are already released.
    ReleaseRecordLocks(f);
    if (!Request(f, kRecordBase, kRecordBase, false))
        return false;
    f->lockBits |= kWholeFile;
    return true;
}

void TakeAccessLock(IsamFile *f, bool exclusive) {
    if ((f->lockBits & kExclOpen) || f->readOnly() || f->fd(kLockFile) < 0)
        return;
    // Only the same kind returns early. An exclusive holder that asks for shared goes through
    // TakeLock, which releases the region first.
    if (f->lockBits & (exclusive ? kExclAccess : kSharedAccess))
        return;
    // A change holds the access lock for some microseconds. A wait in the system puts the
    // waiter to sleep, and waking it takes about as long again, while the lock lies idle:
    // the waiter tries again for a while first.
    const auto until = std::chrono::steady_clock::now() + kAccessSpin;
    while (!TakeLock(f, kAccessBase, kSharedAccess, kExclAccess, exclusive, false)) {
        if (std::chrono::steady_clock::now() >= until) {
            TakeLock(f, kAccessBase, kSharedAccess, kExclAccess, exclusive, true);
            return;
        }
        // The pauses space out the attempts, each of which is a system call.
        for (int i = 0; i < 100; ++i)
            CpuRelax();
    }
}

void ReleaseAccessLock(IsamFile *f) {
    if ((f->lockBits & kExclOpen) || f->readOnly() || f->fd(kLockFile) < 0)
        return;
    ReleaseLock(f, kAccessBase, kSharedAccess, kExclAccess);
}

// Locking a record twice adds no second entry, so one UnlockRecord releases it.
RecordLock LockRecord(IsamFile *f, int32_t n, bool wait) {
    if (f->readOnly() || f->fd(kLockFile) < 0 || InList(f, n))
        return RecordLock::Granted;
    // Another open in this process cannot give the lock up while this one waits.
    if (OtherOpenHolds(f, n))
        return RecordLock::OwnProcess;
    if (!Request(f, kRecordBase + n, 1, wait))
        return RecordLock::Refused;
    auto free = std::find(f->recordLocks.begin(), f->recordLocks.end(), 0);
    if (free != f->recordLocks.end())
        *free = n;
    else {
        // The list grows by ten zeros and n takes the first of them: from 10 places to 20, n goes
        // to index 10.
        f->recordLocks.resize(f->recordLocks.size() + 10, 0);
        f->recordLocks[f->recordLocks.size() - 10] = n;
    }
    return RecordLock::Granted;
}

// Free means free for this open: its own locks do not count against it, and the system is asked
// without taking the lock.
bool RecordIsFree(IsamFile *f, int32_t n) {
    if (f->readOnly() || f->fd(kLockFile) < 0 || (f->lockBits & kWholeFile) || InList(f, n))
        return true;
    if (OtherOpenHolds(f, n))
        return false;
    if (f->lockBits & kExclOpen)
        return true; // no other process has the set open, so none holds a record
    const platform::LockResult r = platform::TestLockRange(f->fd(kLockFile), kRecordBase + n, 1);
    if (r == platform::LockResult::Failed)
        Fail(f, errno, kLockFile + kIoLock);
    return r == platform::LockResult::Granted;
}

void UnlockRecord(IsamFile *f, int32_t n) {
    // A 0 would match a free place in the list. Under the exclusive open lock there is nothing to
    // give back singly.
    if (n == 0 || (f->lockBits & kExclOpen))
        return;
    auto it = std::find(f->recordLocks.begin(), f->recordLocks.end(), n);
    if (it == f->recordLocks.end())
        return;
    Unlock(f, kRecordBase + n, 1);
    *it = 0;
}

void ReleaseRecordLocks(IsamFile *f) {
    if (f->lockBits & kExclOpen)
        return;
    if (f->lockBits & kWholeFile) {
        Unlock(f, kRecordBase, kRecordBase);
        f->lockBits &= ~kWholeFile;
    } else {
        for (size_t i = f->recordLocks.size(); i-- > 0;)
            if (f->recordLocks[i]) {
                Unlock(f, kRecordBase + f->recordLocks[i], 1);
                f->recordLocks[i] = 0;
            }
    }
    f->recordLocks.clear();
}

// ReadSteps asks this before a trial lock, to know whether it may release the record afterwards.
bool RecordHeld(IsamFile *f, int32_t n) {
    return (f->lockBits & (kExclOpen | kWholeFile)) || InList(f, n);
}

} // namespace isam
