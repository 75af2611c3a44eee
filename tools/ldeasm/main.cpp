// ldeasm: assembles the readable form of a scene script into the compiled form.
#include <cstdio>
#include <string>

#include "tools/common/ToolIO.h"
#include "tools/ldeasm/Assembler.h"

// Returns 2 for a wrong command line, before anything is read. Arguments are handled from left to
// right, so --help or --list ends the run even when a later argument is wrong.
int main(int argc, char **argv) {
    std::string input, output = "-";
    bool haveInput = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::fputs(ldeasm::kUsage, stdout);
            return 0;
        }
        if (a == "--list") {
            std::fputs(ldeasm::ListTable().c_str(), stdout);
            return 0;
        }
        // Takes the next argument whatever it looks like, so "-o -" works. A repeated -o replaces
        // the earlier one.
        if (a == "-o") {
            if (i + 1 >= argc) {
                std::fputs("ldeasm: -o needs a file\n", stderr);
                return 2;
            }
            output = argv[++i];
        } else if (a.size() > 1 && a[0] == '-') {
            std::fprintf(stderr, "ldeasm: unknown option %s\n", a.c_str());
            std::fputs(ldeasm::kUsage, stderr);
            return 2;
        } else if (!haveInput) {
            input = a;
            haveInput = true;
        } else {
            std::fputs(ldeasm::kUsage, stderr);
            return 2;
        }
    }
    if (!haveInput) {
        std::fputs(ldeasm::kUsage, stderr);
        return 2;
    }
    std::string source, bytes, error;
    if (!toolio::ReadInput(input, source, error))
        return toolio::Fail("ldeasm", error);
    // Checked ahead of assembling, so a refused output is reported before any error in the source.
    if (!toolio::CheckOutput(output, error))
        return toolio::Fail("ldeasm", error);
    // The message already names the line, and the input name goes in front of it. Writing comes
    // after this, so a source with errors doesn't reach WriteOutput.
    if (!ldeasm::Assemble(source, bytes, error))
        return toolio::Fail("ldeasm", input + ": " + error);
    if (!toolio::WriteOutput(output, bytes, error))
        return toolio::Fail("ldeasm", error);
    return 0;
}
