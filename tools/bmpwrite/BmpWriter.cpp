/*
 * Turns a text description of a picture into a complete BMP file in memory. ParseSource reads
 * settings and then pixels into a Picture, and Build encodes that Picture as headers, colour
 * masks, palette and pixel data, using EncodeRow for the run-length forms. Pixels stay in reading
 * order, top row first, until Build puts them in file order. Build indexes the pixels without
 * checking their number, so it needs a Picture whose size and pixel count ParseSource has
 * accepted. Both report failure by returning false with a message in the error string.
 */
#include "tools/common/ToolIO.h"
#include "tools/bmpwrite/BmpWriter.h"

#include <sstream>

namespace bmpwrite {

namespace {

using toolio::Put16;
using toolio::Put32;

// One row of RLE data (rows are written bottom-up by the caller).
void EncodeRow(const std::vector<unsigned> &row, bool four, std::string &out) {
    size_t i = 0, n = row.size();
    while (i < n) {
        size_t run = 1;
        if (!four) {
            // Counts are stored in one byte, so a longer run is split at 255.
            while (i + run < n && run < 255 && row[i + run] == row[i])
                ++run;
        } else {
            // A run of alternating pair (a, b) with a == b counted as equal pixels.
            while (i + run < n && run < 255 && row[i + run] == row[i])
                ++run;
        }
        // The last one or two pixels also go out as counted runs, because a literal run cannot be
        // shorter than three.
        if (run >= 2 || n - i < 3) {
            out.push_back(static_cast<char>(run));
            // A 4-bit run alternates between the two halves of its value byte, so both halves get
            // the same colour.
            unsigned v = four ? ((row[i] & 0x0F) << 4) | (row[i] & 0x0F) : row[i];
            out.push_back(static_cast<char>(v));
            i += run;
            continue;
        }
        // Absolute run: pixels up to the next repeat, at least 3.
        size_t len = 1;
        // Stops in front of two equal neighbours, so that they can form a counted run of their
        // own.
        while (i + len < n && len < 255 && !(i + len + 1 < n && row[i + len] == row[i + len + 1]))
            ++len;
        // After a zero byte, the values 0, 1 and 2 mean end of row, end of picture and a move, so
        // a literal length below 3 would be read as a command. One pixel goes out as a run of 1
        // and the search starts again at the next.
        if (len < 3) {
            out.push_back(1);
            unsigned v = four ? ((row[i] & 0x0F) << 4) : row[i];
            out.push_back(static_cast<char>(v));
            i += 1;
            continue;
        }
        out.push_back(0);
        out.push_back(static_cast<char>(len));
        size_t bytes = 0;
        if (four) {
            for (size_t k = 0; k < len; k += 2) {
                unsigned hi = row[i + k] & 0x0F;
                // Two pixels share a byte, the left one in the upper half. With an odd length the
                // last lower half is filled with zero.
                unsigned lo = k + 1 < len ? row[i + k + 1] & 0x0F : 0;
                out.push_back(static_cast<char>((hi << 4) | lo));
                ++bytes;
            }
        } else {
            for (size_t k = 0; k < len; ++k)
                out.push_back(static_cast<char>(row[i + k]));
            bytes = len;
        }
        // Literal data must end on a 16-bit boundary. Five 4-bit pixels take three bytes, so one
        // zero follows; the length byte still says 5.
        if (bytes & 1)
            out.push_back(0);
        i += len;
    }
}

} // namespace

bool ParseSource(const std::string &text, Picture &out, std::string &error) {
    std::istringstream in(text);
    std::string line;
    int number = 0;
    bool inPixels = false;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // A '#' starts a comment anywhere in a line, so colours have to be written without one.
        size_t hash = line.find('#');
        if (hash != std::string::npos)
            line.erase(hash);
        std::istringstream words(line);
        std::string key;
        if (!(words >> key))
            continue;
        // Returns false so that a caller can set the message and leave in one statement.
        auto fail = [&](const std::string &why) {
            error = "line " + std::to_string(number) + ": " + why;
            return false;
        };
        if (inPixels) {
            // Reads the line again from its start, because the first word, itself a pixel, has
            // already been taken as the key.
            std::istringstream values(line);
            std::string v;
            while (values >> v) {
                char *end = nullptr;
                // The bit depth decides the number base: "10" is palette index 10 at 8 bits but
                // colour 0x10 at 24. Settings are no longer recognised once pixels begin, so the
                // depth is settled by now.
                unsigned long value = out.bits <= 8 ? std::strtoul(v.c_str(), &end, 10) : std::strtoul(v.c_str(), &end, 16);
                if (!end || *end)
                    return fail("bad pixel " + v);
                out.pixels.push_back(static_cast<uint32_t>(value));
            }
            continue;
        }
        if (key == "size") {
            if (!(words >> out.width >> out.height))
                return fail("size needs a width and a height");
        } else if (key == "bits") {
            // Only stored here; Build refuses depths it cannot write.
            words >> out.bits;
        } else if (key == "rows") {
            std::string v;
            words >> v;
            if (v != "topdown" && v != "bottomup")
                return fail("rows is topdown or bottomup");
            out.topDown = v == "topdown";
        } else if (key == "compression") {
            words >> out.compression;
        } else if (key == "header") {
            words >> out.header;
        } else if (key == "palette") {
            std::string v;
            // Colours are appended, so a long palette may be spread over several palette lines.
            while (words >> v)
                out.palette.push_back(static_cast<uint32_t>(std::strtoul(v.c_str(), nullptr, 16)));
        } else if (key == "pixels") {
            inPixels = true;
        } else {
            return fail("unknown setting " + key);
        }
    }
    // Catches a source without a size line, since both fields start at 0, and keeps negative sizes
    // out of the unsigned product below.
    if (out.width <= 0 || out.height <= 0) {
        error = "no size";
        return false;
    }
    if (out.pixels.size() != static_cast<size_t>(out.width) * out.height) {
        error = "the pixels do not fill the size (" + std::to_string(out.pixels.size()) + " given)";
        return false;
    }
    return true;
}

