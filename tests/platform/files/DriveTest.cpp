// Drive types: a path's mount, and the CD-ROM folders a test names.
#include <gtest/gtest.h>

#include "platform/files/Drive.h"
#include "tests/support/TempDir.h"

TEST(Drive, AFolderOfTheTestCountsAsACdRomOnlyWhileNamed) {
    testsupport::TempDir dir;
    EXPECT_NE(platform::DriveTypeOf(dir.path()), platform::DRIVE_CDROM);
    EXPECT_NE(platform::DriveTypeOf("/"), platform::DRIVE_CDROM);
    platform::SetCdromFolders({dir.path()});
    EXPECT_EQ(platform::DriveTypeOf(dir.path() + "/sorbane"), platform::DRIVE_CDROM);
    EXPECT_EQ(platform::DriveTypeOf(dir.path() + "\\SUB\\X"), platform::DRIVE_CDROM);
    // The name begins with the same characters, but a match has to end at a separator, so a
    // sibling folder does not count.
    EXPECT_NE(platform::DriveTypeOf(dir.path() + "-other/sorbane"), platform::DRIVE_CDROM);
    // The list is replaced whole and outlives the test, so it is emptied for the tests that
    // follow.
    platform::SetCdromFolders({});
    EXPECT_NE(platform::DriveTypeOf(dir.path() + "/sorbane"), platform::DRIVE_CDROM);
}
