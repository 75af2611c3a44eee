// Engine frame: the open-file table, status values, entry check, error exit, refresh.
#include "store/isam/ISENTRY.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

// Status of the last call, filled by CopyStatusOut. isrecnum and isreclen are input too: RunCall
// copies them into the file before the body runs.
int32_t isrecnum = 0;
int32_t isreclen = 0;
int32_t iserrno = 0;
int32_t iserrio = 0;

namespace isam {
namespace {

// The index is the file number, from 0, while IsamFile::slot is one higher so that 0 can mean not
// registered. A null entry is free for the next open.
std::vector<IsamFile *> gTable;
IsFatalHandler gFatal = nullptr;
// Above 0 while Fail cleans up, so that a failure in the cleanup throws at once without starting
// another.
int gFailDepth = 0;

// Entry i belongs to error 100 + i, up to 134, so the order must not change.
const char *const kTexts[] = {
    "illegal duplicate",          "file not open",
    "illegal argument",           "illegal key description",
    "out of isam file handles",   "isam file is corrupt",
    "can't get exclusive access", "record is locked",
    "index already defined",      "illegal primary key operation",
    "start or end file reached",  "record not found",
    "no current record",          "file is locked",
    "file name is too long",      "can't create lock file",
    "can't allocate memory",      "bad custom collating",
    "error reading log file",     "log file is corrupt",
    "unable to open log",         "unable to write log",
    "transaction not found",      "out of shared memory",
    "no current transaction",     "no NFS",
    "bad row ID",                 "no primary key",
    "logging not allowed",        "too many users",
    "no DBS",                     "no free",
    "varlen record too big",      "existing audit trail",
    "out of room in lock table"};

} // namespace

// -1 covers both a file that is not open and an open without a set of files, so callers test for a
// value below 0.
int IsamFile::fd(int type) const {
    if (!files)
        return -1;
    switch (type) {
    case kIndexFile: return files->idx;
    case kDataFile: return files->dat;
    case kLockFile: return files->lck;
    case kJournalFile: return files->jnl;
    default: return -1;
    }
}

// Text beyond 259 characters is cut off, and without a handler it is dropped.
void Report(const char *format, ...) {
    char text[260];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (gFatal)
        gFatal(text);
}

// Does not return: it ends in CallFailed, which RunCall turns into -1. Before that, a failed write
// call loses its pending changes, its cached nodes and its paths, and reads the dictionary again;
// then the access lock goes. Without a file only errno is set.
void Fail(IsamFile *f, int error, int detail) {
    if (!f) {
        errno = error;
        throw CallFailed{};
    }
    // Comes before errnum and errio are replaced, as it reports their earlier values.
    if (f->opKind == kOpNone && gFailDepth == 0)
        Report("isam crash [%d/%x]", f->errnum, f->errio);
    const int kind = f->opKind;
    // Cleared before the cleanup, so that the steps below do not run as part of the failed call;
    // `kind` still says what it was.
    f->opKind = kOpNone;
    f->errnum = error;
    f->errio = detail;
    if (gFailDepth == 0) {
        ++gFailDepth;
        try {
            if (kind == kOpWrite) {
                DiscardPending(f);
                DropNodes(f, false);
                ResetPaths(f);
                if (f->fd(kIndexFile) >= 0 && f->dictRead)
                    ReadDictionary(f);
            }
        } catch (const CallFailed &) {
        }
        // A try block of its own, so the lock is released even when reading the dictionary again
        // has failed.
        try {
            ReleaseAccessLock(f);
        } catch (const CallFailed &) {
        }
        --gFailDepth;
        // A nested failure has overwritten both values, and the caller is to see the first error.
        f->errnum = error;
        f->errio = detail;
    }
    errno = error;
    throw CallFailed{};
}

// During an unlocked read, odd contents may come from a change by another process, so ReadRaced is
// thrown and no damage is reported.
void Corrupt(IsamFile *f, const char *unit, int line) {
    if (f && f->unlocked)
        throw ReadRaced{};
    Report("fatal isam error %s(%d)", unit, line);
    Fail(f, EBADFILE, 0);
}

// Brings the open up to date with other processes. An exclusive open has no others to follow and
// returns at once.
void Refresh(IsamFile *f) {
    if (f->exclusive())
        return;
    const uint32_t before = f->counter;
    ReadDictionary(f);
    // No change under way while this open holds the access lock: the change word goes with
    // the dictionary when it names its counter.
    uint32_t back = 0;
    // With 10 known before and 12 now, a `back` of 2 keeps the cached nodes and paths, while 1
    // drops them.
    if (f->counter != before && !(UnlockedReadsOn() && ChangeWordEnded(f, ChangeWord(f), f->counter, &back) &&
                                  f->counter - before <= back)) {
        NodesMayHaveChanged(f);
        ResetPaths(f);
    }
}

IsamFile *LookupFile(int fileNumber) {
    if (fileNumber < 0 || static_cast<size_t>(fileNumber) >= gTable.size())
        return nullptr;
    return gTable[fileNumber];
}

const std::vector<IsamFile *> &FileTable() { return gTable; }

// A copy, so the caller can close files while going through it without upsetting the loop.
std::vector<IsamFile *> OpenFiles() {
    std::vector<IsamFile *> out;
    for (IsamFile *f : gTable)
        if (f)
            out.push_back(f);
    return out;
}

void CopyStatusOut(IsamFile *f) {
    isrecnum = f->recnum;
    isreclen = f->reclen;
    iserrno = f->errnum;
    iserrio = f->errio;
}

// Takes the first free slot, then either joins the files of an earlier open with the same name and
// the same readOnly(), or opens and locks its own. When it leaves through Fail the slot is still
// taken, until UnregisterFile clears it.
bool RegisterFile(IsamFile *f) {
    size_t slot = 0;
    while (slot < gTable.size() && gTable[slot])
        ++slot;
    if (slot == gTable.size())
        gTable.resize(gTable.size() + 10, nullptr);
    gTable[slot] = f;
    f->slot = static_cast<int>(slot) + 1;

    IsamFile *other = nullptr;
    for (size_t i = gTable.size(); i-- > 0;)
        if (gTable[i] && gTable[i] != f && gTable[i]->name == f->name &&
            gTable[i]->readOnly() == f->readOnly()) {
            other = gTable[i];
            break;
        }
    if (!other) {
        if (!f->files)
            f->files = std::make_shared<SharedFiles>();
        f->files->users = 1;
        if (f->fd(kIndexFile) < 0)
            OpenFile(f, kIndexFile);
        // The same set under another name: an exclusive open on either side would make
        // this process wait for itself.
        struct stat mine;
        if (::fstat(f->fd(kIndexFile), &mine) == 0)
            for (IsamFile *o : gTable) {
                struct stat st;
                // Device and inode together identify the file whatever name it was opened by.
                if (o && o != f && o->fd(kIndexFile) >= 0 && ::fstat(o->fd(kIndexFile), &st) == 0 &&
                    st.st_dev == mine.st_dev && st.st_ino == mine.st_ino &&
                    (o->exclusive() || f->exclusive()))
                    Fail(f, EFLOCKED, 0);
            }
        if (f->fd(kDataFile) < 0) {
            uint8_t b[2];
            // The stored record length decides whether a data file is opened: 0 means there is
            // none.
            ReadAt(f, kIndexFile, b, 2, kDictRecLen);
            if (Load(b, 2) != 0)
                OpenFile(f, kDataFile);
        }
        if (f->lockMode() != ISREADONLY) {
            OpenFile(f, kLockFile);
            if (!TakeOpenLock(f, f->exclusive()))
                Fail(f, EFLOCKED, 0);
        }
    } else {
        if (f->exclusive() || other->exclusive())
            Fail(f, EFLOCKED, 0);
        // Descriptors that f opened for itself are closed before its pointer moves to the shared
        // set, or they would be lost.
        if (f->files && f->files != other->files) {
            for (int type : {kIndexFile, kDataFile, kLockFile})
                CloseFile(f, type);
        }
        f->files = other->files;
        f->files->users++;
    }
    return true;
}

// Gives up the slot and f's share of the files; the descriptors are closed only with the last
// user. It also works on an open that got only part of the way through RegisterFile.
void UnregisterFile(IsamFile *f) {
    if (f->slot != 0) {
        gTable[f->slot - 1] = nullptr;
        f->slot = 0;
    }
    if (!f->files)
        return;
    if (f->files->users <= 1) {
        // The last open of the set anywhere leaves only the set's own files behind.
        if (f->fd(kIndexFile) >= 0 && TakeAloneAtClose(f))
            RemoveSpentJournal(f);
        // A failure to unlock must not keep the descriptors from being closed. The unlock comes
        // first because closing takes the lock file away.
        try {
            ReleaseOpenLock(f, false);
        } catch (const CallFailed &) {
        }
        for (int type : {kIndexFile, kDataFile, kLockFile, kJournalFile})
            CloseFile(f, type);
    }
    f->files->users--;
    f->files.reset();
}

// A single open file keeps the table as it is, since file numbers are positions in it.
void ClearTableIfEmpty() {
    for (IsamFile *f : gTable)
        if (f)
            return;
    gTable.clear();
    gTable.shrink_to_fit();
}

size_t TableSize() { return gTable.size(); }

} // namespace isam

