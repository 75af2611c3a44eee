// Reading and writing BMP files.
#include "platform/graphics/Bitmap.h"

#include <cstring>

namespace platform {

namespace {

// BMP numbers are stored low byte first. Building them byte by byte works at odd addresses and on
// hosts of either byte order: 0x36, 0x04 gives 0x0436.
uint16_t U16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t *p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
int32_t S32(const uint8_t *p) { return static_cast<int32_t>(U32(p)); }

void Put16(std::string &out, uint16_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}
void Put32(std::string &out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

constexpr uint32_t BI_RGB = 0, BI_RLE8 = 1, BI_RLE4 = 2, BI_BITFIELDS = 3, BI_ALPHABITFIELDS = 6;
constexpr int kMaxSide = 32768;

// One colour channel described by a bit mask.
struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    // The largest value of the channel once shifted down, 31 for five bits. Zero marks a missing
    // channel, which Value reads as 0.
    uint32_t max = 0;
    // Splits a mask into its position and range: 0x7C00 gives shift 10, max 31 and the same mask
    // back.
    void Set(uint32_t m) {
        mask = m;
        shift = 0;
        max = 0;
        // The search for the lowest set bit below would never end on a zero mask.
        if (!m)
            return;
        while (!((m >> shift) & 1))
            ++shift;
        max = m >> shift;
        // Keep only the contiguous low part of the mask.
        uint32_t contiguous = 0;
        // Stops at the first gap: 0x0F0F keeps its low four ones, so max is 15 and the mask
        // becomes 0x0F.
        while (max & 1) {
            contiguous = (contiguous << 1) | 1;
            max >>= 1;
        }
        max = contiguous;
        mask = contiguous << shift;
    }
    uint32_t Value(uint32_t raw) const {
        if (!max)
            return 0;
        // Wide masks need the 64 bits, as the product with 255 can pass 32. Adding half of max
        // rounds to the nearest: 16 of 31 gives 4095 / 31 = 132, and 31 gives 255.
        uint64_t v = (raw & mask) >> shift;
        return static_cast<uint32_t>((v * 255 + max / 2) / max);
    }
};

// Decodes one BMP held in memory: Run checks the header, sets up masks or palette, finds the pixel
// data and then decodes it. Offsets and counts come from the file, so each is compared with size_
// before it is used to read. The refusals all come before the first write to out_, and the data,
// the image and the error text must outlive the object.
class Decoder {
public:
    Decoder(const uint8_t *data, size_t size, BmpImage &out, std::string &error)
        : data_(data), size_(size), out_(out), error_(error) {}

