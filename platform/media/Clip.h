#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TBitmap;

namespace platform::media {

// What a clip holds: its picture size, frame rate and length, and its sound.
struct ClipInfo {
    int width = 0, height = 0;
    int64_t frameUs = 0;    // the length of one frame
    int64_t lengthUs = 0;   // the clip's length from its header (0 when unknown)
    int frames = 0;         // frames the header names (0 when unknown)
    bool hasAudio = false;
    int audioRate = 0, audioChannels = 0; // the sound as handed out: 16-bit, 1 or 2 channels
    std::string codec;
};

// A video clip read from a file through FFmpeg: its frames one after another, each with its
// time stamp and number, and its sound in 16-bit samples as the frames are read. Nothing here
// throws; a failure leaves a reason in Error().
class Clip {
public:
    ~Clip();
    Clip(const Clip &) = delete;
    Clip &operator=(const Clip &) = delete;

    // Opens a file (only plain files are read) and decodes its first frame; null with a
    // reason when the file cannot be opened or holds no picture that decodes.
    static std::unique_ptr<Clip> Open(const std::string &path, std::string &error);
    // The same from bytes in memory (kept by the caller while the clip lives).
    static std::unique_ptr<Clip> OpenMemory(const uint8_t *data, size_t size, std::string &error);

    const ClipInfo &Info() const { return info_; }

    // The frame decoded last: its number (from 0) and its time stamp.
    int FrameIndex() const { return frameIndex_; }
    int64_t FrameUs() const { return frameUs_; }
    // Decodes the next frame; false at the end of the clip or on a failure (then Error() says
    // why: a file cut short that ends before the frames its header names is damaged).
    bool Next();
    // Goes to frame k (0 is the first); false when it cannot be reached.
    bool Seek(int k);
    // Copies the frame decoded last into the picture (sized to the clip).
    void ToBitmap(TBitmap &picture);
    const std::string &Error() const { return error_; }
    bool AtEnd() const { return atEnd_; }

    // The sound read along with the frames since the last call (interleaved 16-bit samples,
    // at most the last ten seconds); a seek drops what was read before it.
    void TakeAudio(std::vector<int16_t> &out);
    // Reads the sound on to the clip's time `untilUs`, keeping the frames read meanwhile for
    // Next (so that a player's sound can run ahead of its pictures).
    void ReadSoundAhead(int64_t untilUs);

private:
    struct State;
    Clip();
    bool Start(std::string &error);
    bool ReadFrame();
    bool ReadPacket();
    void DecodeAudio();
    std::unique_ptr<State> s_;
    ClipInfo info_;
    int frameIndex_ = -1;
    int64_t frameUs_ = 0;
    bool atEnd_ = false;
    std::string error_;
};

} // namespace platform::media
