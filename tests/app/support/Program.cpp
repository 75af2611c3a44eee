/*
 * Runs the program inside the test process, so the current folder, program path and command line
 * it relies on are set by hand. The constructor prepares these and the driver, Start() runs the
 * start-up, and the destructor takes everything down and returns to the old folder. They are
 * process-wide, so two runs alive at once would overwrite each other's settings.
 */
#include "tests/app/support/Program.h"

#include <unistd.h>

#include <stdexcept>

#include "app/Program.h"
#include "app/sorbane.h"
#include "platform/files/Drive.h"
#include "platform/files/Path.h"
#include "platform/forms/Forms.h"
#include "scene/Sprite.h"

namespace apptest {

ProgramRun::ProgramRun(const std::string &course, std::vector<std::string> arguments)
    : arguments_(std::move(arguments)) {
    char cwd[4096];
    // When the folder can't be read, oldFolder_ stays empty and the destructor leaves the current
    // folder alone.
    if (::getcwd(cwd, sizeof cwd))
        oldFolder_ = cwd;
    // A throw here skips the destructor, so this check stands before the first process-wide
    // change.
    if (::chdir(course.c_str()) != 0)
        throw std::runtime_error("no course folder " + course);
    platform::SetProgramPath(course + "/sorbane");
    driver_ = std::make_unique<platform::testing::Driver>();
    driver_->SetScreen(1280, 1024, 32);
}

ProgramRun::~ProgramRun() {
    Shutdown();
    driver_.reset();
    ExitMainUnit();
    // The scene objects' host lives as long as the program: the next run has its own.
    gSpriteHost = nullptr;
    platform::SetProgramPath("");
    platform::SetCdromFolders({});
    if (!oldFolder_.empty() && ::chdir(oldFolder_.c_str()) != 0) {
        // The old folder went away: stay where we are.
    }
}

bool ProgramRun::Start() {
    std::vector<std::string> words{platform::ProgramPath()};
    words.insert(words.end(), arguments_.begin(), arguments_.end());
    SetCommandLine(words);
    bool running = StartProgram();
    driver_->Pump();
    // Handling the waiting events can end the program too, so Ended() is asked after the pump.
    return running && !Ended();
}

bool ProgramRun::Ended() { return Application->Terminated(); }

void ProgramRun::CloseMainWindow() {
    if (Application->MainForm())
        Application->MainForm()->Close();
    driver_->Pump();
}

void ProgramRun::Shutdown() {
    // A test may call this itself and the destructor calls it again; the flag makes the second
    // call do nothing.
    if (shut_)
        return;
    shut_ = true;
    platform::ResetApplication();
    ForgetProgramForms();
}

TSorWin &ProgramRun::Main() const {
    if (!SorWin)
        throw std::runtime_error("the main window does not exist");
    return *SorWin;
}

} // namespace apptest
