#pragma once
// Call wrappers of the engine frame: every call that takes a file number runs its body
// through RunCall, which looks the file up, checks the entry and catches the error exit.
#include "store/isam/IsamFile.h"

#include <cerrno>

namespace isam {

// Starts a call of `kind`: false, with the error set, when the open does not take it.
inline bool EntryCheck(IsamFile *f, int kind) {
    if (kind != kOpAdmin || f->slot != 0) {
        if (f->slot == 0) {
            errno = EBADFILE;
            return false;
        }
    }
    const int direction = f->mode & 3;
    if ((kind == kOpRead && direction == ISOUTPUT) || (kind == kOpWrite && direction == ISINPUT)) {
        f->errnum = EBADARG;
        f->errio = 0;
        return false;
    }
    f->errnum = 0;
    f->errio = 0;
    f->opKind = kind;
    f->bufferSlot = 0; // what the record buffer holds is known within one call only
    return true;
}

// Runs body(f) for an open file (f from LookupFile); returns 0 or -1 and copies the status
// values out.
template <class Body> int RunCall(IsamFile *f, int kind, Body &&body) {
    if (!f) {
        iserrno = ENOTOPEN;
        return -1;
    }
    f->recnum = isrecnum;
    f->reclen = isreclen;
    bool ok = false;
    if (EntryCheck(f, kind)) {
        try {
            body(f);
            ok = true;
        } catch (const CallFailed &) {
        }
    }
    CopyStatusOut(f);
    return ok ? 0 : -1;
}
template <class Body> int RunCall(int fileNumber, int kind, Body &&body) {
    return RunCall(LookupFile(fileNumber), kind, body);
}

} // namespace isam
