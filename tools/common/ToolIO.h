#pragma once
// Small pieces the content writers share.
#include <cstdint>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>

namespace toolio {

// The whole of a file, or of standard input for "-"; false when the file cannot be read.
inline bool ReadAll(const std::string &path, std::string &out) {
    if (path == "-") {
        out.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
        return true;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream s;
    s << in.rdbuf();
    out = s.str();
    return true;
}

// Little-endian integers appended to a byte string.
inline void Put16(std::string &o, uint32_t v) {
    o.push_back(static_cast<char>(v & 0xFF));
    o.push_back(static_cast<char>((v >> 8) & 0xFF));
}
inline void Put32(std::string &o, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        o.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

} // namespace toolio
