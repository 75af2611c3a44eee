#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/graphics/Color.h"
#include "platform/graphics/Types.h"

class TCanvas;

enum TTransparentMode { tmAuto, tmFixed };

// A device-independent picture of 32-bit pixels ($00RRGGBB), rows from the top. It reads BMP
// files of 1, 4, 8, 16, 24 and 32 bits per pixel (palettes, bottom-up and top-down rows,
// RLE4 and RLE8) and writes 24-bit BMP files.
class TBitmap {
public:
    TBitmap();
    TBitmap(int width, int height);
    ~TBitmap();
    TBitmap(const TBitmap &) = delete;
    TBitmap &operator=(const TBitmap &) = delete;

    int Width() const { return width_; }
    int Height() const { return height_; }
    bool Empty() const { return width_ <= 0 || height_ <= 0; }
    // A new size keeps the pixels that stay inside it; new pixels are black.
    void SetWidth(int width) { SetSize(width, height_); }
    void SetHeight(int height) { SetSize(width_, height); }
    void SetSize(int width, int height);

    uint32_t *ScanLine(int y) { return pixels_.data() + static_cast<size_t>(y) * width_; }
    const uint32_t *ScanLine(int y) const {
        return pixels_.data() + static_cast<size_t>(y) * width_;
    }
    uint32_t *Bits() { return pixels_.data(); }
    const uint32_t *Bits() const { return pixels_.data(); }
    TColor Pixel(int x, int y) const;

    // The drawing surface of the picture (made on first use, owned by the bitmap).
    TCanvas *Canvas();

    // Reads a BMP file (a program path, resolved without regard to case). On failure the
    // picture is unchanged, false is returned and LastError() says why.
    bool LoadFromFile(std::string_view path);
    bool LoadFromMemory(const void *data, size_t size);
    // Writes a 24-bit BMP file; false when it cannot be written.
    bool SaveToFile(std::string_view path) const;
    std::string SaveToMemory() const;
    const std::string &LastError() const { return error_; }

    // Takes the size, pixels and transparency of another picture.
    void Assign(const TBitmap &other);
    // Makes the picture empty (0 by 0).
    void Clear() { SetSize(0, 0); }

    // Transparency used when the picture is drawn with TCanvas::Draw or by an image control:
    // pixels of the transparent colour are left out. In tmAuto the colour is that of the
    // bottom-left pixel.
    bool Transparent = false;
    TTransparentMode TransparentMode = tmAuto;
    TColor TransparentColor() const;
    void SetTransparentColor(TColor color) {
        transparentColor_ = color;
        TransparentMode = tmFixed;
    }

    // Called with the changed rectangle after each drawing operation on the picture.
    std::function<void(const TRect &)> OnChange;
    void Changed(const TRect &area) {
        if (OnChange)
            OnChange(area);
    }
    void Changed() { Changed(Bounds(0, 0, width_, height_)); }

private:
    int width_ = 0, height_ = 0;
    std::vector<uint32_t> pixels_;
    std::unique_ptr<TCanvas> canvas_;
    std::string error_;
    TColor transparentColor_ = clDefault;
};

namespace platform {

// The pixels of a decoded BMP image.
struct BmpImage {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels; // $00RRGGBB, rows from the top
};

// Decodes the bytes of a BMP file; false with a reason for anything it cannot read.
bool DecodeBmp(const uint8_t *data, size_t size, BmpImage &out, std::string &error);
// The bytes of a 24-bit bottom-up BMP file of the pixels.
std::string EncodeBmp24(int width, int height, const uint32_t *pixels);

} // namespace platform
