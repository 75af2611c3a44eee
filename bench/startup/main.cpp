// The program's start on the demo course, in-process on the headless backend: time from the
// start to the main window's first frame and to the start-up tick (3000 ms of virtual time
// later, the user list showing), and the peak resident memory.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/Program.h"
#include "app/forms/ListUser.h"
#include "app/sorbane.h"
#include "bench/common/Bench.h"
#include "platform/files/Path.h"
#include "platform/testing/Driver.h"

namespace {

const char kUsage[] = R"(usage: bench_startup [RUNS] [COURSE]
Starts the program RUNS times (default 20) in-process on the headless backend on a copy of
COURSE (default: the demo course of the build) and prints, as the median and the slowest run:
the time from the start to the main window's first frame (the forms made, the start-up run, the
window painted) and to the start-up tick (the virtual clock moved by 3000 ms, the user list
shown); then the peak resident memory of the whole process.
)";

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Both times are in milliseconds from the same start, so tick includes frame. They stay 0 when the
// program does not start, and tick is -1 when the user list is not visible.
struct Times {
    double frame = 0, tick = 0;
};

Times RunOnce() {
    Times t;
    // The clock starts before the driver is built, so setting up the backend counts in both times.
    const Clock::time_point start = Clock::now();
    platform::testing::Driver driver;
    driver.SetScreen(1280, 1024, 32);
    // The program gets only its own path, so it never sees the RUNS and COURSE arguments of the
    // bench.
    SetCommandLine({platform::ProgramPath()});
    if (StartProgram()) {
        // The snapshot comes before the clock is read, so its work is part of the frame time.
        driver.Snapshot("SorWin");
        t.frame = Ms(Clock::now() - start);
        driver.Advance(3000);
        t.tick = UsrList && UsrList->Visible() ? Ms(Clock::now() - start) : -1;
    }
    // This runs after a failed start too. The global window pointer is then cleared, so the next
    // run does not begin with the one from this run.
    platform::ResetApplication();
    SorWin = nullptr;
    return t;
}

// The vector is taken by value, so sorting leaves the caller's order alone. With an even count the
// upper middle value is taken: for 20 runs, index 10, the eleventh smallest.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv) {
    if (bench::HelpAsked(argc, argv, kUsage))
        return 0;
    // atoi gives 0 for text that is not a number, so such an argument ends in the usage message
    // below.
    int runs = argc > 1 ? std::atoi(argv[1]) : 20;
    std::string source = argc > 2 ? argv[2] : std::string(SORBANE_BINARY_DIR) + "/demo";
    if (runs <= 0 || !std::filesystem::is_directory(source)) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    bench::ScratchFolder scratch("bench-startup");
    if (!scratch.Made()) {
        std::fprintf(stderr, "bench_startup: no scratch folder\n");
        return 1;
    }
    const std::string course = scratch.Path() + "/course";
    std::error_code ec;
    // The copy is made once and shared by all runs. It comes before chdir, so a relative COURSE
    // still counts from the folder the bench was started in.
    std::filesystem::copy(source, course, std::filesystem::copy_options::recursive, ec);
    if (ec || ::chdir(course.c_str()) != 0) {
        std::fprintf(stderr, "bench_startup: cannot copy %s\n", source.c_str());
        return 1;
    }
    platform::SetProgramPath(course + "/sorbane");
    std::vector<double> frames, ticks;
    for (int i = 0; i < runs; ++i) {
        Times t = RunOnce();
        frames.push_back(t.frame);
        ticks.push_back(t.tick);
    }
    ExitMainUnit();
    // The process leaves the course folder before scratch goes out of scope; a failure here is
    // ignored.
    if (::chdir("/") != 0) {
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("start-up on %s, %d runs (median, slowest)\n", source.c_str(), runs);
    // At least one run was made, since runs <= 0 was turned away above, so max_element has a value
    // to point to.
    std::printf("  to the main window's first frame   %8.1f ms %8.1f ms   (target: under 150 ms)\n",
                Median(frames), *std::max_element(frames.begin(), frames.end()));
    std::printf("  to the start-up tick (user list)   %8.1f ms %8.1f ms   (3000 ms of virtual time)\n",
                Median(ticks), *std::max_element(ticks.begin(), ticks.end()));
    // On Linux ru_maxrss is in kilobytes, so 51200 prints as 50.0 MB.
    std::printf("  peak resident memory               %8.1f MB             (target: under 80 MB)\n",
                static_cast<double>(usage.ru_maxrss) / 1024.0);
    return 0;
}
