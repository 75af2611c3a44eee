// Building, opening, closing, erasing and renaming file sets; lock mode and re-use switches.
#include "store/isam/ISENTRY.h"

#include <cstring>

namespace isam {

void ClearTableIfEmpty();

namespace {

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
    try {
        if (f->hasData() && f->fd(kDataFile) >= 0)
            ReleaseRecordLocks(f);
    } catch (const CallFailed &) {
    }
    UnregisterFile(f);
    delete f;
}

// Runs an administrative body on a context being made; on failure the context is closed.
template <class Body> int MakeContext(std::unique_ptr<IsamFile> owned, Body &&body) {
    IsamFile *f = owned.release();
    f->recnum = isrecnum;
    f->reclen = isreclen;
    try {
        body(f);
    } catch (const CallFailed &) {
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
    return f->slot - 1;
}

int BuildBody(const char *name, int recordLength, int maxRecordLength, KeyDescription *key,
              int mode) {
    if (mode < 0x100)
        mode += ISMANULOCK;
    auto owned = NewContext(mode);
    return MakeContext(std::move(owned), [&](IsamFile *f) {
        f->slotSize = recordLength + 1;
        if (!name || !*name || recordLength < 0 || recordLength > 65535)
            Fail(f, EBADARG, 0);
        if (mode & ISVARLEN) {
            if (maxRecordLength >= 0x7F00 || maxRecordLength <= recordLength)
                Fail(f, EBADARG, 0);
            f->maxRecordLength = maxRecordLength;
            f->slotSize += 6;
        }
        if (mode & ISMASKED)
            f->slotSize += 4;
        if (recordLength == 0 && (f->slotSize > 1 || f->lockMode() == ISAUTOLOCK))
            Fail(f, EBADARG, 0);
        if (!key || !KeyDescriptionValid(*key, recordLength))
            Fail(f, EBADKEY, 0);
        f->name = name;
        f->recordLength = recordLength;
        CreateFile(f, kIndexFile);
        BuildDictionary(f);
        AppendKeyDescription(f, *key);
        FlushNodes(f);
        WriteDictionary(f);
        CloseFile(f, kIndexFile);
        if (recordLength != 0) {
            CreateFile(f, kDataFile);
            CloseFile(f, kDataFile);
            f->recordBuffer.assign(f->slotSize, 0);
        }
        RegisterFile(f);
        f->currentIndex = (f->state & kNoPrimary) ? f->indexCount : 0;
    });
}

// Administrative open of iserase and isrename: exclusive, so no other open may have the set.
template <class Body> int AdminCall(const char *name, Body &&body) {
    auto owned = NewContext(ISINOUT | ISEXCLLOCK);
    IsamFile *f = owned.release();
    try {
        if (!name || !*name)
            Fail(f, EBADARG, 0);
        f->name = name;
        RegisterFile(f);
        ReadDictionary(f);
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

} // namespace
} // namespace isam

using namespace isam;

extern "C" {

int isbuild(const char *name, int recordLength, KeyDescription *key, int mode) {
    return BuildBody(name, recordLength, 0, key, mode & ~ISVARLEN & ~ISVARMARK);
}

int isbuildvar(const char *name, int recordLength, int maxRecordLength, KeyDescription *key,
               int mode) {
    return BuildBody(name, recordLength, maxRecordLength, key, mode);
}

int isopen(const char *name, int mode) {
    if ((mode & 0xF00) == 0)
        mode += ISMANULOCK;
    const bool asVariable = (mode & ISOPENVAR) != 0;
    auto owned = NewContext(mode & ~ISOPENVAR);
    return MakeContext(std::move(owned), [&](IsamFile *f) {
        if (!name || !*name)
            Fail(f, EBADARG, 0);
        f->name = name;
        RegisterFile(f);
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
        f->slotSize = f->recordLength + 1 + ((f->mode & ISMASKED) ? 4 : 0);
        if (f->mode & ISVARLEN) {
            if (f->maxRecordLength == 0)
                Fail(f, EBADARG, 0);
            f->slotSize += 6;
        } else if (f->maxRecordLength != 0) {
            Fail(f, EBADARG, 0);
        }
        if (f->recordLength != 0) {
            f->recordBuffer.assign(f->slotSize, 0);
            if (static_cast<int64_t>(f->recordList.last) * f->slotSize > FileSize(f, kDataFile))
                Fail(f, EBADFILE, 0);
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
    CopyStatusOut(f);
    iserrno = 0;
    iserrio = 0;
    CloseContext(f);
    ClearTableIfEmpty();
    return 0;
}

int iscleanup(void) {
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
        if (f->exclusive() || (lockMode & ISEXCLLOCK))
            Fail(f, EBADARG, 0);
        // An open without lock file cannot start locking, nor can a locking one stop.
        if ((lockMode == ISREADONLY) != f->readOnly())
            Fail(f, EBADARG, 0);
        if (f->lockMode() == ISAUTOLOCK && lockMode == ISMANULOCK)
            ReleaseRecordLocks(f);
        ReleaseAccessLock(f);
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
        if (flag && !(f->state & kNoReuse)) {
            ClearRecordList(f);
            f->state |= kNoReuse;
        } else if (!flag && (f->state & kNoReuse)) {
            f->state &= ~kNoReuse;
            for (uint32_t n = f->recordList.last; n >= 1; --n)
                if (SlotIsDeleted(f, static_cast<int32_t>(n)))
                    FreeNumber(f, f->recordList, n);
        }
        FinishWrite(f);
        ReleaseAccessLock(f);
    });
}

} // extern "C"
