// bmpwrite: writes a BMP file in a chosen layout from a readable picture source.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/bmpwrite/BmpWriter.h"

namespace {

const char kUsage[] = R"(usage: bmpwrite [--damage KIND:N[:V]]... SOURCE OUTPUT

Source: settings, then "pixels" and the rows from the top ('#' starts a comment):
  size W H                  bits 1|4|8|16|24|32 (default 24)
  rows bottomup|topdown     compression none|rle8|rle4|bitfields
  header 12|40|108|124      palette RRGGBB ... (for 8 bits or fewer)
  pixels                    then palette indexes (decimal, 8 bits or fewer) or RRGGBB (hex)
Damage (after writing): truncate:LEN   byte:OFF:VAL
)";

} // namespace

int main(int argc, char **argv) {
    std::vector<std::string> damages;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--damage" && i + 1 < argc)
            damages.push_back(argv[++i]);
        else if (a == "--help") {
            std::cout << kUsage;
            return 0;
        } else
            files.push_back(a);
    }
    if (files.size() != 2) {
        std::cerr << kUsage;
        return 2;
    }
    std::ifstream in(files[0], std::ios::binary);
    if (!in) {
        std::cerr << "bmpwrite: cannot read " << files[0] << "\n";
        return 1;
    }
    std::ostringstream text;
    text << in.rdbuf();
    bmpwrite::Picture picture;
    std::string error, bytes;
    if (!bmpwrite::ParseSource(text.str(), picture, error) || !bmpwrite::Build(picture, bytes, error)) {
        std::cerr << "bmpwrite: " << files[0] << ": " << error << "\n";
        return 1;
    }
    for (const std::string &d : damages) {
        long a = 0, b = 0;
        if (std::sscanf(d.c_str(), "truncate:%li", &a) == 1 && a >= 0) {
            if (static_cast<size_t>(a) < bytes.size())
                bytes.resize(static_cast<size_t>(a));
        } else if (std::sscanf(d.c_str(), "byte:%li:%li", &a, &b) == 2 && a >= 0) {
            if (static_cast<size_t>(a) >= bytes.size()) {
                std::cerr << "bmpwrite: byte " << a << " is beyond the file\n";
                return 1;
            }
            bytes[a] = static_cast<char>(b);
        } else {
            std::cerr << "bmpwrite: unknown damage " << d << "\n";
            return 2;
        }
    }
    std::ofstream out(files[1], std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::cerr << "bmpwrite: cannot write " << files[1] << "\n";
        return 1;
    }
    return 0;
}