    bool Run() {
        // 14 bytes of file header and 12 of the smallest bitmap header, which covers the fixed
        // reads below.
        if (size_ < 14 + 12)
            return Fail("the file is too short for a bitmap");
        if (data_[0] != 'B' || data_[1] != 'M')
            return Fail("the file is not a bitmap (no BM signature)");
        uint32_t offBits = U32(data_ + 10);
        uint32_t headerSize = U32(data_ + 14);
        // Comparing with size_ - 14 avoids a sum that could wrap; the length test above keeps the
        // subtraction from going below zero.
        if (headerSize < 12 || headerSize > size_ - 14)
            return Fail("the bitmap header is damaged");
        const uint8_t *h = data_ + 14;
        int32_t width, height;
        uint32_t compression = BI_RGB, colorsUsed = 0;
        size_t paletteEntry = 4;
        // The short header has 16-bit sides and three-byte palette entries. Its height is read as
        // signed, so a negative one means top-down rows here as well.
        if (headerSize == 12) {
            width = U16(h + 4);
            height = static_cast<int16_t>(U16(h + 6));
            bits_ = U16(h + 10);
            paletteEntry = 3;
        } else {
            if (headerSize < 16)
                return Fail("the bitmap header is damaged");
            width = S32(h + 4);
            height = S32(h + 8);
            bits_ = U16(h + 14);
            // A field past the end of a shorter header is not read and keeps its default: no
            // compression, full palette.
            if (headerSize >= 20)
                compression = U32(h + 16);
            if (headerSize >= 36)
                colorsUsed = U32(h + 32);
        }
        size_t paletteAt = 14 + headerSize;
        if (compression == BI_BITFIELDS || compression == BI_ALPHABITFIELDS) {
            if (bits_ != 16 && bits_ != 32)
                return Fail("bit fields need 16 or 32 bits per pixel");
            const uint8_t *masks;
            // Headers of 52 bytes or more hold the masks themselves. With shorter ones the masks
            // follow the header, and the palette position moves on behind them.
            if (headerSize >= 52) {
                masks = h + 40;
            } else {
                size_t n = compression == BI_ALPHABITFIELDS ? 16 : 12;
                if (paletteAt + n > size_)
                    return Fail("the bitmap's colour masks are missing");
                masks = data_ + paletteAt;
                paletteAt += n;
            }
            red_.Set(U32(masks));
            green_.Set(U32(masks + 4));
            blue_.Set(U32(masks + 8));
        } else if (compression == BI_RGB) {
            // Without masks in the file, 16 bits split into five per colour, and 32 bits use the
            // low three bytes and ignore the top one.
            if (bits_ == 16) {
                red_.Set(0x7C00);
                green_.Set(0x03E0);
                blue_.Set(0x001F);
            } else if (bits_ == 32) {
                red_.Set(0x00FF0000);
                green_.Set(0x0000FF00);
                blue_.Set(0x000000FF);
            }
        } else if (compression == BI_RLE8) {
            if (bits_ != 8)
                return Fail("RLE8 compression needs 8 bits per pixel");
        } else if (compression == BI_RLE4) {
            if (bits_ != 4)
                return Fail("RLE4 compression needs 4 bits per pixel");
        } else {
            return Fail("the bitmap's compression " + std::to_string(compression) +
                        " is not supported");
        }
        if (bits_ != 1 && bits_ != 4 && bits_ != 8 && bits_ != 16 && bits_ != 24 && bits_ != 32)
            return Fail("a bitmap of " + std::to_string(bits_) + " bits per pixel is not supported");

        bool topDown = height < 0;
        if (topDown) {
            if (compression == BI_RLE8 || compression == BI_RLE4)
                return Fail("a compressed bitmap cannot be stored top-down");
            // The lowest 32-bit number has no positive counterpart, so negating it would overflow.
            if (height == INT32_MIN)
                return Fail("the bitmap's height is damaged");
            height = -height;
        }
        if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide)
            return Fail("the bitmap's size " + std::to_string(width) + " x " +
                        std::to_string(height) + " is not supported");
        width_ = width;
        height_ = height;

        if (bits_ <= 8) {
            // Zero stands for a full palette, 16 colours at 4 bits. A larger count is cut to that,
            // and a file that ends early shortens it further.
            uint32_t count = colorsUsed ? colorsUsed : (1u << bits_);
            if (count > (1u << bits_))
                count = 1u << bits_;
            size_t available = paletteAt <= size_ ? (size_ - paletteAt) / paletteEntry : 0;
            if (count > available)
                count = static_cast<uint32_t>(available);
            if (count == 0)
                return Fail("the bitmap's palette is missing");
            // Always 256 entries, so an index byte cannot point outside at any depth. Colours the
            // file does not give are black.
            palette_.assign(256, 0);
            for (uint32_t i = 0; i < count; ++i) {
                const uint8_t *e = data_ + paletteAt + i * paletteEntry;
                palette_[i] = (static_cast<uint32_t>(e[2]) << 16) | (e[1] << 8) | e[0];
            }
            paletteAt += count * paletteEntry;
        }
        size_t pixelsAt = offBits;
        // An offset that points into the headers cannot be right, so the pixels are taken to
        // follow the palette.
        if (pixelsAt == 0 || pixelsAt < 14 + 12)
            pixelsAt = paletteAt;
        if (pixelsAt > size_)
            return Fail("the bitmap's pixel data is missing");

