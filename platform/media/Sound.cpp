#include "platform/media/Sound.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <stdexcept>

#include "platform/Observer.h"
#include "platform/files/Clock.h"
#include "platform/files/Path.h"
#include "platform/forms/Backend.h"

namespace platform {

namespace {

constexpr int kRate = 44100;
constexpr int kChannels = 2;
constexpr SDL_AudioFormat kFormat = AUDIO_S16SYS;

// Reads a WAV file and converts it to the given format.
bool DecodeWave(const std::string &file, int rate, int channels, SDL_AudioFormat format, SoundClip &clip,
                std::string &error) {
    SDL_AudioSpec spec;
    Uint8 *buffer = nullptr;
    Uint32 length = 0;
    SDL_RWops *rw = SDL_RWFromFile(file.c_str(), "rb");
    if (!rw) {
        error = SDL_GetError();
        return false;
    }
    // The 1 hands rw over to SDL, which closes it on failure too, so no path here closes it.
    if (!SDL_LoadWAV_RW(rw, 1, &spec, &buffer, &length)) {
        error = SDL_GetError();
        return false;
    }
    SDL_AudioCVT cvt;
    int built = SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, format,
                                  static_cast<Uint8>(channels), rate);
    if (built < 0) {
        SDL_FreeWAV(buffer);
        error = SDL_GetError();
        return false;
    }
    std::vector<uint8_t> out;
    // Zero means that the file already has the wanted format and cvt needs no run; the bytes are
    // taken as they are.
    if (built == 0) {
        out.assign(buffer, buffer + length);
    } else {
        cvt.len = static_cast<int>(length);
        // SDL converts in place, so the buffer must have room for the largest intermediate stage,
        // len_mult times the input. Only len_cvt bytes are valid afterwards, hence the second
        // resize.
        out.resize(static_cast<size_t>(length) * cvt.len_mult);
        std::memcpy(out.data(), buffer, length);
        cvt.buf = out.data();
        if (SDL_ConvertAudio(&cvt) != 0) {
            SDL_FreeWAV(buffer);
            error = SDL_GetError();
            return false;
        }
        out.resize(static_cast<size_t>(cvt.len_cvt));
    }
    SDL_FreeWAV(buffer);
    // Bytes for one sample of all channels: 16-bit stereo gives 2 * 2 = 4. At 44100 Hz, 176400
    // bytes are then 44100 frames, or 1000 ms. The product is taken in 64 bits so that long sounds
    // do not overflow.
    int frame = channels * (SDL_AUDIO_BITSIZE(format) / 8);
    clip.samples = std::move(out);
    clip.durationMs = static_cast<uint32_t>(
        (static_cast<uint64_t>(clip.samples.size() / frame) * 1000) / static_cast<uint64_t>(rate));
    return true;
}

// Keeps the device running for its whole life and feeds it silence when there is no clip. A
// non-null clip_ is what "playing" means; the callback drops it when a sound that does not loop
// runs out.
class SdlSoundOutput : public SoundOutput {
public:
    SdlSoundOutput() {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
            throw std::runtime_error(std::string("Sound cannot be played: ") + SDL_GetError());
        SDL_AudioSpec want{};
        want.freq = kRate;
        want.format = kFormat;
        want.channels = kChannels;
        want.samples = 1024;
        want.callback = &SdlSoundOutput::Callback;
        want.userdata = this;
        // With no changes allowed (the last 0), SDL adapts to the hardware itself and spec_ comes
        // back in the format asked for. Load converts to spec_, which is why the callback can copy
        // bytes directly.
        device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &spec_, 0);
        if (device_ == 0) {
            // The text is copied before the subsystem is shut down. A constructor that throws gets
            // no destructor call, so the shutdown has to happen here.
            std::string why = SDL_GetError();
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            throw std::runtime_error("Sound cannot be played: " + why);
        }
        // SDL opens devices paused; callbacks begin only now.
        SDL_PauseAudioDevice(device_, 0);
    }
    ~SdlSoundOutput() override {
        // Closing the device ends the callbacks before the members they use are destroyed.
        SDL_CloseAudioDevice(device_);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    const char *Name() const override { return "sdl"; }

    bool Load(const std::string &file, SoundClip &clip, std::string &error) override {
        return DecodeWave(file, spec_.freq, spec_.channels, spec_.format, clip, error);
    }

    bool Start(std::shared_ptr<const SoundClip> clip, bool loop) override {
        // SDL holds this same lock during the callback, so the callback never sees a new clip with
        // the old position.
        SDL_LockAudioDevice(device_);
        clip_ = std::move(clip);
        position_ = 0;
        loop_ = loop;
        SDL_UnlockAudioDevice(device_);
        return true;
    }

    void Stop() override {
        SDL_LockAudioDevice(device_);
        clip_.reset();
        position_ = 0;
        loop_ = false;
        SDL_UnlockAudioDevice(device_);
    }

    bool Playing() override {
        SDL_LockAudioDevice(device_);
        bool playing = clip_ != nullptr;
        SDL_UnlockAudioDevice(device_);
        return playing;
    }

    void WaitEnd(uint32_t maxMs) override {
        uint32_t start = SDL_GetTicks();
        while (Playing() && SDL_GetTicks() - start < maxMs)
            SDL_Delay(5);
        // Let the device play out what it holds.
        SDL_Delay(static_cast<Uint32>(spec_.samples * 1000 / std::max(1, spec_.freq)));
    }

private:
    // Runs on SDL's audio thread with the device lock held. The buffer is filled with silence
    // first, so whatever the clip does not cover stays quiet. A looping clip of 1000 bytes fills a
    // 4096-byte buffer with four full passes and 96 bytes of a fifth, leaving position_ at 96.
    static void Callback(void *self, Uint8 *stream, int length) {
        auto *out = static_cast<SdlSoundOutput *>(self);
        std::memset(stream, out->spec_.silence, static_cast<size_t>(length));
        int written = 0;
        while (written < length && out->clip_) {
            const auto &samples = out->clip_->samples;
            // An empty clip that loops would never advance written, and the loop would not end.
            if (samples.empty()) {
                out->clip_.reset();
                break;
            }
            size_t left = samples.size() - out->position_;
            size_t n = std::min(left, static_cast<size_t>(length - written));
            std::memcpy(stream + written, samples.data() + out->position_, n);
            written += static_cast<int>(n);
            out->position_ += n;
            if (out->position_ >= samples.size()) {
                if (out->loop_)
                    out->position_ = 0;
                else
                    out->clip_.reset();
            }
        }
    }

    SDL_AudioDeviceID device_ = 0;
    SDL_AudioSpec spec_{};
    std::shared_ptr<const SoundClip> clip_;
    size_t position_ = 0;
    bool loop_ = false;
};

// Keeps only the start time and the length; the end of a sound is noticed when Playing is asked.
// It still decodes the file, so an unreadable WAV fails here as well.
class SilentSoundOutput : public SoundOutput {
public:
    const char *Name() const override { return "silent"; }
    bool Load(const std::string &file, SoundClip &clip, std::string &error) override {
        return DecodeWave(file, kRate, kChannels, kFormat, clip, error);
    }
    bool Start(std::shared_ptr<const SoundClip> clip, bool loop) override {
        // The clip must not be null, since its length is read here; the samples are not kept.
        duration_ = clip->durationMs;
        started_ = MonotonicMs();
        loop_ = loop;
        playing_ = true;
        return true;
    }
    void Stop() override { playing_ = false; }
    bool Playing() override {
        if (playing_ && !loop_ && MonotonicMs() >= started_ + duration_)
            playing_ = false;
        return playing_;
    }
    void WaitEnd(uint32_t maxMs) override {
        if (Playing() && !loop_) {
            uint64_t end = started_ + duration_, now = MonotonicMs();
            // Sleeps on the clock in use, for the rest of the sound or maxMs, whichever is
            // shorter. A looping sound is not waited for and goes on playing.
            if (end > now)
                CurrentClock().Sleep(static_cast<uint32_t>(std::min<uint64_t>(end - now, maxMs)));
        }
        playing_ = playing_ && loop_;
    }

private:
    uint64_t started_ = 0;
    uint32_t duration_ = 0;
    bool loop_ = false, playing_ = false;
};

std::unique_ptr<SoundOutput> gOutput;

} // namespace

