// coursewrite: builds a whole course folder from readable source folders.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/coursewrite/CourseWriter.h"

namespace {

// wavwrite lives beside this program in the build tree (tools/wavwrite/wavwrite), or in the
// same folder when the tools are installed together.
std::string FindWavwrite() {
    std::error_code ec;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return "wavwrite";
    std::filesystem::path dir = self.parent_path();
    for (const auto &candidate : {dir.parent_path() / "wavwrite" / "wavwrite", dir / "wavwrite"})
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate.string();
    return "wavwrite";
}

} // namespace

int main(int argc, char **argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    for (const std::string &a : args)
        if (a == "--help" || a == "-h") {
            std::fputs(coursewrite::kUsage, stdout);
            return 0;
        }
    if (args.size() < 2) {
        std::fputs(coursewrite::kUsage, stderr);
        return 2;
    }
    for (const std::string &a : args)
        if (a.size() > 1 && a[0] == '-') {
            std::fprintf(stderr, "coursewrite: unknown switch %s\n", a.c_str());
            return 2;
        }
    std::string output = args.back();
    args.pop_back();
    std::string error;
    if (!coursewrite::BuildCourse(args, output, FindWavwrite(), error)) {
        std::fprintf(stderr, "coursewrite: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
