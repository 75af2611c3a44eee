// isamcheck BASE...: checks record file sets; exit status 1 when any has a problem.
#include "store/isam/ISCHECK.h"
#include "tools/common/ToolIO.h"

#include <cstdio>
#include <string>
#include <sys/stat.h>

namespace {

// Checks each record file set named on the command line and prints one verdict for it, followed by
// its report. Unreadable first explains files that cannot be opened; sets that pass go to
// isam::CheckFileSet, whose count of problems picks the verdict. A bad set does not end the run,
// it only changes the exit status.
const char kUsage[] = R"(usage: isamcheck BASE...
Checks record file sets, each named by its path without extension (BASE.idx and BASE.dat):
key order in every index, that leaves point at live records and every live record is indexed
once, that the free lists hold deleted records only, and that the last numbers match the
file sizes. Prints "BASE: clean", "BASE: problems found" with one line a problem, or
"BASE: not checked" with the reason. Exit status 0 when every set is clean, 1 otherwise.
Reads the files only.
)";

// Why a file of a set cannot be read; empty when it can.
std::string Unreadable(const std::string &file) {
    struct stat st{};
    if (::stat(file.c_str(), &st) != 0)
        return "cannot read " + file + ": " + toolio::Reason(errno);
    // Tested separately because a folder can pass the read test below.
    if (S_ISDIR(st.st_mode))
        return file + " is a folder, not a file";
    if (::access(file.c_str(), R_OK) != 0)
        return "cannot read " + file + ": " + toolio::Reason(errno);
    return {};
}

} // namespace

int main(int argc, char **argv) {
    if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc < 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    // All arguments are looked at before the first set is checked, so a wrong option yields no
    // partial output.
    for (int i = 1; i < argc; ++i)
        if (argv[i][0] == '-') {
            std::fprintf(stderr, "isamcheck: unknown option %s\n%s", argv[i], kUsage);
            return 2;
        }
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string base = argv[i];
        std::string report;
        // Stays negative, meaning not checked, when the files cannot be read and CheckFileSet is
        // never called.
        int problems = -1;
        // A set with a link file has its files where the link says.
        std::string why;
        // With a link file beside the base, the plain names prove nothing, so the test is left
        // out.
        if (::access((base + ".lnk").c_str(), F_OK) != 0) {
            why = Unreadable(base + ".idx");
            if (why.empty())
                why = Unreadable(base + ".dat");
        }
        if (!why.empty())
            report = why + "\n";
        else
            problems = isam::CheckFileSet(base, &report);
        if (problems < 0 && report.empty())
            report = "cannot open the set " + base + "\n";
        std::printf("%s: %s\n%s", base.c_str(),
                    problems == 0 ? "clean" : problems < 0 ? "not checked" : "problems found",
                    report.c_str());
        // The reason is repeated on stderr, so it is still seen when stdout goes to a file.
        if (problems < 0)
            std::fprintf(stderr, "isamcheck: %s", report.c_str());
        if (problems != 0)
            status = 1;
    }
    return status;
}
