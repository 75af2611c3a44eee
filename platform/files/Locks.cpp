#include "platform/files/Locks.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace platform {
namespace {

int gFaultErrno = 0;
int gFaultAfter = 0;
int gFaultCount = 0;

bool InjectFault() {
    if (gFaultCount <= 0)
        return false;
    if (gFaultAfter > 0) {
        --gFaultAfter;
        return false;
    }
    --gFaultCount;
    errno = gFaultErrno;
    return true;
}

int SetLock(int fd, short type, int64_t offset, int64_t length) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(offset);
    fl.l_len = static_cast<off_t>(length);
    fl.l_pid = 0; // required by open-file-description locks
    return fcntl(fd, F_OFD_SETLK, &fl);
}

} // namespace

LockResult TryLockRange(int fd, int64_t offset, int64_t length) {
    for (;;) {
        if (InjectFault())
            return errno == EACCES || errno == EAGAIN ? LockResult::Refused : LockResult::Failed;
        if (SetLock(fd, F_WRLCK, offset, length) == 0)
            return LockResult::Granted;
        if (errno == EINTR)
            continue;
        if (errno == EACCES || errno == EAGAIN)
            return LockResult::Refused;
        return LockResult::Failed;
    }
}

LockResult WaitLockRange(int fd, int64_t offset, int64_t length, int maxWaitMs) {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    int pauseMs = 1;
    for (;;) {
        LockResult r = TryLockRange(fd, offset, length);
        if (r != LockResult::Refused)
            return r;
        if (maxWaitMs >= 0 &&
            Clock::now() - start >= std::chrono::milliseconds(maxWaitMs))
            return LockResult::Refused;
        std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
        if (pauseMs < 20)
            pauseMs *= 2;
    }
}

bool UnlockRange(int fd, int64_t offset, int64_t length) {
    for (;;) {
        if (InjectFault())
            return false;
        if (SetLock(fd, F_UNLCK, offset, length) == 0)
            return true;
        if (errno != EINTR)
            return false;
    }
}

int OpenCloexec(const char *path, int flags, int mode) {
    for (;;) {
        int fd = ::open(path, flags | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EINTR)
            return fd;
    }
}

void SetLockFault(int errnoValue, int afterCalls, int count) {
    gFaultErrno = errnoValue;
    gFaultAfter = afterCalls;
    gFaultCount = count;
}

} // namespace platform
