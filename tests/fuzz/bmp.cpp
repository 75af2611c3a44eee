// Bitmap files from outside: any bytes give a picture or a clear error, never a fault.
#include <cstddef>
#include <cstdint>

#include "platform/graphics/Bitmap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    TBitmap b;
    if (b.LoadFromMemory(data, size)) {
        // Touch every pixel and write it back out.
        uint32_t sum = 0;
        for (int y = 0; y < b.Height(); ++y)
            for (int x = 0; x < b.Width(); ++x)
                sum += b.ScanLine(y)[x];
        (void)sum;
        if (static_cast<size_t>(b.Width()) * b.Height() < 1u << 20)
            (void)b.SaveToMemory();
    } else if (b.LastError().empty()) {
        __builtin_trap();
    }
    return 0;
}
