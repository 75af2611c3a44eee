// The media player on virtual time: frames at their stamps, the end and its notification,
// the commands of the bar, sound, and clips that cannot be read.
#include "platform/media/MediaPlayer.h"

#include <gtest/gtest.h>

#include "platform/forms/ExtCtrls.h"
#include "platform/forms/Forms.h"
#include "platform/graphics/Bitmap.h"
#include "platform/testing/Driver.h"
#include "tests/support/Clips.h"
#include "tests/support/TempDir.h"

using platform::testing::Driver;
using testsupport::MakeClip;
using testsupport::Near;
using testsupport::TempDir;

namespace {

// The frame colours in the order of kColourList, which names them for MakeClip. The two must stay
// in step, as tests compare frame k with entry k, or k % 6 in longer clips.
const TColor kColours[] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), RGB(255, 255, 0),
                           RGB(0, 255, 255), RGB(255, 0, 255)};
const char kColourList[] = "FF0000,00FF00,0000FF,FFFF00,00FFFF,FF00FF";

// A shown form with a display panel and a player bar under it.
struct Stage {
    TForm *form = nullptr;
    TPanel *panel = nullptr;
    TMediaPlayer *player = nullptr;
    // Counted by the handler the constructor sets; a test that replaces OnNotify has to count for
    // itself.
    int notifications = 0;

    // The panel is given the size of the clip's picture, so frames are shown unscaled and the
    // centre of the panel is the centre of the frame.
    explicit Stage(int w = 64, int h = 48) {
        form = NewForm<TForm>(Application);
        form->Name = "Stage";
        form->SetBorderStyle(bsDialog);
        form->SetClientSize(w + 16, h + 60);
        panel = new TPanel(form);
        panel->Name = "Display";
        panel->SetParent(form);
        panel->SetBounds(8, 8, w, h);
        player = new TMediaPlayer(form);
        player->Name = "Player";
        player->SetParent(form);
        player->SetBounds(8, h + 20, 169, 30);
        player->Display = panel;
        // The handler keeps this pointer, so a Stage must stay where it was built for as long as
        // its player can notify.
        player->OnNotify = [this](TObject *) { ++notifications; };
        form->Show();
    }
    // The colour at the centre of the display panel, as painted on the form.
    TColor Centre(Driver &d) const {
        // Snapshot shows the whole form, so the panel's centre has to be turned into form
        // coordinates first.
        TPoint p = panel->ClientToForm({panel->Width() / 2, panel->Height() / 2});
        return d.Snapshot("Stage").Pixel(p.X, p.Y);
    }
};

} // namespace

// Runs each codec at 10 and 15 frames a second. The second rate has stamps that are not whole
// milliseconds, which shows whether rounding lets frames come early or drift.
TEST(MediaPlayer, EachFrameShowsAtItsStampForEveryCodec) {
    TempDir dir;
    for (const char *codec : {"raw", "msvideo1", "cinepak", "mjpeg"}) {
        for (const char *fps : {"10", "15"}) {
            SCOPED_TRACE(std::string(codec) + " at " + fps);
            Driver d;
            std::string clip = MakeClip(dir.file(std::string(codec) + fps + ".avi"),
                                        {"--codec", codec, "--size", "64x48", "--fps", fps, "--frames", "6",
                                         "--colours", kColourList});
            Stage s;
            s.player->FileName = clip;
            ASSERT_TRUE(s.player->Open()) << s.player->ErrorMessage();
            EXPECT_EQ(6, s.player->Frames());
            EXPECT_EQ(Bounds(0, 0, 64, 48), s.player->DisplayRect());
            // Opening alone shows frame 0, before any Play.
            EXPECT_TRUE(Near(kColours[0], s.Centre(d))) << std::hex << s.Centre(d);
            const uint64_t start = d.Clock().Milliseconds();
            s.player->Play();
            const int rate = std::atoi(fps);
            // Due times are rounded up to whole milliseconds and counted from the start, not from
            // the frame before: at 15 a second frames 1, 2 and 3 fall at 67, 134 and 200 ms.
            for (int k = 1; k < 6; ++k) {
                // Frame k is due at k / rate seconds: one millisecond before, k - 1 shows.
                const uint64_t due = start + static_cast<uint64_t>((k * 1000 + rate - 1) / rate);
                // Goes to the last millisecond before the stamp, whatever the clock shows by now;
                // the single step further down must then bring the change.
                d.Advance(static_cast<uint32_t>(due - 1 - d.Clock().Milliseconds()));
                EXPECT_TRUE(Near(kColours[k - 1], s.Centre(d))) << "before frame " << k;
                d.Advance(1);
                EXPECT_EQ(k, s.player->CurrentFrame());
                EXPECT_TRUE(Near(kColours[k], s.Centre(d))) << "frame " << k << " " << std::hex << s.Centre(d);
            }
            // Frame 5 is showing but its own duration has not passed, so the play is still on.
            EXPECT_EQ(mpPlaying, s.player->Mode());
            EXPECT_EQ(0, s.notifications);
            // The play ends at the end of the last frame, and says so once.
            d.Advance(static_cast<uint32_t>(start + 6000 / rate - d.Clock().Milliseconds()));
            EXPECT_EQ(mpStopped, s.player->Mode());
            // Half a second more would reveal a second notification.
            d.Advance(500);
            EXPECT_EQ(1, s.notifications);
            EXPECT_EQ(nvSuccessful, s.player->NotifyValue());
            // The last picture stays on the panel after the end.
            EXPECT_TRUE(Near(kColours[5], s.Centre(d)));
        }
    }
}

