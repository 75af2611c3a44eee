/*
 * Takes, tests and releases exclusive byte-range locks through fcntl's open-file-description
 * commands. Range builds the request for all of them, and the results are reduced to Granted,
 * Refused or Failed. A bounded wait has no direct system call, so WaitLockRange blocks in
 * F_OFD_SETLKW and lets a per-thread timer signal break the call at the deadline. The lock
 * functions consult InjectFault before their system call, so SetLockFault can make them fail
 * without a real conflict.
 */
#include "platform/files/Locks.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {
namespace {

int gFaultErrno = 0;
int gFaultAfter = 0;
int gFaultCount = 0;

// With SetLockFault(EIO, 2, 1) two calls pass, the third fails with EIO, and then the count is 0
// and injection is off. The skip counter moves only while failures are pending.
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

// A lock request of `type` over [offset, offset + length).
struct flock Range(short type, int64_t offset, int64_t length) {
    // The braces zero the remaining fields. A length of 0 has a special meaning to fcntl: the lock
    // reaches to the end of the file, however far it grows.
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(offset);
    fl.l_len = static_cast<off_t>(length);
    fl.l_pid = 0; // required by open-file-description locks
    return fl;
}

// Never blocks: a conflict returns -1 with EAGAIN or EACCES. A write lock needs a descriptor open
// for writing.
int SetLock(int fd, short type, int64_t offset, int64_t length) {
    struct flock fl = Range(type, offset, length);
    return fcntl(fd, F_OFD_SETLK, &fl);
}

} // namespace

LockResult TryLockRange(int fd, int64_t offset, int64_t length) {
    for (;;) {
        // An injected errno is sorted into Refused or Failed like a real one, but an injected
        // EINTR is not retried.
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

LockResult TestLockRange(int fd, int64_t offset, int64_t length) {
    if (InjectFault())
        return LockResult::Failed;
    struct flock fl = Range(F_WRLCK, offset, length);
    if (fcntl(fd, F_OFD_GETLK, &fl) != 0)
        return LockResult::Failed;
    // F_OFD_GETLK overwrites the request: l_type becomes F_UNLCK when nothing conflicts, otherwise
    // it describes the blocking lock. The answer can be outdated as soon as it returns.
    return fl.l_type == F_UNLCK ? LockResult::Granted : LockResult::Refused;
}

namespace {

// The signal that ends a bounded wait: its handler does nothing, and it is installed without
// SA_RESTART, so a blocked lock request returns with EINTR.
int WakeSignal() {
    // A function-local static installs the handler once, even when several threads arrive
    // together. SIGRTMIN is a run-time value in glibc, so the number cannot be a constant.
    static const int signo = [] {
        const int n = SIGRTMIN + 5;
        struct sigaction sa {};
        sa.sa_handler = [](int) {};
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = 0;
        sigaction(n, &sa, nullptr);
        return n;
    }();
    return signo;
}

} // namespace

LockResult WaitLockRange(int fd, int64_t offset, int64_t length, int maxWaitMs) {
    if (maxWaitMs == 0)
        return TryLockRange(fd, offset, length);
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(maxWaitMs < 0 ? 0 : maxWaitMs);
    // A bounded wait arms a timer of this thread's own that interrupts the blocked request.
    timer_t timer{};
    bool timed = false;
    if (maxWaitMs > 0) {
        struct sigevent ev {};
        // The signal must reach the thread blocked in fcntl; one sent to the process could be
        // delivered to another thread and leave this one waiting.
        ev.sigev_notify = SIGEV_THREAD_ID;
        ev.sigev_signo = WakeSignal();
        ev._sigev_un._tid = static_cast<pid_t>(::syscall(SYS_gettid));
        if (timer_create(CLOCK_MONOTONIC, &ev, &timer) != 0)
            return LockResult::Failed;
        timed = true;
    }
    LockResult result = LockResult::Failed;
    for (;;) {
        if (InjectFault()) {
            result = errno == EACCES || errno == EAGAIN ? LockResult::Refused : LockResult::Failed;
            break;
        }
        if (timed) {
            const auto left = deadline - Clock::now();
            if (left <= Clock::duration::zero()) {
                // One last try at the deadline, so a range freed at that moment is still Granted;
                // otherwise the try reports Refused.
                result = TryLockRange(fd, offset, length);
                break;
            }
            const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
            struct itimerspec when {};
            // With 2500 ms left this gives 2 s and 500000000 ns. The value is never zero, which
            // would disarm the timer, because expired deadlines left the loop above.
            when.it_value.tv_sec = static_cast<time_t>(ns / 1000000000);
            when.it_value.tv_nsec = static_cast<long>(ns % 1000000000);
            // Once more every 10 ms, should the first signal come before the request blocks.
            when.it_interval.tv_nsec = 10 * 1000000;
            timer_settime(timer, 0, &when, nullptr);
        }
        struct flock fl = Range(F_WRLCK, offset, length);
        if (fcntl(fd, F_OFD_SETLKW, &fl) == 0) {
            result = LockResult::Granted;
            break;
        }
        // EINTR comes from the timer or from an unrelated signal; both go round again, where the
        // time left decides. An unbounded wait simply blocks again.
        if (errno != EINTR) {
            result = LockResult::Failed;
            break;
        }
    }
    if (timed)
        timer_delete(timer);
    return result;
}

// Unlocking a range that is not held also succeeds, and unlocking the middle of a held range
// leaves both ends locked.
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
        // The flag is set as part of the open, leaving no gap in which another thread could start
        // a child. An inherited descriptor would share the open file description and keep its
        // locks alive after this process closes its own.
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
