// Cost of playing a clip: decoding each frame at its time and painting it into its display
// panel, as a share of one core over the clip's playing time.
#include <ctime>
#include <cstdio>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "bench/common/Bench.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/forms/Forms.h"
#include "platform/media/MediaPlayer.h"
#include "platform/testing/Driver.h"

namespace {

const char kUsage[] = "usage: bench_video\n"
                      "Plays clips of 320x240 and 1008x748 at 25 frames a second in each codec that\n"
                      "clipwrite makes and prints the share of one core that decoding and painting take\n"
                      "(targets: under 0.1 for 320x240, under 0.33 for 1008x748).\n";

// Processor time used by this process across its threads. Time spent waiting is left out, and so
// is the work of the clipwrite child, which is a process of its own.
double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Runs a program and waits for it; true only when it exits normally with status 0. The first
// argument must be a path, because execv does not search PATH.
bool Run(const std::vector<std::string> &args) {
    std::vector<char *> argv;
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    // execv finds the end of the argument list by this null pointer. The other entries point into
    // the strings of args, which outlive the call.
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        execv(argv[0], argv.data());
        // Reached only when execv fails. _exit leaves without running the exit handlers or
        // flushing the stdio buffers that the child inherited from the parent.
        _exit(127);
    }
    int status = 0;
    // A failed fork gives -1, and testing pid first keeps waitpid from being called with it, where
    // -1 would mean any child.
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

int main(int argc, char **argv) {
    if (bench::HelpAsked(argc, argv, kUsage))
        return 0;
    bench::ScratchFolder scratch("bench_video");
    if (!scratch.Made()) {
        std::fprintf(stderr, "bench_video: no scratch folder\n");
        return 1;
    }
    struct Case {
        int w, h;
        const char *codec;
        double target;
    } cases[] = {{320, 240, "raw", 0.1},       {320, 240, "msvideo1", 0.1},  {320, 240, "cinepak", 0.1},
                 {320, 240, "mjpeg", 0.1},     {1008, 748, "msvideo1", 1 / 3.0}, {1008, 748, "cinepak", 1 / 3.0},
                 {1008, 748, "mjpeg", 1 / 3.0}};
    const int frames = 100;
    int status = 0;
    for (const Case &c : cases) {
        const std::string size = std::to_string(c.w) + "x" + std::to_string(c.h);
        const std::string clip = scratch.Path() + "/" + c.codec + size + ".avi";
        if (!Run({CLIPWRITE, "--size", size, "--fps", "25", "--frames", std::to_string(frames), "--codec", c.codec,
                  "--colours", "FF0000,00FF00,0000FF,808080,FFFFFF,000000", clip})) {
            std::fprintf(stderr, "bench_video: clipwrite failed for %s %s\n", c.codec, size.c_str());
            status = 1;
            continue;
        }
        // Declared inside the loop, so each clip gets its own driver, which is destroyed at the
        // end of the iteration.
        platform::testing::Driver d;
        TForm *form = NewForm<TForm>(Application);
        form->Name = "Bench";
        form->SetBorderStyle(bsNone);
        form->SetClientSize(c.w, c.h);
        auto *panel = new TPanel(form);
        panel->SetParent(form);
        panel->SetBounds(0, 0, c.w, c.h);
        auto *player = new TMediaPlayer(form);
        player->SetParent(form);
        player->SetVisible(false);
        player->Display = panel;
        player->FileName = clip;
        form->Show();
        // Taken after the form is shown but before Open, so the measured cost includes opening the
        // clip and not building the window.
        const double before = CpuSeconds();
        if (!player->Open()) {
            std::fprintf(stderr, "bench_video: %s\n", player->ErrorMessage().c_str());
            status = 1;
            continue;
        }
        player->Play();
        int shown = 0;
        while (player->Mode() == mpPlaying) {
            // One frame lasts 1000 / 25 = 40 virtual milliseconds, so each step moves the clip on
            // by one frame.
            d.Advance(40);
            d.Snapshot("Bench"); // paints what the frame changed
            ++shown;
        }
        const double cpu = CpuSeconds() - before;
        // Divides by the playing time, not by elapsed time: 100 frames at 25 a second last 4 s, so
        // 0.2 s of processor time is a share of 0.05.
        const double share = cpu / (frames / 25.0);
        std::printf("%-9s %4dx%-4d 25 fps: %d frames, %.3f s of CPU for %.1f s of clip: %.3f of a core (target < %.2f)%s\n",
                    c.codec, c.w, c.h, player->CurrentFrame() + 1, cpu, frames / 25.0, share, c.target,
                    share < c.target ? "" : "  OVER");
        (void)shown;
    }
    return status;
}
