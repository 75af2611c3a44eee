// Opens a trace log of a million lines (indexing every line, as each run with option r does)
// and appends 100000 lines to it. Prints the figures; both should take about a second or less.
#include "bench/common/Bench.h"
#include "foundation/Logerr.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

} // namespace

const char kUsage[] = R"(usage: bench_textfile
Writes a trace log of a million lines in a scratch folder under TMPDIR, opens it (indexing
every line) and appends 100000 lines; prints both times (targets: about a second or less).
)";

int main(int argc, char **argv)
{
    if (bench::HelpAsked(argc, argv, kUsage))
        return 0;
    bench::ScratchFolder folder("bench-textfile");
    if (!folder.Made())
        return 1;
    const std::string path = folder.Path() + "/TRACE.LOG";
    constexpr int kLines = 1000000;
    {
        FILE *f = std::fopen(path.c_str(), "wb");
        if (!f)
            return 1;
        for (int i = 0; i < kLines; ++i)
            std::fprintf(f, "LDE# %7d instruction of the scene\r\n", i);
        std::fclose(f);
    }
    int status = 0;
    {
        TLogerr log;
        auto t = Clock::now();
        const bool opened = OpenTraceLog(log, path.c_str());
        const double open = Seconds(t);
        std::printf("trace log of %d lines: opened and indexed in %.3f s (%d lines)\n", kLines, open,
                    log.LineCount());
        t = Clock::now();
        for (int i = 0; opened && i < 100000; ++i)
            log.Printf("LDE# %7d appended", i);
        std::printf("100000 lines appended in %.3f s\n", Seconds(t));
        status = opened ? 0 : 1;
    }
    return status;
}
