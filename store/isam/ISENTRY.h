#pragma once
// Call wrappers of the engine frame: every call that takes a file number runs its body
// through RunCall, which looks the file up, checks the entry and catches the error exit.
#include "store/isam/IsamFile.h"

#include <cerrno>

namespace isam {

bool EntryCheck(IsamFile *f, int kind);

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
