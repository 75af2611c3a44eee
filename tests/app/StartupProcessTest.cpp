// The program as a separate process: on an Xvfb display through SDL its main window shows the
// caption, the background picture and the menu bar; without a display it says it needs one.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/forms/Backend.h"
#include "platform/forms/Display.h"
#include "platform/forms/Forms.h"
#include "platform/graphics/Bitmap.h"
#include "platform/media/Sound.h"
#include "tests/app/support/Remote.h"
#include "tests/support/TempDir.h"
#include "tests/support/Xvfb.h"

// POSIX leaves this declaration to the program; Process copies the list to build the child's
// environment.
extern char **environ;

namespace {

namespace fs = std::filesystem;

const std::string kProgram = std::string(SORBANE_BINARY_DIR) + "/app/sorbane";
const std::string kDemo = std::string(SORBANE_BINARY_DIR) + "/demo";

// The program started in a course folder with these variables changed (an empty value
// removes the variable); its output goes to files in `logs`.
struct Process {
    // Above zero while a child still has to be collected. It is -1 after a failed spawn and once
    // Wait has taken the status, so the destructor does not signal a number the system may have
    // given to another process.
    pid_t pid = -1;
    Process(const std::string &course, const std::vector<std::pair<std::string, std::string>> &vars,
            const std::string &logs) {
        std::vector<std::string> env;
        for (char **e = environ; *e; ++e) {
            std::string entry = *e;
            bool replaced = false;
            // The name is compared together with its "=", so DISPLAY matches "DISPLAY=:0" but not
            // "DISPLAY_X=1". A matching entry is dropped here and comes back below with its new
            // value, or not at all when that is empty.
            for (auto &[name, value] : vars)
                replaced |= entry.compare(0, name.size() + 1, name + "=") == 0;
            if (!replaced)
                env.push_back(entry);
        }
        for (auto &[name, value] : vars)
            if (!value.empty())
                env.push_back(name + "=" + value);
        // The binary runs from the build folder, while this variable names a path inside the
        // course.
        env.push_back("SORBANE_PROGRAM_PATH=" + course + "/sorbane");
        // These pointers lead into the strings of env, so env must not change from here until
        // posix_spawn has returned.
        std::vector<char *> envp;
        for (auto &e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        // argv wants writable characters, hence a local copy of the constant path.
        std::string program = kProgram;
        char *argv[] = {program.data(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The folder changes in the child alone. The actions run in the order they are added, so a
        // relative `logs` would be looked up from the course folder.
        posix_spawn_file_actions_addchdir_np(&actions, course.c_str());
        posix_spawn_file_actions_addopen(&actions, 1, (logs + "/out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, (logs + "/err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // posix_spawn returns its error instead of setting errno and may leave pid undefined on
        // failure, so -1 is put back for Wait and the destructor.
        if (posix_spawn(&pid, argv[0], &actions, nullptr, argv, envp.data()) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    // The exit status once it ended within the time; -1 when it did not (it is then killed).
    int Wait(int ms) {
        // Asks every 20 ms without blocking, so Wait(20000) sleeps for about 20 seconds at most.
        // Without a child the loop is skipped. A child still running at the end keeps its pid, and
        // the destructor kills it.
        for (int waited = 0; pid > 0 && waited <= ms; waited += 20) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                pid = -1;
                // A death by signal is told apart from an exit in the way shells do it: signal 11
                // gives 139.
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return -1;
    }
    ~Process() {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            // Collects the killed child, which would otherwise stay as a zombie until the test
            // program ends.
            waitpid(pid, nullptr, 0);
        }
    }
};

// A copy of the demo course whose INI leaves out the splash window.
std::string DemoCopy(const testsupport::TempDir &dir) {
    const std::string course = dir.file("course");
    fs::copy(kDemo, course, fs::copy_options::recursive);
    std::string ini = testsupport::ReadFileBytes(course + "/sorbane.INI");
    size_t at = ini.find("Flag=-i");
    // The 7 is the length of "Flag=-i"; options further along the line stay behind the added -w.
    // Without such a line the INI is written back as it was.
    if (at != std::string::npos)
        ini.replace(at, 7, "Flag=-i -w");
    testsupport::WriteFileBytes(course + "/sorbane.INI", ini);
    return course;
}

} // namespace

TEST(StartupProcess, TheMainWindowShowsOnTheDisplayWithItsPictureAndMenuBar) {
    ASSERT_TRUE(fs::exists(kDemo + "/sorbane.INI")) << "the demo course is not built";
    testsupport::TempDir dir;
    testsupport::Xvfb x(dir.path(), 1280, 1024);
    if (!x.Available())
        GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_TRUE(x.Started()) << x.Error();
    const std::string course = DemoCopy(dir);
    TBitmap background;
    ASSERT_TRUE(background.LoadFromFile(course + "/BMP/DEMO.BMP"));

    // SDL's dummy audio driver lets the program play its sounds on a machine without a sound
    // device.
    Process program(course, {{"DISPLAY", x.Display()}, {"SDL_VIDEODRIVER", "x11"}, {"SDL_AUDIODRIVER", "dummy"}},
                    dir.path());
    ASSERT_GT(program.pid, 0);

    // The background picture somewhere on the screen: sample points near its edges (the user
    // list, once it shows, stands in the middle).
    std::vector<TPoint> samples;
    // Each round adds a point down the left side, one down the right side and one along the top.
    // The last round reaches row 8 + 39 * 16 = 632 at the right, so the picture must be at least
    // 633 lines high.
    for (int i = 0; i < 40; ++i) {
        samples.push_back({5 + i * 2, 5 + i * 15});
        samples.push_back({background.Width() - 6 - i * 2, 8 + i * 16});
        samples.push_back({100 + i * (background.Width() - 200) / 40, 6 + i});
    }
    testsupport::XwdImage screen;
    TPoint at{-1, -1};
    // The program needs time to draw, so the search repeats on new screenshots, with at least ten
    // seconds of waiting in all. Setting at.X ends all three loops together.
    for (int tries = 0; tries < 500 && at.X < 0; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (!x.Screen(screen))
            continue;
        for (int oy = 0; oy + background.Height() <= screen.height && at.X < 0; ++oy)
            for (int ox = 0; ox + background.Width() <= screen.width && at.X < 0; ++ox) {
                // One point is compared first, so the 120 samples are walked just where it fits.
                if (screen.Pixel(ox + samples[0].X, oy + samples[0].Y) != background.ScanLine(samples[0].Y)[samples[0].X])
                    continue;
                bool all = true;
                for (const TPoint &p : samples)
                    all = all && screen.Pixel(ox + p.X, oy + p.Y) == (background.ScanLine(p.Y)[p.X] & 0xFFFFFF);
                if (all)
                    at = {ox, oy};
            }
    }
    // Saved before the assertion, so that a failed search leaves its picture too;
    // SORBANE_KEEP_SCREENSHOT names a copy outside the temporary folder.
    screen.SavePng(dir.file("screen.png"));
    if (const char *keep = std::getenv("SORBANE_KEEP_SCREENSHOT"))
        fs::copy_file(dir.file("screen.png"), keep, fs::copy_options::overwrite_existing);
    ASSERT_GE(at.X, 0) << "the background picture is not on the screen; errors: "
                       << testsupport::ReadFileBytes(dir.file("err"));

    // The menu bar above the picture: light with dark letters.
    int light = 0, dark = 0;
    // 15 rows by 300 columns, 4500 pixels, leaving out the two rows right above the picture. Greys
    // from 80 to 180 count as neither light nor dark.
    for (int y = at.Y - 17; y < at.Y - 2; ++y)
        for (int xx = at.X; xx < at.X + 300; ++xx) {
            uint32_t p = screen.Pixel(xx, y);
            int grey = ((p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF)) / 3;
            light += grey > 180;
            dark += grey < 80;
        }
    EXPECT_GT(light, 1000);
    EXPECT_GT(dark, 40);

    // The caption as the display knows it, read from the X server.
    x.UseForApplication();
    auto *probe = new TForm(Application); // the X display is reached through a window of our own
    probe->SetBounds(0, 0, 8, 8);
    probe->Show();
    std::string caption;
    // The title has to match as a whole. If it does not turn up in about two seconds, the failure
    // message lists the windows that were there.
    for (int tries = 0; tries < 100 && caption.empty(); ++tries) {
        if (FindWindowA(nullptr, "Cooling circuit [Training - Level 1: the circuit]"))
            caption = "found";
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::string seen;
    if (auto *all = platform::CurrentBackend().ForeignWindows())
        for (auto &w : *all)
            seen += "[" + w.className + "|" + w.title + "]";
    EXPECT_EQ(caption, "found") << seen;
    // This test used forms in its own process, so the application, the backend and the sound
    // output are reset for the tests after it, while the Xvfb server is still alive.
    platform::ResetApplication();
    platform::SetBackend(nullptr);
    platform::SetSoundOutput(nullptr);
}

TEST(StartupProcess, WithoutADisplayTheProgramSaysItNeedsOne) {
    ASSERT_TRUE(fs::exists(kDemo + "/sorbane.INI")) << "the demo course is not built";
    testsupport::TempDir dir;
    // The empty values take both display variables out of the environment, and naming x11 keeps
    // SDL from falling back on another video driver.
    Process program(kDemo, {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"SDL_VIDEODRIVER", "x11"}}, dir.path());
    ASSERT_GT(program.pid, 0);
    // A hang would give -1 and a crash 128 or more, so 1 means that the program ended by itself.
    EXPECT_EQ(program.Wait(20000), 1);
    std::string errors = testsupport::ReadFileBytes(dir.file("err"));
    EXPECT_NE(errors.find("needs a display"), std::string::npos) << errors;
    EXPECT_NE(errors.find("xvfb-run"), std::string::npos) << errors;
}

TEST(StartupProcess, ASeparateProgramIsDrivenThroughItsPipe) {
    ASSERT_TRUE(fs::exists(kDemo + "/sorbane.INI")) << "the demo course is not built";
    testsupport::TempDir dir;
    const std::string course = DemoCopy(dir);
    apptest::RemoteProgram program(course);
    ASSERT_TRUE(program.Running());
    program.Do("screen 1280 1024 32");
    EXPECT_EQ(program.Do("start"), std::vector<std::string>{"1"});
    auto state = program.Do("state SorWin");
    EXPECT_EQ(apptest::RemoteProgram::Value(state, "caption"), "Cooling circuit [Training - Level 1: the circuit]");
    EXPECT_EQ(apptest::RemoteProgram::Value(state, "showing"), "1");
    EXPECT_EQ(apptest::RemoteProgram::Value(program.Do("state UsrList"), "showing"), "0");
    // The trainee list is hidden right after the start and shows once these 3000 ms have passed.
    program.Do("advance 3000");
    EXPECT_EQ(apptest::RemoteProgram::Value(program.Do("state UsrList"), "showing"), "1");
    auto events = program.Do("events");
    EXPECT_NE(std::find(events.begin(), events.end(), "sound play SND\\DEMO_START.WAV"), events.end());
    // A bad control name or command comes back as an exception, and the program goes on answering:
    // the quit commands below still work.
    EXPECT_THROW(program.Do("click SorWin.NoSuchButton"), std::runtime_error);
    EXPECT_THROW(program.Do("frobnicate"), std::runtime_error);
    // The quit box, answered Yes: the program ends, its closing sound played.
    program.Do("answer 6");
    // The answer had to be queued first, because this command opens a box that waits for one.
    program.Do("menu SorWin Quit");
    program.Do("pump");
    EXPECT_EQ(program.Do("ended"), std::vector<std::string>{"1"});
    events = program.Do("events");
    EXPECT_NE(std::find(events.begin(), events.end(), "sound play SND\\CLOSE.WAV"), events.end());
    EXPECT_EQ(program.Quit(), 0);
}
