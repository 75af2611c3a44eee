#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Wave sounds with the system's flags: one sound plays at a time.
constexpr unsigned SND_SYNC = 0x0000;      // play to the end before returning
constexpr unsigned SND_ASYNC = 0x0001;     // return at once
constexpr unsigned SND_NODEFAULT = 0x0002; // no default sound (there is none here anyway)
constexpr unsigned SND_LOOP = 0x0008;      // repeat until stopped (with SND_ASYNC)
constexpr unsigned SND_NOSTOP = 0x0010;    // do not interrupt a playing sound

// Plays a WAV file (a program path, resolved without regard to case) with the flags; a null
// path stops the playing sound. False when the file cannot be read or played, or when
// SND_NOSTOP finds a sound playing.
bool sndPlaySoundA(const char *path, unsigned flags);

namespace platform {

// A decoded sound, in the output's format.
struct SoundClip {
    std::vector<uint8_t> samples;
    uint32_t durationMs = 0;
};

// Where sounds go: the SDL audio device, or nowhere (tests), both keeping the one current sound.
class SoundOutput {
public:
    virtual ~SoundOutput() = default;
    virtual const char *Name() const = 0;
    // Reads a WAV file into a clip in the output's format; false with a reason.
    virtual bool Load(const std::string &file, SoundClip &clip, std::string &error) = 0;
    // Replaces the current sound.
    virtual bool Start(std::shared_ptr<const SoundClip> clip, bool loop) = 0;
    virtual void Stop() = 0;
    virtual bool Playing() = 0;
    // Waits until the current sound has ended (at most maxMs).
    virtual void WaitEnd(uint32_t maxMs) = 0;
};

// The output in use: SDL audio unless the headless backend runs or one was set.
SoundOutput &CurrentSoundOutput();
void SetSoundOutput(std::unique_ptr<SoundOutput> output);
// SDL audio through SDL_AUDIODRIVER (dummy and disk drivers included); throws
// std::runtime_error when no audio device can be opened.
std::unique_ptr<SoundOutput> MakeSdlSoundOutput();
// Plays nothing; a sound "plays" for its length on the clock in use.
std::unique_ptr<SoundOutput> MakeSilentSoundOutput();

} // namespace platform