bool Build(const Picture &p, std::string &bytes, std::string &error) {
    bool rle8 = p.compression == "rle8", rle4 = p.compression == "rle4";
    bool fields = p.compression == "bitfields";
    if (rle8 && p.bits != 8) {
        error = "rle8 needs 8 bits";
        return false;
    }
    if (rle4 && p.bits != 4) {
        error = "rle4 needs 4 bits";
        return false;
    }
    if (p.header != 12 && p.header != 40 && p.header != 108 && p.header != 124) {
        error = "header is 12, 40, 108 or 124";
        return false;
    }
    bool core = p.header == 12;
    std::string data;
    if (rle8 || rle4) {
        // Run-length rows are stored from the bottom up. Each ends with 00 00, except the last one
        // stored, the top row, which ends the picture with 00 01.
        for (int row = p.height - 1; row >= 0; --row) {
            std::vector<unsigned> r(p.pixels.begin() + static_cast<long>(row) * p.width,
                                    p.pixels.begin() + static_cast<long>(row + 1) * p.width);
            EncodeRow(r, rle4, data);
            data.push_back(0);
            data.push_back(row == 0 ? 1 : 0);
        }
    } else {
        // Rows are padded to a multiple of four bytes. Three pixels of 24 bits are 72 bits, so (72
        // + 31) / 32 = 3 words, or 12 bytes, of which 9 hold pixels.
        size_t stride = ((static_cast<size_t>(p.width) * p.bits + 31) / 32) * 4;
        for (int i = 0; i < p.height; ++i) {
            int row = p.topDown ? i : p.height - 1 - i;
            // Starting from zeros fills the padding and lets the 1-bit and 4-bit cases add their
            // pixels with OR.
            std::string line(stride, '\0');
            for (int x = 0; x < p.width; ++x) {
                uint32_t v = p.pixels[static_cast<size_t>(row) * p.width + x];
                switch (p.bits) {
                case 1:
                    // The leftmost pixel is the highest bit of a byte: x = 9 sets 0x40 in byte 1.
                    if (v & 1)
                        line[x / 8] = static_cast<char>(line[x / 8] | (0x80 >> (x % 8)));
                    break;
                case 4:
                    line[x / 2] = static_cast<char>(line[x / 2] | ((v & 0x0F) << ((x % 2) ? 0 : 4)));
                    break;
                case 8:
                    line[x] = static_cast<char>(v);
                    break;
                case 16: {
                    // Keeps the top bits of each colour part. FF8000 becomes FC00 with bitfields
                    // (5, 6 and 5 bits) and 7E00 without (5 bits each). The first form must match
                    // the masks written further down.
                    uint32_t w = fields ? (((v >> 19) & 0x1F) << 11) | (((v >> 10) & 0x3F) << 5) | ((v >> 3) & 0x1F)
                                        : (((v >> 19) & 0x1F) << 10) | (((v >> 11) & 0x1F) << 5) | ((v >> 3) & 0x1F);
                    line[2 * x] = static_cast<char>(w & 0xFF);
                    line[2 * x + 1] = static_cast<char>(w >> 8);
                    break;
                }
                case 24:
                    // Blue comes first in the file, the reverse of the RRGGBB notation.
                    line[3 * x] = static_cast<char>(v & 0xFF);
                    line[3 * x + 1] = static_cast<char>((v >> 8) & 0xFF);
                    line[3 * x + 2] = static_cast<char>((v >> 16) & 0xFF);
                    break;
                case 32:
                    line[4 * x] = static_cast<char>(v & 0xFF);
                    line[4 * x + 1] = static_cast<char>((v >> 8) & 0xFF);
                    line[4 * x + 2] = static_cast<char>((v >> 16) & 0xFF);
                    line[4 * x + 3] = static_cast<char>(0xFF);
                    break;
                default:
                    // Only uncompressed layouts get here; the run-length ones had their depth
                    // checked at the top.
                    error = "bits is 1, 4, 8, 16, 24 or 32";
                    return false;
                }
            }
            data += line;
        }
    }
    std::string palette;
    if (p.bits <= 8) {
        for (uint32_t c : p.palette) {
            palette.push_back(static_cast<char>(c & 0xFF));
            palette.push_back(static_cast<char>((c >> 8) & 0xFF));
            palette.push_back(static_cast<char>((c >> 16) & 0xFF));
            // The 12-byte header goes with three-byte palette entries; the others need a fourth,
            // zero byte.
            if (!core)
                palette.push_back(0);
        }
    }
    std::string masks;
    // With a 40-byte header the masks follow as a separate block. The longer headers have room for
    // them inside and get them below.
    if (fields && p.header == 40) {
        if (p.bits == 16) {
            Put32(masks, 0xF800);
            Put32(masks, 0x07E0);
            Put32(masks, 0x001F);
        } else {
            Put32(masks, 0x00FF0000);
            Put32(masks, 0x0000FF00);
            Put32(masks, 0x000000FF);
        }
    }
    // Pixel data starts after the 14-byte file header, the picture header, the masks and the
    // palette. For 8 bits with two colours and a 40-byte header that is 14 + 40 + 8 = 62.
    uint32_t offBits = 14 + static_cast<uint32_t>(p.header + masks.size() + palette.size());
    // Cleared only after the last check, so a failed call leaves the caller's bytes as they were.
    bytes.clear();
    bytes += "BM";
    Put32(bytes, offBits + static_cast<uint32_t>(data.size()));
    Put32(bytes, 0);
    Put32(bytes, offBits);
    Put32(bytes, static_cast<uint32_t>(p.header));
    if (core) {
        Put16(bytes, static_cast<uint32_t>(p.width));
        Put16(bytes, static_cast<uint32_t>(p.height));
        Put16(bytes, 1);
        Put16(bytes, static_cast<uint32_t>(p.bits));
    } else {
        Put32(bytes, static_cast<uint32_t>(p.width));
        // A negative height tells readers that the top row comes first, matching the row order
        // chosen above.
        Put32(bytes, static_cast<uint32_t>(p.topDown ? -p.height : p.height));
        Put16(bytes, 1);
        Put16(bytes, static_cast<uint32_t>(p.bits));
        Put32(bytes, rle8 ? 1 : rle4 ? 2 : fields ? 3 : 0);
        Put32(bytes, static_cast<uint32_t>(data.size()));
        Put32(bytes, 3780);
        Put32(bytes, 3780);
        Put32(bytes, p.bits <= 8 ? static_cast<uint32_t>(p.palette.size()) : 0);
        Put32(bytes, 0);
        if (p.header >= 108) {
            // Colour masks, then colour space fields left zero.
            uint32_t r = p.bits == 16 ? 0xF800 : 0x00FF0000, g = p.bits == 16 ? 0x07E0 : 0x0000FF00,
                     b = p.bits == 16 ? 0x001F : 0x000000FF;
            Put32(bytes, fields ? r : 0);
            Put32(bytes, fields ? g : 0);
            Put32(bytes, fields ? b : 0);
            Put32(bytes, 0);
            // The 40 bytes of basic fields and four masks make 56, so zeros fill the remaining 52
            // or 68 bytes of the header.
            bytes.append(static_cast<size_t>(p.header - 56), '\0');
        }
    }
    // This order must match the sum in offBits, or readers would look for the pixels in the wrong
    // place.
    bytes += masks;
    bytes += palette;
    bytes += data;
    return true;
}

} // namespace bmpwrite
