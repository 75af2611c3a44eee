/*
 * Turns a bitmap into PNG bytes and, on request, a file. EncodePng gathers the rows in one raw
 * buffer, deflates it and wraps it in chunks, whose numbers Put32 writes with the high byte first.
 * An empty string means failure; SavePng tests for it before it opens the target, so a failed
 * encoding leaves an existing file alone.
 */
#include "platform/graphics/Png.h"

#include <zlib.h>

#include <cstdio>
#include <vector>

#include "platform/files/Path.h"

namespace platform {

namespace {

void Put32(std::string &out, uint32_t v) {
    for (int i = 3; i >= 0; --i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void Chunk(std::string &out, const char *type, const std::string &data) {
    Put32(out, static_cast<uint32_t>(data.size()));
    // The checksum covers type and data but not the length, so these two are joined first.
    std::string body(type, 4);
    body += data;
    out += body;
    uLong crc = crc32(0L, Z_NULL, 0);
    crc = crc32(crc, reinterpret_cast<const Bytef *>(body.data()), static_cast<uInt>(body.size()));
    Put32(out, static_cast<uint32_t>(crc));
}

} // namespace

std::string EncodePng(const TBitmap &picture) {
    int w = picture.Width(), h = picture.Height();
    std::string out("\x89PNG\r\n\x1a\n", 8);
    std::string header;
    Put32(header, static_cast<uint32_t>(w));
    Put32(header, static_cast<uint32_t>(h));
    header += std::string("\x08\x02\x00\x00\x00", 5);
    Chunk(out, "IHDR", header);
    std::vector<uint8_t> raw;
    raw.reserve(static_cast<size_t>(h) * (1 + 3 * static_cast<size_t>(w)));
    for (int y = 0; y < h; ++y) {
        // Filter byte 0 says that the row is stored as it is; a 3x2 picture gives 2 * (1 + 9) = 20
        // raw bytes.
        raw.push_back(0);
        const uint32_t *row = picture.ScanLine(y);
        for (int x = 0; x < w; ++x) {
            raw.push_back(static_cast<uint8_t>(row[x] >> 16));
            raw.push_back(static_cast<uint8_t>(row[x] >> 8));
            raw.push_back(static_cast<uint8_t>(row[x]));
        }
    }
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(size, '\0');
    if (compress2(reinterpret_cast<Bytef *>(packed.data()), &size, raw.data(),
                  static_cast<uLong>(raw.size()), 6) != Z_OK)
        return {};
    packed.resize(size);
    Chunk(out, "IDAT", packed);
    Chunk(out, "IEND", {});
    return out;
}

bool SavePng(const TBitmap &picture, std::string_view path) {
    std::string bytes = EncodePng(picture);
    if (bytes.empty())
        return false;
    std::FILE *f = std::fopen(ResolvePath(path).c_str(), "wb");
    if (!f)
        return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // Closing comes first in the test so that it also happens after a short write.
    return (std::fclose(f) == 0) && ok;
}

} // namespace platform
