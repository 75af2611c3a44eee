// The automatic mode without its closing box plays trainings one after another on virtual
// time: 50 of them on the demo course leave the heap and the open files as they were after
// the 10th, and the trainee's record and score file whole.
#include <gtest/gtest.h>

#include <dirent.h>
#include <malloc.h>

#include "app/forms/ListUser.h"
#include "app/sorbane.h"
#include "store/Table.h"
#include "tests/app/support/ActionCourse.h"
#include "tests/app/support/Program.h"
#include "tests/app/support/TrainingCourse.h"
#include "tests/support/TempDir.h"

namespace {

int OpenFiles() {
    int n = 0;
    if (DIR *d = ::opendir("/proc/self/fd")) {
        while (::readdir(d))
            ++n;
        ::closedir(d);
    }
    return n;
}

size_t HeapInUse() { return mallinfo2().uordblks; }

bool Sanitized() {
#if defined(__SANITIZE_ADDRESS__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return true;
#endif
#endif
    return false;
}

} // namespace

TEST(Soak, FiftyAutomaticTrainingsInARowStayFlat) {
    testsupport::TempDir dir;
    const std::string course = apptest::DemoCourseCopy(dir.path(), "-x 1");

    size_t heap10 = 0;
    int files10 = 0;
    {
        apptest::ProgramRun run(course);
        ASSERT_TRUE(run.Start());
        auto &d = run.Driver();
        d.Advance(3000);
        ASSERT_TRUE(gUserTable->IsOpen());
        UsrList->Tag = 0x101;
        run.Main().Perform(WM_START_TRAINING);
        d.ClearLogs();
        int trainings = 1;
        for (int guard = 0; trainings <= 50 && guard < 20000; ++guard) {
            d.Advance(5000);
            for (const auto &m : d.Messages())
                trainings += m.msg == WM_START_TRAINING;
            d.ClearLogs(); // the driver's own logs would grow
            if (trainings > 10 && heap10 == 0) {
                heap10 = HeapInUse();
                files10 = OpenFiles();
            }
        }
        ASSERT_GT(trainings, 50);
        EXPECT_EQ(OpenFiles(), files10);
        if (!Sanitized()) {
            EXPECT_LE(HeapInUse(), heap10 + 64 * 1024) << "after the 10th: " << heap10;
        }
        EXPECT_TRUE(d.Problems().empty());
        run.Shutdown();
    }
    // The record and the score file are whole: the last training ended or runs on in them.
    const UserRecord anna = apptest::ReadUser(course, 1, 1);
    EXPECT_EQ(anna.LevelNo(), 1);
    EXPECT_EQ(anna.Score(), 10000);
    EXPECT_EQ(anna.MaxScore(), 10000);
    EXPECT_TRUE(anna.TrainingState() == 1 || anna.TrainingState() == -1) << anna.TrainingState();
    const std::vector<int32_t> v =
        apptest::ScoreValues(testsupport::ReadFileBytes(course + "/" + apptest::kTableFolder + "/SCO001.001"));
    ASSERT_EQ(v.size(), 4u + 6 * 3);
    EXPECT_EQ(v[0], 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(v[4 + i], -1); // nothing is answered in the demo's walk
        EXPECT_GE(v[16 + i], 0);
        EXPECT_LE(v[16 + i], 1);
    }
}
