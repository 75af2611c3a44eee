// The names under which the table server knows the course's files.
#include <gtest/gtest.h>

#include <unistd.h>

#include "app/sorbane.h"
#include "tests/support/TempDir.h"

// A "?" stands in the place of the drive, forward slashes turn into backslashes, a doubled
// backslash becomes one and a leading ".\" goes: "C:\DATA\USERS" ends as "?:\DATA\USERS".
TEST(ServerName, PathsOfTheCourseFolderWithBackslashes) {
    struct Case {
        const char *local, *server;
    } cases[] = {
        {"DATA\\PROD\\FR\\USERS", "?:\\DATA\\PROD\\FR\\USERS"},
        {"DATA/PROD/FR/SCO001.002", "?:\\DATA\\PROD\\FR\\SCO001.002"},
        {".\\DATA\\\\PROD\\GROUP.dat", "?:\\DATA\\PROD\\GROUP.dat"},
        {"C:\\DATA\\USERS", "?:\\DATA\\USERS"},
        {"USERS", "?:\\USERS"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ServerName(c.local), c.server) << c.local;
}

TEST(ServerName, AbsolutePathInsideTheCurrentFolderCountsFromIt) {
    testsupport::TempDir dir;
    char old[4096];
    ASSERT_TRUE(::getcwd(old, sizeof old));
    ASSERT_EQ(::chdir(dir.path().c_str()), 0);
    EXPECT_EQ(ServerName(dir.path() + "/DATA/FR/HST001.002"), "?:\\DATA\\FR\\HST001.002");
    // The working folder belongs to the whole process, so it goes back before later tests use
    // relative paths.
    ASSERT_EQ(::chdir(old), 0);
}
