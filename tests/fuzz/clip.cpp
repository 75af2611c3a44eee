// Video clips from outside: any bytes open as a clip or fail with a reason, and the first
// frames of one that opens decode, or end with a reason, never a fault.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/graphics/Bitmap.h"
#include "platform/media/Clip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string error;
    auto clip = platform::media::Clip::OpenMemory(data, size, error);
    if (!clip) {
        if (error.empty())
            __builtin_trap();
        return 0;
    }
    TBitmap picture;
    std::vector<int16_t> sound;
    for (int k = 0; k < 8; ++k) {
        clip->ToBitmap(picture);
        clip->ReadSoundAhead(clip->FrameUs() + 250000);
        clip->TakeAudio(sound);
        if (picture.Width() != clip->Info().width || picture.Height() != clip->Info().height)
            __builtin_trap();
        if (!clip->Next())
            break;
    }
    if (clip->Info().frames > 1)
        (void)clip->Seek(clip->Info().frames - 1);
    return 0;
}