TEST(MediaPlayer, PlayingAgainFromTheNotificationLoopsAndEveryEndNotifiesOnce) {
    TempDir dir;
    Driver d;
    std::string clip = MakeClip(dir.file("loop.avi"), {"--fps", "10", "--frames", "4", "--colours", kColourList});
    Stage s;
    s.player->FileName = clip;
    ASSERT_TRUE(s.player->Open());
    // Replaces the handler of Stage and starts the player from inside its own notification, so the
    // player must have finished its stop before it calls out.
    s.player->OnNotify = [&](TObject *) {
        ++s.notifications;
        if (s.notifications < 3)
            s.player->Play(); // at the end: from the start again
    };
    s.player->Play();
    // Four frames at 10 a second end at 400 ms; the handler has already restarted the clip by the
    // time this returns.
    d.Advance(400);
    EXPECT_EQ(1, s.notifications);
    EXPECT_EQ(0, s.player->CurrentFrame());
    EXPECT_TRUE(Near(kColours[0], s.Centre(d)));
    // 250 ms into the second play, frame 2 is due.
    d.Advance(250);
    EXPECT_TRUE(Near(kColours[2], s.Centre(d)));
    // The plays end at 400, 800 and 1200 ms. The third notification does not restart, so the time
    // left over adds nothing.
    d.Advance(2000);
    EXPECT_EQ(3, s.notifications);
    EXPECT_EQ(mpStopped, s.player->Mode());
}

TEST(MediaPlayer, CommandsStepPauseAndSeek) {
    TempDir dir;
    Driver d;
    std::string clip = MakeClip(dir.file("c.avi"), {"--codec", "cinepak", "--fps", "10", "--frames", "6",
                                                    "--colours", kColourList});
    Stage s;
    s.player->FileName = clip;
    ASSERT_TRUE(s.player->Open());
    s.player->Step();
    s.player->Step();
    EXPECT_EQ(2, s.player->CurrentFrame());
    s.player->Back();
    EXPECT_EQ(1, s.player->CurrentFrame());
    EXPECT_TRUE(Near(kColours[1], s.Centre(d)));
    // Next goes to the last frame, not one frame on. Position then gives the end of the clip, 600
    // ms, and not the 500 ms at which frame 5 starts.
    s.player->Next();
    EXPECT_EQ(5, s.player->CurrentFrame());
    EXPECT_EQ(600, s.player->Position());
    s.player->Previous();
    EXPECT_EQ(0, s.player->CurrentFrame());
    // Pause holds the frame; a second Pause goes on from there, with no notification lost.
    s.player->Play();
    // 250 ms at 10 frames a second stops in the middle of frame 2.
    d.Advance(250);
    s.player->Pause();
    EXPECT_EQ(mpPaused, s.player->Mode());
    d.Advance(1000);
    EXPECT_EQ(2, s.player->CurrentFrame());
    EXPECT_EQ(0, s.notifications);
    s.player->Pause();
    EXPECT_EQ(mpPlaying, s.player->Mode());
    // The second that passed in the pause does not count: 100 ms more reach frame 3 and not the
    // end.
    d.Advance(100);
    EXPECT_EQ(3, s.player->CurrentFrame());
    // Stop cancels the report of the play it stops.
    s.player->Stop();
    d.Advance(1000);
    EXPECT_EQ(0, s.notifications);
    // A waited play returns at the end, on the clock.
    const uint64_t before = d.Clock().Milliseconds();
    // Wait holds for one Play, which clears it. The stopped player stands on frame 3, so frames 3,
    // 4 and 5 remain and the call takes 300 ms of the driver's clock.
    s.player->Wait = true;
    s.player->Play();
    EXPECT_FALSE(s.player->Wait);
    EXPECT_EQ(before + 300, d.Clock().Milliseconds());
    EXPECT_EQ(5, s.player->CurrentFrame());
}

