/*
 * Holds a picture as one packed block of 32-bit pixels and carries it to and from BMP data. Pixel
 * x, y lies at index y * width + x, so the size and the block must change together. A file is read
 * whole and passed to the memory loader, which decodes into a separate image and takes it over
 * only on success. A resize, load or assignment that goes through reports the whole area to
 * OnChange.
 */
#include "platform/graphics/Bitmap.h"

#include <cstdio>

#include "platform/files/Path.h"
#include "platform/graphics/Canvas.h"

TBitmap::TBitmap() = default;

TBitmap::TBitmap(int width, int height) { SetSize(width, height); }

TBitmap::~TBitmap() = default;

void TBitmap::SetSize(int width, int height) {
    if (width < 0)
        width = 0;
    if (height < 0)
        height = 0;
    if (width == width_ && height == height_)
        return;
    // Rows start at other offsets once the width changes, so they are copied one by one. Going
    // from 4 by 4 to 6 by 3 keeps 4 by 3 pixels, and row 1 moves from index 4 to index 6.
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height, 0);
    int w = std::min(width, width_), h = std::min(height, height_);
    for (int y = 0; y < h; ++y)
        std::copy_n(pixels_.data() + static_cast<size_t>(y) * width_, w,
                    pixels.data() + static_cast<size_t>(y) * width);
    pixels_.swap(pixels);
    width_ = width;
    height_ = height;
    Changed();
}

TColor TBitmap::Pixel(int x, int y) const {
    // Outside the picture the result is -1 instead of a read past the block.
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        return -1;
    return PixelToColor(pixels_[static_cast<size_t>(y) * width_ + x]);
}

TCanvas *TBitmap::Canvas() {
    if (!canvas_)
        canvas_ = std::make_unique<TCanvas>(this);
    return canvas_.get();
}

bool TBitmap::LoadFromFile(std::string_view path) {
    std::string resolved = platform::ResolvePath(path);
    std::FILE *f = std::fopen(resolved.c_str(), "rb");
    if (!f) {
        error_ = std::string(path) + ": the file cannot be opened";
        return false;
    }
    std::string bytes;
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        bytes.append(buffer, n);
    bool readError = std::ferror(f) != 0;
    std::fclose(f);
    if (readError) {
        error_ = std::string(path) + ": the file cannot be read";
        return false;
    }
    if (!LoadFromMemory(bytes.data(), bytes.size())) {
        // The memory loader has left its reason in error_; the path is put in front of it.
        error_ = std::string(path) + ": " + error_;
        return false;
    }
    return true;
}

bool TBitmap::LoadFromMemory(const void *data, size_t size) {
    platform::BmpImage image;
    if (!platform::DecodeBmp(static_cast<const uint8_t *>(data), size, image, error_))
        return false;
    width_ = image.width;
    height_ = image.height;
    pixels_ = std::move(image.pixels);
    error_.clear();
    Changed();
    return true;
}

std::string TBitmap::SaveToMemory() const {
    return platform::EncodeBmp24(width_, height_, pixels_.data());
}

bool TBitmap::SaveToFile(std::string_view path) const {
    std::string bytes = SaveToMemory();
    std::string resolved = platform::ResolvePath(path);
    std::FILE *f = std::fopen(resolved.c_str(), "wb");
    if (!f)
        return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // The file is closed even after a short write, and the close counts too, since buffered bytes
    // may fail to reach the disk only then.
    ok = (std::fclose(f) == 0) && ok;
    return ok;
}

void TBitmap::Assign(const TBitmap &other) {
    if (&other == this)
        return;
    width_ = other.width_;
    height_ = other.height_;
    pixels_ = other.pixels_;
    Transparent = other.Transparent;
    TransparentMode = other.TransparentMode;
    transparentColor_ = other.transparentColor_;
    Changed();
}

TColor TBitmap::TransparentColor() const {
    // A fixed colour of clDefault counts as unset and falls through to the bottom-left pixel.
    if (TransparentMode == tmFixed && transparentColor_ != clDefault)
        return transparentColor_;
    if (Empty())
        return clDefault;
    return Pixel(0, height_ - 1);
}
