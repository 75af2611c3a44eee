// Whole trainings in the automatic mode on virtual time: the real program in-process on the
// headless backend plays one training after another on a copy of a course; the benchmark
// prints trainings per second of processor-bound wall time and the peak resident memory.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/Program.h"
#include "app/forms/ListUser.h"
#include "app/sorbane.h"
#include "bench/common/Bench.h"
#include "platform/files/Path.h"
#include "platform/testing/Driver.h"

namespace fs = std::filesystem;

namespace {

const char kUsage[] = R"(usage: bench_training [COURSE [TRAININGS]]
Copies COURSE (a course folder made by coursewrite; the demo course of the build by default)
to a scratch folder under TMPDIR, sets its program INI to the automatic mode without the
closing box (Flag=-i -w -x 1), admits its first trainee and lets the real program play
TRAININGS trainings (default 200) on the virtual clock. Prints the trainings per second, the
virtual seconds of one training and the peak resident memory.
)";

// A file that cannot be read gives an empty string, which main then rejects as an INI without a
// Flag= line.
std::string ReadAll(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

int main(int argc, char **argv) {
    if (bench::HelpAsked(argc, argv, kUsage))
        return 0;
    const std::string source = argc > 1 ? argv[1] : SORBANE_DEMO_COURSE;
    // atoi gives 0 for text that is not a number, so such an argument fails the check below along
    // with zero and negative counts.
    const int wanted = argc > 2 ? std::atoi(argv[2]) : 200;
    if (wanted <= 0 || !fs::is_directory(source)) {
        std::fprintf(stderr, "bench_training: no course folder %s, or a bad number of trainings\n", source.c_str());
        return 1;
    }
    bench::ScratchFolder folder("bench-training");
    if (!folder.Made())
        return 1;
    const std::string course = folder.Path() + "/course";
    std::error_code ec;
    // With an error code passed in, a failed copy does not throw; ec is tested further down,
    // together with the search for the flag.
    fs::copy(source, course, fs::copy_options::recursive, ec);
    std::string ini = ReadAll(course + "/sorbane.INI");
    const size_t flag = ini.find("Flag=");
    if (ec || flag == std::string::npos) {
        std::fprintf(stderr, "bench_training: %s has no program INI with a Flag= line\n", source.c_str());
        return 1;
    }
    // Replaces the rest of the Flag= line and leaves its line end in place. When the text ends
    // without a line break, find_first_of gives npos and replace limits the huge count to what is
    // left of the text.
    ini.replace(flag, ini.find_first_of("\r\n", flag) - flag, "Flag=-i -w -x 1");
    // The temporary stream closes at the end of this statement, so the new INI is written out
    // before StartProgram runs.
    std::ofstream(course + "/sorbane.INI", std::ios::binary) << ini;
    if (::chdir(course.c_str()) != 0)
        return 1;

    platform::SetProgramPath(course + "/sorbane");
    int trainings = 0;
    double seconds = 0;
    uint64_t virtualMs = 0;
    {
        platform::testing::Driver driver;
        driver.SetScreen(1280, 1024, 32);
        SetCommandLine({course + "/sorbane"});
        if (!StartProgram()) {
            std::fprintf(stderr, "bench_training: the program ended at its start\n");
            return 1;
        }
        // These three virtual seconds pass before t0 and v0 are taken, which keeps the start of
        // the program out of the figures.
        driver.Advance(3000);
        UsrList->Tag = 0x101;
        const auto t0 = std::chrono::steady_clock::now();
        const uint64_t v0 = driver.Clock().Milliseconds();
        SendMessage(SorWin->Handle(), WM_START_TRAINING);
        // The count is compared only between steps of 5000 virtual milliseconds, so the last step
        // may carry it past the wanted number. A program that terminates by itself ends the loop
        // with fewer.
        while (trainings < wanted && !Application->Terminated()) {
            driver.Advance(5000);
            for (const auto &m : driver.Messages())
                trainings += m.msg == WM_START_TRAINING;
            // Without this, the next round would count the same start messages again.
            driver.ClearLogs();
        }
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        virtualMs = driver.Clock().Milliseconds() - v0;
        platform::ResetApplication();
    }
    ExitMainUnit();
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    std::printf("trainings: %d in %.2f s: %.1f trainings/s, %.1f virtual s a training\n", trainings, seconds,
                trainings / seconds, virtualMs / 1000.0 / std::max(trainings, 1));
    // Linux reports ru_maxrss in kilobytes, so 204800 prints as 200.0 MB.
    std::printf("peak resident memory: %.1f MB\n", usage.ru_maxrss / 1024.0);
    return 0;
}