// Compressed frames may depend on those before them, so going back one can mean decoding again
// from an earlier key frame. Walking from 14 down to 9 compares the colour at each step, which
// would expose a picture built on the wrong base.
TEST(MediaPlayer, BackCrossesKeyFrames) {
    TempDir dir;
    Driver d;
    for (const char *codec : {"cinepak", "msvideo1", "mjpeg"}) {
        SCOPED_TRACE(codec);
        std::string clip = MakeClip(dir.file(std::string(codec) + ".avi"),
                                    {"--codec", codec, "--fps", "10", "--frames", "30", "--colours", kColourList});
        Stage s;
        s.player->FileName = clip;
        ASSERT_TRUE(s.player->Open());
        // Reaches frame 14 one step at a time, through the same decoding that Back later has to
        // repeat.
        for (int k = 0; k < 14; ++k)
            s.player->Step();
        for (int k = 14; k >= 9; --k) {
            EXPECT_EQ(k, s.player->CurrentFrame());
            // The six colours repeat, so frame 14 shows entry 2 and frame 9 entry 3.
            EXPECT_TRUE(Near(kColours[k % 6], s.Centre(d))) << k;
            s.player->Back();
        }
        // One driver serves all rounds, so the form is freed before the next one called Stage is
        // made.
        s.form->Free();
    }
}

TEST(MediaPlayer, TheBarRunsTheCommandsOfItsVisibleButtons) {
    TempDir dir;
    Driver d;
    std::string clip = MakeClip(dir.file("b.avi"), {"--fps", "10", "--frames", "6", "--colours", kColourList});
    Stage s;
    // Buttons not named here take no room, and ButtonRect returns an empty rectangle for them.
    s.player->SetVisibleButtons(MPButton(btPlay) | MPButton(btPause) | MPButton(btNext) | MPButton(btPrev) |
                                MPButton(btStep) | MPButton(btBack));
    // Six buttons over 169 pixels: 28 each, the last one takes what is left.
    EXPECT_EQ(Rect(0, 0, 28, 30), s.player->ButtonRect(btPlay));
    // 169 / 6 is 28, so the sixth button starts at 5 * 28 = 140 and is 29 wide, up to the edge.
    EXPECT_EQ(Rect(140, 0, 169, 30), s.player->ButtonRect(btBack));
    EXPECT_TRUE(s.player->ButtonRect(btStop).IsEmpty());
    // Presses and releases five pixels inside the button, in the player's own coordinates. The
    // rectangle is looked up for each press, so it follows the visible buttons.
    auto press = [&](TMPBtnType b) {
        TRect r = s.player->ButtonRect(b);
        d.MouseDown("Stage.Player", mbLeft, r.Left + 5, 10);
        d.MouseUp("Stage.Player", mbLeft, r.Left + 5, 10);
    };
    press(btPlay); // nothing open: nothing happens
    EXPECT_EQ(mpNotReady, s.player->Mode());
    s.player->FileName = clip;
    ASSERT_TRUE(s.player->Open());
    press(btStep);
    press(btStep);
    EXPECT_EQ(2, s.player->CurrentFrame());
    press(btBack);
    EXPECT_EQ(1, s.player->CurrentFrame());
    press(btNext);
    EXPECT_EQ(5, s.player->CurrentFrame());
    press(btPrev);
    EXPECT_EQ(0, s.player->CurrentFrame());
    press(btPlay);
    EXPECT_EQ(mpPlaying, s.player->Mode());
    press(btPause);
    EXPECT_EQ(mpPaused, s.player->Mode());
}

TEST(MediaPlayer, WithoutADisplayThePictureFillsThePlayer) {
    TempDir dir;
    Driver d;
    std::string clip = MakeClip(dir.file("h.avi"), {"--size", "40x30", "--colours", "00FF00"});
    Stage s;
    s.player->Display = nullptr;
    s.player->FileName = clip;
    ASSERT_TRUE(s.player->Open());
    // Without a display, DisplayRect gives the size to use for the player itself; it is read after
    // Open because it depends on the clip.
    TRect r = s.player->DisplayRect();
    s.player->SetBounds(20, 20, r.Width(), r.Height());
    s.player->Play();
    d.Advance(10);
    // 20, 15 is the centre of the 40 by 30 picture.
    TPoint p = s.player->ClientToForm({20, 15});
    EXPECT_TRUE(Near(RGB(0, 255, 0), d.Snapshot("Stage").Pixel(p.X, p.Y)));
}

