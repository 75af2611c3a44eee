/*
 * Plays sounds by catalogue number and by wave name from a temporary content folder and checks the
 * requests and message boxes that the driver records. A number is first turned into a name through
 * MSG/SND.MSG, then the name into a file under SND. The tests differ in the program flags: with
 * none set here failures are quiet, FLAG_DEBUG reports them in boxes, and FLAG_SILENT turns
 * requests into stops.
 */
#include "foundation/Sound.h"

#include <gtest/gtest.h>

#include "platform/testing/Driver.h"
#include "tests/foundation/ContentFolder.h"

using platform::SoundRecord;
using platform::testing::Driver;
using testsupport::ContentFolder;

namespace {
// Entries 0 to 2 hold the caption and texts of the report boxes; 10 and 11 name waves. The highest
// number is 11, so the entry count is 12 although only five entries are written.
const char kSounds[] = "[0]\nSon\n[1]\nFichier %1 absent\n[2]\nNumero inconnu\n[10]\nCLOSE\n[11]\nGONE\n";
}

TEST(Sounds, ByNumberAndByName) {
    ContentFolder content;
    Driver d;
    content.Catalogue("MSG/SND.MSG", kSounds);
    content.Wave("SND/CLOSE.WAV");
    EXPECT_TRUE(PlaySoundNumber(10, 1));
    ASSERT_EQ(1u, d.Sounds().size());
    EXPECT_EQ("SND\\CLOSE.WAV", d.Sounds()[0].name);
    EXPECT_EQ("SND/CLOSE.WAV", d.Sounds()[0].path);
    EXPECT_EQ(1u, d.Sounds()[0].flags);
    EXPECT_TRUE(PlayWave("close", 9)); // found without regard to case
    EXPECT_TRUE(PlayWave(nullptr, 1)); // a null name stops
    EXPECT_EQ(SoundRecord::Stop, d.Sounds().back().action);
    // Outside author mode missing sounds and numbers fail in silence.
    EXPECT_FALSE(PlayWave("NOPE", 1));
    EXPECT_FALSE(PlayWave("", 1));
    EXPECT_FALSE(PlaySoundNumber(11, 1));
    EXPECT_FALSE(PlaySoundNumber(12, 1));
    EXPECT_TRUE(d.Boxes().empty());
    // Number 10, "close" and the null name made these three records; the four failed calls added
    // none, not even a stop.
    EXPECT_EQ(3u, d.Sounds().size());
}

TEST(Sounds, AuthorModeReportsWhatIsMissing) {
    ContentFolder content;
    Driver d;
    content.Catalogue("MSG/SND.MSG", kSounds);
    gProgramFlags = FLAG_DEBUG;
    // One answer for each of the four boxes expected below; the fifth call, number 10 without a
    // catalogue, opens none.
    for (int i = 0; i < 4; ++i)
        d.Answer(mrOk);
    EXPECT_FALSE(PlayWave("NOPE", 1));
    EXPECT_FALSE(PlaySoundNumber(12, 1)); // equal to the entry count: beyond it
    EXPECT_FALSE(PlaySoundNumber(11, 1)); // an entry whose wave is missing
    ::unlink(content.Path("MSG/SND.MSG").c_str());
    EXPECT_FALSE(PlayWave("NOPE", 1));
    EXPECT_FALSE(PlaySoundNumber(10, 1)); // no catalogue: silent
    std::vector<std::pair<std::string, std::string>> boxes;
    for (const platform::BoxRecord &b : d.Boxes()) {
        boxes.emplace_back(b.text, b.caption);
        EXPECT_EQ(16, b.icon);
    }
    std::vector<std::pair<std::string, std::string>> expected{
        {"Fichier SND\\NOPE.WAV absent\nNo such file or directory", "Son"},
        {"Numero inconnu", "Son"},
        {"Fichier SND\\GONE.WAV absent\nNo such file or directory", "Son"},
        {"No such file or directory", "SND\\NOPE.WAV"},
    };
    // Once the catalogue is gone there is no entry 1 to fill in, so the last box shows the bare
    // system text with the file name as caption.
    EXPECT_EQ(expected, boxes);
    EXPECT_TRUE(d.Sounds().empty());
}

TEST(Sounds, SilentModePlaysNothing) {
    ContentFolder content;
    Driver d;
    content.Catalogue("MSG/SND.MSG", kSounds);
    content.Wave("SND/CLOSE.WAV");
    gProgramFlags = FLAG_SILENT | FLAG_DEBUG;
    EXPECT_TRUE(PlayWave("CLOSE", 9));
    EXPECT_TRUE(PlaySoundNumber(10, 1));
    EXPECT_TRUE(PlayWave("NOPE", 1)); // no report either: the request only stops
    for (const SoundRecord &r : d.Sounds())
        EXPECT_EQ(SoundRecord::Stop, r.action);
    EXPECT_EQ(3u, d.Sounds().size());
    EXPECT_TRUE(d.Boxes().empty());
}
