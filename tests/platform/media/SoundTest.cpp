#include "platform/media/Sound.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/testing/Driver.h"
#include "tests/support/TempDir.h"
#include "tests/support/Tools.h"

using platform::SoundRecord;
using platform::testing::Driver;
using testsupport::MakeWav;
using testsupport::TempDir;

TEST(Sound, FlagsOnTheOneCurrentSound) {
    TempDir dir;
    Driver d;
    std::string tone = MakeWav(dir.file("TONE.WAV"), {"--ms", "300"});
    // Asynchronous: it returns at once and plays for its length.
    EXPECT_TRUE(sndPlaySoundA(tone.c_str(), SND_ASYNC));
    // No interruption while it plays: refused; once it has ended, played.
    d.Advance(100);
    EXPECT_FALSE(sndPlaySoundA(tone.c_str(), SND_ASYNC | SND_NOSTOP));
    d.Advance(250);
    EXPECT_TRUE(sndPlaySoundA(tone.c_str(), SND_ASYNC | SND_NOSTOP));
    // A looping sound plays on until stopped (a null name) or replaced.
    EXPECT_TRUE(sndPlaySoundA(tone.c_str(), SND_ASYNC | SND_LOOP));
    d.Advance(5000);
    EXPECT_FALSE(sndPlaySoundA(tone.c_str(), SND_ASYNC | SND_NOSTOP));
    EXPECT_TRUE(sndPlaySoundA(nullptr, SND_ASYNC));
    EXPECT_TRUE(sndPlaySoundA(tone.c_str(), SND_ASYNC | SND_NOSTOP));
    // Waiting: the call returns once the sound has played.
    uint64_t before = d.Clock().Milliseconds();
    sndPlaySoundA(nullptr, 0);
    EXPECT_TRUE(sndPlaySoundA(tone.c_str(), SND_SYNC));
    EXPECT_EQ(before + 300, d.Clock().Milliseconds());
    std::vector<SoundRecord::Action> actions;
    for (const SoundRecord &r : d.Sounds())
        actions.push_back(r.action);
    using A = SoundRecord::Action;
    std::vector<A> expected{A::Play, A::Refused, A::Play, A::Play, A::Refused, A::Stop, A::Play, A::Stop, A::Play};
    EXPECT_EQ(expected, actions);
    EXPECT_EQ(SND_ASYNC | SND_LOOP, d.Sounds()[3].flags);
}

TEST(Sound, MissingAndDamagedWavesFailWithoutSound) {
    TempDir dir;
    Driver d;
    std::string cut = MakeWav(dir.file("CUT.WAV"), {"--truncate", "30"});
    testsupport::WriteFileBytes(dir.file("NOISE.WAV"), "RIFF....not a wave at all");
    std::string tone = MakeWav(dir.file("TONE.WAV"), {"--ms", "1000"});
    EXPECT_TRUE(sndPlaySoundA(tone.c_str(), SND_ASYNC));
    for (const std::string &bad : {dir.file("MISSING.WAV"), cut, dir.file("NOISE.WAV")}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(sndPlaySoundA(bad.c_str(), SND_ASYNC));
        EXPECT_EQ(SoundRecord::Failed, d.Sounds().back().action);
    }
    // Names are found without regard to case, as the lesson content needs.
    EXPECT_TRUE(sndPlaySoundA(dir.file("tone.wav").c_str(), SND_ASYNC));
    EXPECT_EQ(tone, d.Sounds().back().path);
}

TEST(Sound, RealWavePlaysThroughSdlAudio) {
    TempDir dir;
    std::string tone = MakeWav(dir.file("TONE.WAV"), {"--ms", "150", "--rate", "11025", "--bits", "8"});
    std::string raw = dir.file("out.raw");
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
    std::unique_ptr<platform::SoundOutput> output;
    try {
        output = platform::MakeSdlSoundOutput();
    } catch (const std::exception &e) {
        FAIL() << e.what();
    }
    EXPECT_STREQ("sdl", output->Name());
    platform::SetSoundOutput(std::move(output));
    EXPECT_TRUE(sndPlaySoundA(tone.c_str(), SND_SYNC));
    EXPECT_FALSE(sndPlaySoundA(dir.file("MISSING.WAV").c_str(), SND_ASYNC));
    platform::SetSoundOutput(nullptr); // closes the device, flushing the file
    std::string written = testsupport::ReadFileBytes(raw);
    // 150 ms of 44.1 kHz stereo 16-bit sound reached the device, and it is not silence.
    ASSERT_GE(written.size(), 150u * 44100 * 4 / 1000);
    size_t loud = 0;
    for (size_t i = 0; i + 1 < written.size(); i += 2) {
        int16_t v = static_cast<int16_t>(static_cast<uint8_t>(written[i]) | (static_cast<uint8_t>(written[i + 1]) << 8));
        loud += v > 4000 || v < -4000;
    }
    EXPECT_GT(loud, 1000u);
}
