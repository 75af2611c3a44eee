// ldeasm: assembles the readable form of a scene script into the compiled form.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>

#include "tools/ldeasm/Assembler.h"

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
        if (a == "-o") {
            if (i + 1 >= argc) {
                std::fputs("ldeasm: -o needs a file\n", stderr);
                return 2;
            }
            output = argv[++i];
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
    std::string source;
    if (input == "-") {
        source.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    } else {
        std::ifstream in(input, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "ldeasm: cannot read %s\n", input.c_str());
            return 1;
        }
        std::ostringstream s;
        s << in.rdbuf();
        source = s.str();
    }
    std::string bytes, error;
    if (!ldeasm::Assemble(source, bytes, error)) {
        std::fprintf(stderr, "ldeasm: %s: %s\n", input.c_str(), error.c_str());
        return 1;
    }
    if (output == "-") {
        std::fwrite(bytes.data(), 1, bytes.size(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    std::ofstream out(output, std::ios::binary | std::ios::trunc);
    if (!out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())) || !out.flush()) {
        std::fprintf(stderr, "ldeasm: cannot write %s\n", output.c_str());
        return 1;
    }
    return 0;
}
