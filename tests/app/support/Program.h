#pragma once
// The real program, started in-process on the headless backend, driven as a user would.
#include <memory>
#include <string>
#include <vector>

#include "platform/testing/Driver.h"

class TSorWin;

namespace apptest {

// One run of the program on a course folder: the current folder is the course and the program
// path names "sorbane" inside it (so its INI is "sorbane.INI" there). The driver exists from
// construction, so a test can set the screen and queue answers for the boxes of the start-up
// before Start().
class ProgramRun {
public:
    // `arguments`: the command line after the program's name.
    explicit ProgramRun(const std::string &course, std::vector<std::string> arguments = {});
    ~ProgramRun();
    ProgramRun(const ProgramRun &) = delete;
    ProgramRun &operator=(const ProgramRun &) = delete;

    platform::testing::Driver &Driver() { return *driver_; }
    platform::testing::Driver *operator->() { return driver_.get(); }

    // The program's start as its entry runs it (the forms in order, the main window shown),
    // then what is waiting is handled. False when the start-up ended the program.
    bool Start();
    // The program has ended (its loop would stop now).
    bool Ended();
    // Closes the main window as the user would (its close box), then handles what follows.
    void CloseMainWindow();
    // The end of the program: every form is freed (the destroy handlers run); the logs stay.
    void Shutdown();

    TSorWin &Main() const;

private:
    std::unique_ptr<platform::testing::Driver> driver_;
    std::vector<std::string> arguments_;
    std::string oldFolder_;
    bool shut_ = false;
};

} // namespace apptest
