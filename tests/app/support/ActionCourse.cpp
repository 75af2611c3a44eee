/*
 * Stacks source folders into a built course, copies the ready-made demo course with changed
 * options, and reads results back from trace text or from a form's controls. The constructor works
 * in two stages: the level text is wrapped into an overlay folder inside scratch_, then Course
 * builds the whole stack in a folder of its own. The free functions keep no state.
 */
#include "tests/app/support/ActionCourse.h"

#include <filesystem>
#include <sstream>

#include <gtest/gtest.h>

#include "platform/forms/ExtCtrls.h"
#include "platform/forms/Forms.h"
#include "platform/forms/Menus.h"
#include "tests/app/support/TrainingCourse.h"

namespace apptest {

ActionCourse::ActionCourse(const std::string &iniExtra, const Course::Files &overlay) {
    const std::string level = testsupport::ReadFileBytes(CourseSource("actions") + "/MSG/EN/LEVEL01.MSG.src");
    // A level text that is not empty makes TrainingOverlay() use it as it stands, so the step
    // count 2 passed below has no effect on the course.
    const std::string training =
        WriteSource(scratch_.file("training"), TrainingOverlay(kTrainees, 2, iniExtra, level));
    // The order matters: a later folder replaces files of an earlier one, and the caller's overlay
    // comes after all three.
    course_ = std::make_unique<Course>(
        std::vector<std::string>{CourseSource("basic"), training, CourseSource("actions")}, overlay);
}

std::vector<std::string> ScenesOpened(const std::string &traceText) {
    std::vector<std::string> out;
    std::istringstream in(traceText);
    const std::string mark = "LDE# open ";
    for (std::string line; std::getline(in, line);) {
        const size_t at = line.find(mark);
        if (at == std::string::npos)
            continue;
        const std::string rest = line.substr(at + mark.size());
        // "LDE# open STEP1 5" gives "STEP1"; with no space after the name, find() returns npos and
        // the rest of the line is taken.
        out.push_back(rest.substr(0, rest.find(' ')));
    }
    return out;
}

std::string DemoCourseCopy(const std::string &folder, const std::string &flags) {
    const std::string course = folder + "/demo";
    std::filesystem::copy(std::string(SORBANE_BINARY_DIR) + "/demo", course,
                          std::filesystem::copy_options::recursive);
    std::string ini = testsupport::ReadFileBytes(course + "/sorbane.INI");
    const size_t at = ini.find("Flag=-i");
    EXPECT_NE(at, std::string::npos) << "the demo course is not built";
    // The 7 is the length of "Flag=-i". Only the first match changes, and whatever followed it on
    // that line stays behind the new options.
    if (at != std::string::npos)
        ini.replace(at, 7, "Flag=-i -w " + flags);
    EXPECT_TRUE(testsupport::WriteFileBytes(course + "/sorbane.INI", ini));
    return course;
}

TImage *SceneObject(TForm &host, const std::string &name) {
    for (int i = 0; i < host.ControlCount(); ++i) {
        auto *image = dynamic_cast<TImage *>(host.Controls(i));
        // Images without a menu, or with an empty one, are passed over first, because the name is
        // read from the first menu item.
        if (!image || !image->PopupMenu() || image->PopupMenu()->Items()->Count() == 0)
            continue;
        const std::string title = image->PopupMenu()->Items()->Items(0)->Caption();
        // A caption "PUMP: start" matches "PUMP"; a caption without a colon is compared whole.
        if (title.substr(0, title.find(':')) == name)
            return image;
    }
    return nullptr;
}

} // namespace apptest