using namespace isam;

extern "C" {

// Error 107 gives entry 7, "record is locked". Numbers below 100 are the system's own, and others
// give an empty text.
const char *IsamErrorText(int errorNumber) {
    if (errorNumber >= 100 && errorNumber <= 134)
        return kTexts[errorNumber - 100];
    if (errorNumber >= 0 && errorNumber < 100)
        return std::strerror(errorNumber);
    return "";
}

int isflush(int fileNumber) { return fileNumber < 0 ? -1 : 0; }

int isgetmode(int fileNumber, int *mode) {
    IsamFile *f = LookupFile(fileNumber);
    if (!f) {
        iserrno = ENOTOPEN;
        return -1;
    }
    if (mode)
        *mode = f->mode;
    return 0;
}

int issetfilter(int fileNumber, IsReadFilter filter) {
    IsamFile *f = LookupFile(fileNumber);
    if (!f) {
        iserrno = ENOTOPEN;
        return -1;
    }
    f->filter = filter;
    return 0;
}

// Returns the handler it replaces, so a caller can put it back; null turns reports off.
IsFatalHandler issetfatal(IsFatalHandler handler) {
    IsFatalHandler old = gFatal;
    gFatal = handler;
    return old;
}

// Points into the open file, so it must not be used once that file is gone. An unknown number
// gives the global value instead of null, as in the three calls below.
int32_t *isrecnumptr(int fileNumber) {
    IsamFile *f = LookupFile(fileNumber);
    return f ? &f->recnum : &isrecnum;
}
int32_t *isreclenptr(int fileNumber) {
    IsamFile *f = LookupFile(fileNumber);
    return f ? &f->reclen : &isreclen;
}
int32_t *iserrnoptr(int fileNumber) {
    IsamFile *f = LookupFile(fileNumber);
    return f ? &f->errnum : &iserrno;
}
int32_t *iserrioptr(int fileNumber) {
    IsamFile *f = LookupFile(fileNumber);
    return f ? &f->errio : &iserrio;
}

// 0 can be a real mask as well as the error result, and iserrno is not cleared on success.
int32_t isgetmask(int fileNumber) {
    IsamFile *f = LookupFile(fileNumber);
    if (!f) {
        iserrno = ENOTOPEN;
        return 0;
    }
    return f->mask;
}

int issetmask(int fileNumber, int32_t mask) {
    IsamFile *f = LookupFile(fileNumber);
    if (!f) {
        iserrno = ENOTOPEN;
        return -1;
    }
    f->mask = mask;
    return 0;
}

} // extern "C"
