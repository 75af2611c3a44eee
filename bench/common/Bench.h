#pragma once
// What the benchmarks share: their usage on --help, and a scratch folder under TMPDIR that is
// removed however the benchmark ends (a return, std::exit, SIGINT, SIGTERM or SIGHUP).
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

#include "tools/common/ToolIO.h"

namespace bench {

// True (after printing `usage` to standard output) when an argument is --help or -h.
inline bool HelpAsked(int argc, char **argv, const char *usage) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(usage, stdout);
            return true;
        }
    return false;
}

// The one scratch folder of a benchmark run. Processes forked from the benchmark leave it to
// the process that made it.
class ScratchFolder {
  public:
    explicit ScratchFolder(const char *prefix) : folder_(prefix) {
        if (!folder_.Made())
            return;
        Current() = this;
        owner_ = ::getpid();
        std::atexit(&ScratchFolder::AtExit);
        for (int sig : {SIGINT, SIGTERM, SIGHUP})
            std::signal(sig, &ScratchFolder::OnSignal);
    }
    ~ScratchFolder() {
        if (Current() == this)
            Current() = nullptr;
        if (::getpid() != owner_)
            folder_.Release();
    }
    ScratchFolder(const ScratchFolder &) = delete;
    ScratchFolder &operator=(const ScratchFolder &) = delete;

    bool Made() const { return folder_.Made(); }
    const std::string &Path() const { return folder_.Path(); }

  private:
    static ScratchFolder *&Current() {
        static ScratchFolder *current = nullptr;
        return current;
    }
    static void RemoveCurrent() {
        ScratchFolder *s = Current();
        if (s && ::getpid() == s->owner_)
            s->folder_.Remove();
    }
    static void AtExit() { RemoveCurrent(); }
    static void OnSignal(int sig) {
        RemoveCurrent();
        std::signal(sig, SIG_DFL);
        std::raise(sig);
    }

    toolio::TempFolder folder_;
    pid_t owner_ = 0;
};

} // namespace bench
