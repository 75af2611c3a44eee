#include "platform/files/Locks.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <thread>

#include "tests/support/TempDir.h"

using namespace platform;
using testsupport::TempDir;

// Two descriptors of one file hold their locks apart, as two processes would.
TEST(Locks, WaitsEndWhenTheHolderLetsGoOrTheBoundPasses) {
    TempDir dir;
    const std::string path = dir.file("f.lck");
    const int holder = OpenCloexec(path.c_str(), O_RDWR | O_CREAT, 0666);
    const int waiter = OpenCloexec(path.c_str(), O_RDWR);
    ASSERT_GE(holder, 0);
    ASSERT_GE(waiter, 0);
    ASSERT_EQ(TryLockRange(holder, 10, 5), LockResult::Granted);
    EXPECT_EQ(TryLockRange(waiter, 12, 1), LockResult::Refused);
    EXPECT_EQ(TryLockRange(waiter, 15, 1), LockResult::Granted);
    // A test sees what another holds, never what its own description holds, and takes nothing.
    EXPECT_EQ(TestLockRange(waiter, 14, 1), LockResult::Refused);
    EXPECT_EQ(TestLockRange(holder, 12, 1), LockResult::Granted);
    EXPECT_EQ(TestLockRange(waiter, 16, 1), LockResult::Granted);
    EXPECT_EQ(TryLockRange(holder, 16, 1), LockResult::Granted);
    EXPECT_TRUE(UnlockRange(holder, 16, 1));
    EXPECT_EQ(WaitLockRange(waiter, 12, 1, 0), LockResult::Refused);
    EXPECT_EQ(WaitLockRange(waiter, 12, 1, 30), LockResult::Refused);
    // A blocked wait, bounded or not, is granted once the range is let go.
    for (int bound : {-1, 60000}) {
        std::thread release([&] {
            usleep(50 * 1000);
            EXPECT_TRUE(UnlockRange(holder, 10, 5));
        });
        EXPECT_EQ(WaitLockRange(waiter, 12, 1, bound), LockResult::Granted);
        release.join();
        EXPECT_TRUE(UnlockRange(waiter, 12, 1));
        ASSERT_EQ(TryLockRange(holder, 10, 5), LockResult::Granted);
    }
    // An injected failure ends a wait too.
    SetLockFault(EIO, 0, 1);
    EXPECT_EQ(WaitLockRange(waiter, 12, 1), LockResult::Failed);
    SetLockFault(0, 0, 0);
    close(waiter);
    close(holder);
}
