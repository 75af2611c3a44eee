#pragma once
// The course of the scene action tests: the training course's texts and trainees with the
// level of tests/app/courses/actions (a pump and a valve with action menus, substitute scenes
// per step, answer actions), and helpers that reach the scene's objects.
#include <memory>
#include <string>
#include <vector>

#include "tests/app/support/Course.h"
#include "tests/support/TempDir.h"

class TForm;
class TImage;

namespace apptest {

class ActionCourse {
public:
    // Extra lines for the program's INI ("Flag=-x 1 -C\n" ...) and source files added last.
    explicit ActionCourse(const std::string &iniExtra = "", const Course::Files &overlay = {});
    const Course &course() const { return *course_; }
    std::string file(const std::string &relative) const { return course_->file(relative); }
    std::string path() const { return course_->path(); }

private:
    testsupport::TempDir scratch_;
    std::unique_ptr<Course> course_;
};

// The lines of a trace log that name the scenes opened, in order ("STEP1", "LOOK" ...).
std::vector<std::string> ScenesOpened(const std::string &traceText);

// A copy of the build's demo course in `folder`/demo, its program INI's options "-i" made
// "-i -w" and these (" -x 1 -C" ...). Returns the copy's folder.
std::string DemoCourseCopy(const std::string &folder, const std::string &flags);

// The hit image of the scene object whose action file is `name` ("PUMP"), null when none.
TImage *SceneObject(TForm &host, const std::string &name);

} // namespace apptest
