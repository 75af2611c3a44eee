/*
 * Turns one picture of an icon file into pixels with alpha in the top byte, rows from the top
 * down. DecodeIcon picks the best directory entry, checks that its parts lie within the data, and
 * wraps the colour part as a BMP so that DecodeBmp can handle the pixel formats. It then adds
 * transparency from the picture's own alpha or from its mask. The output image is not touched
 * until the checks and the BMP decoding have succeeded.
 */
#include "platform/graphics/Icon.h"

#include <fstream>
#include <iterator>

#include "platform/files/Path.h"
#include "platform/graphics/Bitmap.h"

namespace platform {

namespace {

uint32_t Get16(const uint8_t *p) { return p[0] | p[1] << 8; }
// Little-endian. The top byte is made unsigned first, as shifting a value of 0x80 or more by 24
// would not fit a signed int.
uint32_t Get32(const uint8_t *p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
void Put32(uint8_t *p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

} // namespace

bool DecodeIcon(const uint8_t *data, size_t size, IconImage &out, std::string &error) {
    if (size < 6 || Get16(data) != 0 || Get16(data + 2) != 1 || Get16(data + 4) == 0) {
        error = "not an icon file";
        return false;
    }
    const size_t count = Get16(data + 4);
    if (6 + count * 16 > size) {
        error = "icon directory cut short";
        return false;
    }
    // The entry with the most pixels, then the most bits.
    size_t best = count;
    // Pixels count above bits: 48 by 48 at 8 bits scores 2304 * 256 + 8 and beats 32 by 32 at 32
    // bits with 1024 * 256 + 32. A size byte of 0 means 256, and on a tie the earlier entry stays.
    uint64_t bestScore = 0;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t *e = data + 6 + i * 16;
        uint64_t w = e[0] ? e[0] : 256, h = e[1] ? e[1] : 256;
        uint64_t score = (w * h) << 8 | Get16(e + 6);
        if (best == count || score > bestScore) {
            best = i;
            bestScore = score;
        }
    }
    const uint8_t *e = data + 6 + best * 16;
    const uint32_t length = Get32(e + 8), offset = Get32(e + 12);
    // Testing the offset first keeps size - offset from wrapping. The 40 bytes cover the header
    // fields read below.
    if (offset > size || length > size - offset || length < 40) {
        error = "icon picture outside the file";
        return false;
    }
    const uint8_t *dib = data + offset;
    if (dib[0] == 0x89 && dib[1] == 'P') {
        error = "PNG icon pictures are not read";
        return false;
    }
    const uint32_t headerSize = Get32(dib);
    const int32_t width = static_cast<int32_t>(Get32(dib + 4));
    const int32_t doubled = static_cast<int32_t>(Get32(dib + 8));
    const uint32_t bits = Get16(dib + 14), used = Get32(dib + 32);
    if (headerSize < 40 || headerSize > length || width <= 0 || width > 1024 || doubled <= 0 ||
        doubled > 2048 || (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)) {
        error = "unreadable icon header";
        return false;
    }
    // The stored height counts the colour rows and the mask rows together.
    const int32_t height = doubled / 2;
    // A colour count of 0 means the full palette, 256 entries at 8 bits.
    const uint32_t colours = bits <= 8 ? (used ? used : 1u << bits) : 0;
    // Rows are padded to 4 bytes: 17 pixels at 24 bits take 52 bytes, and their mask row takes 4.
    const size_t xorRow = ((static_cast<size_t>(width) * bits + 31) / 32) * 4;
    const size_t andRow = ((static_cast<size_t>(width) + 31) / 32) * 4;
    const size_t pixelStart = headerSize + colours * 4;
    const size_t andStart = pixelStart + xorRow * static_cast<size_t>(height);
    if (pixelStart > length || andStart > length) {
        error = "icon picture cut short";
        return false;
    }
    // The colour image as a BMP file of its own: a file header, the DIB with its true height.
    std::vector<uint8_t> bmp(14 + andStart);
    bmp[0] = 'B';
    bmp[1] = 'M';
    Put32(bmp.data() + 2, static_cast<uint32_t>(bmp.size()));
    Put32(bmp.data() + 10, static_cast<uint32_t>(14 + pixelStart));
    std::copy(dib, dib + andStart, bmp.begin() + 14);
    // With the doubled height left in, the decoder would take the mask for more picture rows.
    Put32(bmp.data() + 14 + 8, static_cast<uint32_t>(height));
    Put32(bmp.data() + 14 + 16, 0); // no compression
    BmpImage image;
    if (!DecodeBmp(bmp.data(), bmp.size(), image, error))
        return false;
    // A mask that is cut short is ignored, and the picture is then opaque unless it has alpha.
    const bool hasMask = andStart + andRow * static_cast<size_t>(height) <= length;
    // A 32-bit picture whose alpha bytes are all 0 would be invisible, so it is treated as having
    // no alpha and uses the mask.
    bool anyAlpha = false;
    if (bits == 32)
        for (int y = 0; y < height && !anyAlpha; ++y)
            for (int x = 0; x < width; ++x)
                if (dib[pixelStart + static_cast<size_t>(y) * xorRow + static_cast<size_t>(x) * 4 + 3]) {
                    anyAlpha = true;
                    break;
                }
    out.width = width;
    out.height = height;
    out.pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    for (int y = 0; y < height; ++y) {
        const int row = height - 1 - y; // DIB rows are bottom-up
        for (int x = 0; x < width; ++x) {
            uint32_t alpha = 255;
            if (anyAlpha) {
                alpha = dib[pixelStart + static_cast<size_t>(row) * xorRow + static_cast<size_t>(x) * 4 + 3];
            } else if (hasMask) {
                uint8_t byte = dib[andStart + static_cast<size_t>(row) * andRow + static_cast<size_t>(x) / 8];
                // A set mask bit means transparent, leftmost pixel in the highest bit: x = 10
                // tests 0x20 of byte 1.
                alpha = (byte & (0x80 >> (x % 8))) ? 0 : 255;
            }
            size_t i = static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
            out.pixels[i] = (image.pixels[i] & 0xFFFFFF) | alpha << 24;
        }
    }
    return true;
}

bool LoadIconFile(std::string_view path, IconImage &out, std::string &error) {
    std::ifstream in(ResolvePath(path), std::ios::binary);
    if (!in) {
        error = "cannot open " + std::string(path);
        return false;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // An empty file arrives with size 0 and is refused before its data is read.
    return DecodeIcon(bytes.data(), bytes.size(), out, error);
}

} // namespace platform