        if (compression == BI_RLE8 || compression == BI_RLE4) {
            // A few bytes of run codes can claim a huge picture, so memory is tied to the data:
            // 4,194,304 pixels, or 256 for each byte if that is more. A picture of 32768 by 32768
            // thus needs at least 4 MB of data.
            size_t limit = std::max<size_t>(size_t(1) << 22, (size_ - pixelsAt) * 256);
            if (static_cast<size_t>(width_) * height_ > limit)
                return Fail("the compressed bitmap is too large for its data");
            // Pixels that the codes skip or never reach keep palette colour 0.
            out_.pixels.assign(static_cast<size_t>(width_) * height_, palette_[0]);
            DecodeRle(data_ + pixelsAt, size_ - pixelsAt, compression == BI_RLE4);
        } else {
            // Rows are padded to whole groups of four bytes: 3 pixels of 24 bits are 72 bits,
            // which rounds up to 3 groups or 12 bytes.
            size_t stride = ((static_cast<size_t>(width_) * bits_ + 31) / 32) * 4;
            if (stride * height_ > size_ - pixelsAt)
                return Fail("the bitmap's pixel data is cut short");
            out_.pixels.resize(static_cast<size_t>(width_) * height_);
            for (int row = 0; row < height_; ++row) {
                // Unless the height was negative, the first stored row is the bottom one and goes
                // to height_ - 1.
                int y = topDown ? row : height_ - 1 - row;
                DecodeRow(data_ + pixelsAt + row * stride, &out_.pixels[static_cast<size_t>(y) * width_]);
            }
        }
        out_.width = width_;
        out_.height = height_;
        return true;
    }

private:
    bool Fail(const std::string &why) {
        error_ = why;
        return false;
    }

    void DecodeRow(const uint8_t *src, uint32_t *dst) {
        switch (bits_) {
        case 1:
            // The leftmost pixel is in the highest bit: x = 10 reads byte 1 shifted right by 5.
            for (int x = 0; x < width_; ++x)
                dst[x] = palette_[(src[x >> 3] >> (7 - (x & 7))) & 1];
            break;
        case 4:
            // Two pixels share a byte, the even x in the upper half.
            for (int x = 0; x < width_; ++x)
                dst[x] = palette_[(x & 1) ? (src[x >> 1] & 0x0F) : (src[x >> 1] >> 4)];
            break;
        case 8:
            for (int x = 0; x < width_; ++x)
                dst[x] = palette_[src[x]];
            break;
        case 16:
            for (int x = 0; x < width_; ++x)
                dst[x] = Fields(U16(src + 2 * x));
            break;
        case 24:
            for (int x = 0; x < width_; ++x) {
                const uint8_t *p = src + 3 * x;
                dst[x] = (static_cast<uint32_t>(p[2]) << 16) | (p[1] << 8) | p[0];
            }
            break;
        case 32:
            for (int x = 0; x < width_; ++x)
                dst[x] = Fields(U32(src + 4 * x));
            break;
        }
    }

    uint32_t Fields(uint32_t raw) const {
        return (red_.Value(raw) << 16) | (green_.Value(raw) << 8) | blue_.Value(raw);
    }

    // Takes y from the bottom and drops points outside the picture, so a run may go past the end
    // of a row without writing into the next.
    void Set(int x, int y, unsigned index) {
        if (x >= 0 && x < width_ && y >= 0 && y < height_)
            out_.pixels[static_cast<size_t>(height_ - 1 - y) * width_ + x] = palette_[index & 0xFF];
    }

