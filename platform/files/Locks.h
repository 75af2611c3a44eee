#pragma once
#include <cstdint>

namespace platform {

// Byte-range locks on an open file, owned by the open file description (not the process):
// two descriptors opened separately conflict like two processes, and closing one descriptor
// never drops the locks of another. All locks are exclusive (write) locks.

enum class LockResult {
    Granted,
    Refused, // the range is held through another open file description
    Failed   // any other error; errno is set
};

// One non-blocking try.
LockResult TryLockRange(int fd, int64_t offset, int64_t length);

// Whether the range could be locked now (Granted) or is held through another open file
// description (Refused), without taking it.
LockResult TestLockRange(int fd, int64_t offset, int64_t length);

// Waits in the system until granted. Gives up with Refused once maxWaitMs has passed, when
// maxWaitMs is not negative (a timer of the calling thread interrupts the wait).
LockResult WaitLockRange(int fd, int64_t offset, int64_t length, int maxWaitMs = -1);

// Releases a range; false with errno set on failure.
bool UnlockRange(int fd, int64_t offset, int64_t length);

// Opens with O_CLOEXEC added; the result of open(2).
int OpenCloexec(const char *path, int flags, int mode = 0);

// Fault injection for reliability tests: after `afterCalls` more lock or unlock calls
// succeed, the next `count` of them fail with `errnoValue`. count 0 switches it off.
void SetLockFault(int errnoValue, int afterCalls, int count);

} // namespace platform
