/*
 * Keeps an open file together with a copy of its bytes in memory, and moves a cursor in that copy,
 * not in the file. Load replaces both, and Release, which the destructor calls, drops both.
 */
#include "scene/ScriptFile.h"

#include <cstring>
#include <new>

TMFile::TMFile(ioBFile *stream) : TBFile(stream) {}

TMFile::~TMFile() { Release(); }

void TMFile::Release() {
    delete[] content;
    content = nullptr;
    cursor = nullptr;
    size = 0;
    Close();
}

bool TMFile::Load(const char *path) {
    // Read through a file of its own first, so that a failure leaves this one untouched.
    TBFile probe;
    if (!probe.Open(path, OPEN_MODE, OPEN_SHARE))
        return false;
    const int32_t length = probe.Size();
    if (length < 0)
        return false;
    // An empty file still gets one byte, so that cursor is not null and the script counts as
    // loaded.
    uint8_t *buffer = new (std::nothrow) uint8_t[length > 0 ? size_t(length) : 1];
    if (!buffer)
        return false;
    if (length > 0 && (!probe.Seek(0, 0) || probe.Read(buffer, length, 1) != length)) {
        delete[] buffer;
        return false;
    }
    probe.Close();
    if (!Open(path, OPEN_MODE, OPEN_SHARE)) {
        delete[] buffer;
        return false;
    }
    delete[] content;
    content = buffer;
    size = length;
    cursor = content;
    return true;
}

bool TMFile::Seek(int32_t offset, int origin) {
    if (!cursor)
        return false;
    int64_t position;
    if (origin == 0)
        position = offset;
    else if (origin == 2)
        position = int64_t(size) - offset;
    else
        position = int64_t(Position()) + offset;
    // The unsigned comparison also refuses negative positions: with size 100, -1 becomes a huge
    // number and fails, while 100, the end, passes.
    if (uint64_t(position) > uint64_t(uint32_t(size)))
        return false;
    cursor = content + position;
    return true;
}
