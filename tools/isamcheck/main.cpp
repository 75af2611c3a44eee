// isamcheck BASE...: checks record file sets; exit status 1 when any has a problem.
#include "store/isam/ISCHECK.h"

#include <cstdio>

int main(int argc, char **argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: isamcheck BASE...\n");
        return 2;
    }
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        std::string report;
        int problems = isam::CheckFileSet(argv[i], &report);
        std::printf("%s: %s\n%s", argv[i],
                    problems == 0 ? "clean" : problems < 0 ? "not checked" : "problems found",
                    report.c_str());
        if (problems != 0)
            status = 1;
    }
    return status;
}