// A device that cannot be opened leads to the silent output, so callers get a usable output either
// way. The reference holds only until SetSoundOutput replaces the object.
SoundOutput &CurrentSoundOutput() {
    if (!gOutput) {
        const char *choice = std::getenv("SORBANE_BACKEND");
        bool headless = (HasBackend() && std::strcmp(CurrentBackend().Name(), "headless") == 0) ||
                        (choice && std::strcmp(choice, "headless") == 0);
        if (headless) {
            gOutput = MakeSilentSoundOutput();
        } else {
            try {
                gOutput = MakeSdlSoundOutput();
            } catch (const std::exception &) {
                gOutput = MakeSilentSoundOutput();
            }
        }
    }
    return *gOutput;
}

// Destroys the former output; passing null makes the next CurrentSoundOutput choose afresh.
void SetSoundOutput(std::unique_ptr<SoundOutput> output) { gOutput = std::move(output); }

std::unique_ptr<SoundOutput> MakeSdlSoundOutput() { return std::make_unique<SdlSoundOutput>(); }

std::unique_ptr<SoundOutput> MakeSilentSoundOutput() { return std::make_unique<SilentSoundOutput>(); }

} // namespace platform

bool sndPlaySoundA(const char *path, unsigned flags) {
    using platform::SoundRecord;
    platform::SoundOutput &output = platform::CurrentSoundOutput();
    SoundRecord record;
    record.flags = flags;
    if (!path) {
        output.Stop();
        record.action = SoundRecord::Stop;
        record.result = true;
        platform::NoteSound(record);
        return true;
    }
    record.name = path;
    record.path = platform::ResolvePath(path);
    // Tested before loading, so a refused call costs no decoding and leaves the current sound
    // alone.
    if ((flags & SND_NOSTOP) && output.Playing()) {
        record.action = SoundRecord::Refused;
        platform::NoteSound(record);
        return false;
    }
    auto clip = std::make_shared<platform::SoundClip>();
    std::string error;
    // A failed load returns before Start, so a sound already playing goes on.
    if (!output.Load(record.path, *clip, error)) {
        record.action = SoundRecord::Failed;
        platform::NoteSound(record);
        return false;
    }
    bool loop = (flags & SND_LOOP) != 0;
    bool ok = output.Start(clip, loop);
    record.action = ok ? SoundRecord::Play : SoundRecord::Failed;
    record.result = ok;
    platform::NoteSound(record);
    // A looping sound has no end to wait for, so it returns at once even without SND_ASYNC. The
    // extra 2000 ms bound the wait if the device falls behind or stalls: a 500 ms sound waits at
    // most about 2.5 s.
    if (ok && !(flags & SND_ASYNC) && !loop)
        output.WaitEnd(clip->durationMs + 2000);
    return ok;
}