    // Rows are counted from the bottom. Data that ends early ends the picture.
    void DecodeRle(const uint8_t *p, size_t n, bool four) {
        size_t i = 0;
        int x = 0, y = 0;
        while (i + 1 < n && y < height_) {
            // Codes come in pairs. A count above zero repeats the value; a count of zero makes the
            // second byte a command or the length of a literal run.
            unsigned count = p[i], value = p[i + 1];
            i += 2;
            if (count > 0) {
                // With 4 bits the two halves of the value take turns: count 5 and value 0x12 give
                // 1, 2, 1, 2, 1.
                for (unsigned k = 0; k < count; ++k, ++x)
                    Set(x, y, four ? ((k & 1) ? (value & 0x0F) : (value >> 4)) : value);
                continue;
            }
            if (value == 0) { // end of line
                x = 0;
                ++y;
            } else if (value == 1) { // end of picture
                break;
            } else if (value == 2) { // delta
                if (i + 1 >= n)
                    break;
                // Both distances are unsigned, so a delta moves right and up but never back.
                x += p[i];
                y += p[i + 1];
                i += 2;
            } else { // absolute run
                size_t bytes = four ? (value + 1) / 2 : value;
                // Literal runs fill an even number of bytes: 5 pixels of 4 bits take 3 bytes and 1
                // of padding. The check below leaves the padding out, so a last run that lacks it
                // is still decoded.
                size_t padded = (bytes + 1) & ~size_t(1);
                if (i + bytes > n)
                    break;
                for (unsigned k = 0; k < value; ++k, ++x) {
                    unsigned v = four ? ((k & 1) ? (p[i + k / 2] & 0x0F) : (p[i + k / 2] >> 4))
                                      : p[i + k];
                    Set(x, y, v);
                }
                i += padded;
            }
        }
    }

    const uint8_t *data_;
    size_t size_;
    BmpImage &out_;
    std::string &error_;
    int width_ = 0, height_ = 0;
    unsigned bits_ = 0;
    std::vector<uint32_t> palette_;
    Channel red_, green_, blue_;
};

} // namespace

bool DecodeBmp(const uint8_t *data, size_t size, BmpImage &out, std::string &error) {
    // Decoding goes into a local image, which leaves the caller's unchanged on failure.
    BmpImage image;
    Decoder decoder(data, size, image, error);
    if (!decoder.Run())
        return false;
    out = std::move(image);
    return true;
}

std::string EncodeBmp24(int width, int height, const uint32_t *pixels) {
    if (width < 0)
        width = 0;
    if (height < 0)
        height = 0;
    uint32_t stride = ((static_cast<uint32_t>(width) * 24 + 31) / 32) * 4;
    uint32_t imageSize = stride * static_cast<uint32_t>(height);
    std::string out;
    out.reserve(54 + imageSize);
    out += "BM";
    Put32(out, 54 + imageSize);
    Put32(out, 0);
    // The pixels start right behind the headers, 14 + 40 bytes.
    Put32(out, 54);
    Put32(out, 40);
    Put32(out, static_cast<uint32_t>(width));
    // A positive height announces rows from the bottom up, which the loop below delivers by
    // starting at the last one.
    Put32(out, static_cast<uint32_t>(height));
    Put16(out, 1);
    Put16(out, 24);
    Put32(out, BI_RGB);
    Put32(out, imageSize);
    Put32(out, 3780);
    Put32(out, 3780);
    Put32(out, 0);
    Put32(out, 0);
    // One buffer serves all rows. The bytes past 3 * width are never written and stay zero as
    // padding: a width of 3 uses 9 of its 12 bytes.
    std::string row(stride, '\0');
    for (int y = height - 1; y >= 0; --y) {
        const uint32_t *src = pixels + static_cast<size_t>(y) * width;
        for (int x = 0; x < width; ++x) {
            // The file wants blue first, then green and red.
            row[3 * x] = static_cast<char>(src[x] & 0xFF);
            row[3 * x + 1] = static_cast<char>((src[x] >> 8) & 0xFF);
            row[3 * x + 2] = static_cast<char>((src[x] >> 16) & 0xFF);
        }
        out += row;
    }
    return out;
}

} // namespace platform