TEST(MediaPlayer, SoundGoesOutUnlessMuted) {
    TempDir dir;
    Driver d;
    std::string clip = MakeClip(dir.file("s.avi"), {"--fps", "10", "--frames", "10"});
    std::string mute = MakeClip(dir.file("m.avi"), {"--fps", "10", "--frames", "10", "--silent"});
    for (bool muted : {false, true}) {
        // Muting is a static setting and so outlives the player; it is switched off again after
        // the loop to keep it from silencing what runs later.
        TMediaPlayer::SetMuted(muted);
        Stage s;
        s.player->FileName = clip;
        ASSERT_TRUE(s.player->Open());
        s.player->Play();
        d.Advance(100);
        // The sound is handed out a quarter of a second ahead of the pictures.
        if (!muted) {
            // After 100 ms of play plus a lead of 250 about 350 ms have been handed out; the upper
            // limit leaves room for whole blocks of sound.
            EXPECT_GE(s.player->AudioMs(), 340);
            EXPECT_LE(s.player->AudioMs(), 450);
        }
        // 1200 ms in all, past the end of the one-second clip, so the total no longer includes a
        // lead.
        d.Advance(1100);
        if (muted)
            EXPECT_EQ(0, s.player->AudioMs());
        else
            EXPECT_NEAR(1000, s.player->AudioMs(), 100);
        s.form->Free();
    }
    TMediaPlayer::SetMuted(false);
    // A clip without sound plays its pictures.
    Stage s;
    s.player->FileName = mute;
    ASSERT_TRUE(s.player->Open());
    s.player->Play();
    d.Advance(1200);
    EXPECT_EQ(0, s.player->AudioMs());
    // Having no sound to follow, the pictures still advance on the clock and end on the last of
    // ten frames, number 9.
    EXPECT_EQ(9, s.player->CurrentFrame());
}

TEST(MediaPlayer, MissingAndDamagedClipsAreReportedWithTheirPath) {
    TempDir dir;
    Driver d;
    std::string cut = MakeClip(dir.file("cut.avi"), {"--fps", "10", "--frames", "20", "--cut", "50"});
    std::string bad = MakeClip(dir.file("bad.avi"), {"--bad-header"});
    std::string unknown = MakeClip(dir.file("unknown.avi"), {"--codec", "cinepak", "--bad-codec"});
    testsupport::WriteFileBytes(dir.file("noise.avi"), std::string(5000, 'x'));
    testsupport::WriteFileBytes(dir.file("empty.avi"), "");
    Stage s;
    // Covers a path with no file, damaged headers, an unknown codec, plain noise, an empty file
    // and a directory. One player is used for all, so each failure must leave it ready for the
    // next attempt.
    for (const std::string &path :
         {dir.file("missing.avi"), bad, unknown, dir.file("noise.avi"), dir.file("empty.avi"), dir.path()}) {
        SCOPED_TRACE(path);
        s.player->FileName = path;
        EXPECT_FALSE(s.player->Open());
        EXPECT_NE(0, s.player->Error());
        EXPECT_NE(std::string::npos, s.player->ErrorMessage().find(path)) << s.player->ErrorMessage();
        EXPECT_EQ(mpNotReady, s.player->Mode());
        // Commands on a player without a clip do nothing.
        s.player->Play();
        s.player->Step();
        s.player->Next();
        EXPECT_EQ(mpNotReady, s.player->Mode());
    }
    // The comma operator sets the name, tries to open and then yields the error code, so the
    // comparison sees the code of this very attempt.
    EXPECT_EQ(MCIERR_FILE_NOT_FOUND, (s.player->FileName = dir.file("missing.avi"), s.player->Open(), s.player->Error()));
    // A cut clip plays what it holds, then reports the damage once and ends.
    int errors = 0;
    s.player->OnError = [&](TObject *) { ++errors; };
    s.player->FileName = cut;
    // Opening succeeds although the file is cut; the damage shows up only when playing reaches it.
    ASSERT_TRUE(s.player->Open()) << s.player->ErrorMessage();
    s.player->Play();
    // The full clip would last two seconds, so three are enough to reach the cut and for a
    // repeated report to be counted.
    d.Advance(3000);
    EXPECT_EQ(1, errors);
    EXPECT_NE(std::string::npos, s.player->ErrorMessage().find(cut));
    EXPECT_EQ(mpStopped, s.player->Mode());
    // Counted since the stage was built, so this also proves that none of the failed opens or
    // ignored commands above notified.
    EXPECT_EQ(1, s.notifications);
    // Some frames must have played, but not up to number 19, the last of the uncut clip.
    EXPECT_GT(s.player->CurrentFrame(), 2);
    EXPECT_LT(s.player->CurrentFrame(), 19);
}
