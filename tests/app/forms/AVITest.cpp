// The video window of the scene's Avi objects and the main window's media player, driven by
// scene scripts on the headless backend.
#include "app/forms/AVI.h"

#include "app/sorbane.h"

#include <sys/stat.h>

#include "foundation/ProgramFlags.h"
#include "platform/graphics/Bitmap.h"
#include "platform/media/MediaPlayer.h"
#include "scene/Sprite.h"
#include "scene/VideoWindow.h"
#include "tests/app/support/Course.h"
#include "tests/app/support/Program.h"
#include "tests/scene/SceneFixture.h"
#include "tests/support/Clips.h"

using testsupport::MakeClip;
using testsupport::Near;

namespace {

// Plays the part of the main window: the form gets a hidden media player for clips without a mode,
// and the installed video windows serve the Avi objects that have one.
class Video : public scenetest::SceneFixture {
protected:
    Video() {
        mkdir(dir.file("AVI").c_str(), 0755);
        player = new TMediaPlayer(form);
        player->Name = "MediaPlayer";
        player->SetParent(form);
        player->SetVisible(false);
        player->SetVisibleButtons(MPButton(btPlay));
        player->OnNotify = [this](TObject *) { player->Hide(); }; // as the main window does
        engine->SetMediaPlayer(player);
        InstallVideoWindows(engine.get());
    }
    // The order counts: the engine goes first and takes its windows with it, and only then is the
    // installation undone.
    ~Video() override {
        engine.reset(); // frees the video windows
        InstallVideoWindows(nullptr);
    }
    // A failed ASSERT in here leaves this helper but not the calling test, which is why the tests
    // check the views they get for null.
    void Play(const std::string &source) {
        Start(source);
        ASSERT_GT(RunToEnd(), 0);
    }
    // A clip AVI\NAME.AVI of 10 frames a second.
    void Clip(const std::string &name, std::vector<std::string> switches) {
        // At this rate a frame lasts 100 ms, which the Advance times in the tests rely on. The
        // list is taken by value, so the caller's switches stay as they were.
        switches.insert(switches.end(), {"--fps", "10"});
        MakeClip(dir.file("AVI/" + name + ".AVI"), switches);
    }
    // Finds a window by its position, since the object's x and y are where the window was put. It
    // returns null for an unknown object and also for a hidden window. Two windows at one place
    // cannot be told apart, so tests that use this place their clips apart.
    TAVIview *View(int id) {
        Sprite *object = engine->FindObject(KIND_AVI, id);
        if (!object)
            return nullptr;
        for (int i = 0; i < Screen->FormCount(); ++i)
            if (auto *v = dynamic_cast<TAVIview *>(Screen->Forms(i)); v && v->Visible())
                if (v->Left() == object->x && v->Top() == object->y)
                    return v;
        return nullptr;
    }
    // The colour at the centre of a window's display panel, as painted.
    TColor Centre(TAVIview *v) {
        // The snapshot is taken of the whole form, so the panel's centre has to be converted to
        // form coordinates first.
        TPoint p = v->Panel1->ClientToForm({v->Panel1->Width() / 2, v->Panel1->Height() / 2});
        return driver.Snapshot(v->Name).Pixel(p.X, p.Y);
    }
    TMediaPlayer *player = nullptr;
};

} // namespace

TEST_F(Video, TheWindowTakesTheClipsSizeWithTheBarCentredUnderIt) {
    // The bar is 169 wide and its left edge is (w - 169) / 2 in whole numbers, rounded toward
    // zero: 320 gives 75, 168 gives 0 and 100 gives -34. A clip narrower than the bar therefore
    // gets a negative left edge, and the bar is cut off on both sides.
    struct Case {
        int w, h, playerLeft;
    } cases[] = {{320, 240, 75}, {200, 100, 15}, {168, 120, 0}, {100, 80, -34}, {64, 48, -52}, {1008, 748, 419}};
    int id = 1;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        const std::string name = "S" + std::to_string(id);
        Clip(name, {"--size", std::to_string(c.w) + "x" + std::to_string(c.h), "--frames", "2", "--silent",
                    "--codec", "msvideo1"});
        // The script's y is negative while the window's top is positive: the first clip is placed
        // at 10 -5 and its window must stand at left 10, top 5.
        Play("Avi \"" + name + "\" " + std::to_string(10 * id) + " -" + std::to_string(5 * id) + " ASYNC on Avi " +
             std::to_string(id) + "\n");
        TAVIview *v = View(id);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(Bounds(8, 8, c.w, c.h), v->Panel1->BoundsRect());
        // For the clip of 320x240 the upper panel ends at 248, the lower one starts at 255 and is
        // 49 high, and the whole window measures 340 by 339.
        EXPECT_EQ(Bounds(8, c.h + 15, c.w, 49), v->Panel2->BoundsRect());
        EXPECT_EQ(c.w + 20, v->Width());
        EXPECT_EQ(c.h + 49 + 50, v->Height());
        EXPECT_EQ(Bounds(c.playerLeft, 8, 169, 30), v->MediaPlayer->BoundsRect());
        EXPECT_EQ(10 * id, v->Left());
        EXPECT_EQ(5 * id, v->Top());
        EXPECT_EQ(fsStayOnTop, v->FormStyle);
        EXPECT_EQ("AVIview", v->Caption());
        EXPECT_EQ(mpPlaying, v->MediaPlayer->Mode());
        ++id;
    }
}

TEST_F(Video, LoopModeRestartsAtEveryEndAndTheOthersPlayOnce) {
    Clip("FILM", {"--frames", "4", "--colours", "FF0000,00FF00,0000FF,FFFF00"});
    Play("Avi \"FILM\" 0 0 SYNC on Avi 1\nAvi \"FILM\" 300 0 ASYNC on Avi 2\n"
         "Avi \"FILM\" 0 300 LOOP on Avi 3\nAvi \"FILM\" 300 300 STOP on Avi 4\n");
    // The four clips stand at different places because View looks them up by position.
    TAVIview *views[] = {View(1), View(2), View(3), View(4)};
    for (TAVIview *v : views)
        ASSERT_NE(v, nullptr);
    EXPECT_EQ(0, views[0]->loop);
    EXPECT_EQ(1, views[2]->loop);
    // Four frames last 400 ms, the length of one round. After 150 ms the second frame, green, is
    // showing, and after 400 ms the loop has just gone back to frame 0 and must still be playing.
    for (int round = 0; round < 3; ++round) {
        driver.Advance(150);
        EXPECT_TRUE(Near(RGB(0, 255, 0), Centre(views[2]))) << round;
        driver.Advance(250);
        EXPECT_EQ(mpPlaying, views[2]->MediaPlayer->Mode()) << round;
        EXPECT_EQ(0, views[2]->MediaPlayer->CurrentFrame()) << round;
    }
    // The clips that play once stop on their last frame, number 3, and its yellow stays in the
    // window.
    for (int i : {0, 1, 3}) {
        EXPECT_EQ(mpStopped, views[i]->MediaPlayer->Mode());
        EXPECT_EQ(3, views[i]->MediaPlayer->CurrentFrame());
        EXPECT_TRUE(Near(RGB(255, 255, 0), Centre(views[i])));
    }
}

TEST_F(Video, HideShowAndClearFromTheScene) {
    Clip("FILM", {"--frames", "20"});
    Play("Avi \"FILM\" 40 50 ASYNC on Avi 7\n");
    // The pointer is fetched while the window is visible and kept, because View would not find it
    // once it is hidden.
    TAVIview *v = View(7);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(-1, v->Tag);
    Play("Hide on Avi 7\n");
    EXPECT_FALSE(v->Visible());
    Play("Show on Avi 7\n");
    EXPECT_TRUE(v->Visible());
    EXPECT_EQ(mpPlaying, v->MediaPlayer->Mode());
    // Counted while the clip's window still exists, so one less means that no video window is
    // left. Clear frees the window, so v must not be used after it.
    const int windows = Screen->FormCount();
    Play("Clear on Avi 7\n");
    EXPECT_EQ(nullptr, engine->FindObject(KIND_AVI, 7));
    EXPECT_EQ(windows - 1, Screen->FormCount());
    Play("Avi \"FILM\" 0 0 LOOP on Avi 1\nAvi \"FILM\" 0 0 LOOP on Avi 2\nClearAllAvi\n");
    EXPECT_EQ(windows - 1, Screen->FormCount());
    driver.Advance(5000); // nothing is left to tick
}

TEST_F(Video, TheStartUpInstanceIsNeverShown) {
    Application->CreateForm(AVIview);
    Clip("FILM", {"--frames", "3"});
    // The scene gets a window of its own for this clip. The one made by CreateForm must keep its
    // design size, stay hidden and load nothing.
    Play("Avi \"FILM\" 0 0 LOOP on Avi 1\nHide on Avi 1\nShow on Avi 1\n");
    driver.Advance(1000);
    EXPECT_FALSE(AVIview->Visible());
    EXPECT_EQ(mpNotReady, AVIview->MediaPlayer->Mode());
    EXPECT_EQ(Rect(8, 8, 193, 145), AVIview->Panel1->BoundsRect());
    EXPECT_EQ(202, AVIview->ClientWidth());
    EXPECT_EQ(206, AVIview->ClientHeight());
    // This global outlives the test, so it is cleared to keep later tests from finding this test's
    // form.
    AVIview = nullptr;
}

TEST_F(Video, AClipWithoutAModePlaysInTheMainWindowAndHidesAtItsEnd) {
    Clip("HOST", {"--size", "80x60", "--frames", "5", "--colours", "0000FF"});
    Play("Avi \"HOST\" 30 40 on Avi 9\n");
    EXPECT_TRUE(player->Visible());
    EXPECT_EQ(Bounds(30, 40, 80, 60), player->BoundsRect());
    driver.Advance(100);
    // The clip covers 30 to 110 across and 40 to 100 down, so 70, 70 is its centre.
    EXPECT_TRUE(Near(RGB(0, 0, 255), driver.Snapshot("SorWin").Pixel(70, 70)));
    // Together with the 100 ms before, this passes the 500 ms that the five frames last.
    driver.Advance(500);
    EXPECT_FALSE(player->Visible());
    EXPECT_EQ(nullptr, engine->FindObject(KIND_AVI, 9));
}

TEST_F(Video, ClipsThatCannotBePlayedAreReportedAndTheSceneGoesOn) {
    Clip("CUT", {"--frames", "30", "--cut", "40"});
    Clip("BAD", {"--bad-header"});
    Clip("ODD", {"--codec", "msvideo1", "--bad-codec"});
    // One answer for each error box expected below: four come while the script runs, and the fifth
    // when the cut clip breaks off during play.
    Answer(1);
    Answer(1);
    Answer(1);
    Answer(1);
    Answer(1);
    Play("Avi \"BAD\" 0 0 LOOP on Avi 1\nAvi \"GONE\" 0 0 on Avi 2\nAvi \"BAD\" 0 0 on Avi 3\n"
         "Avi \"ODD\" 0 0 SYNC on Avi 5\nAvi \"CUT\" 0 0 ASYNC on Avi 4\n");
    // The errors come in script order. The cut clip is not among them yet, because it opens
    // normally and gets its window.
    EXPECT_EQ(Errors(), (std::vector<std::string>{"File AVI\\BAD.AVI missing", "File AVI\\GONE.AVI missing",
                                                  "File AVI\\BAD.AVI missing", "File AVI\\ODD.AVI missing"}));
    EXPECT_FALSE(player->Visible());
    TAVIview *cut = View(4);
    ASSERT_NE(cut, nullptr);
    // The whole clip would last 3000 ms, so by now play has reached the damaged place, which is
    // reported once and stops the player.
    driver.Advance(4000);
    ASSERT_EQ(5u, Errors().size());
    EXPECT_EQ("File AVI\\CUT.AVI missing", Errors().back());
    EXPECT_EQ(mpStopped, cut->MediaPlayer->Mode());
}

TEST_F(Video, TheSilentOptionMutesThePlayers) {
    Clip("TONE", {"--frames", "10"});
    for (uint32_t flags : {0u, FLAG_SILENT}) {
        gProgramFlags = flags;
        // Installed again after each change of the flags, so that the windows of this round follow
        // the new setting.
        InstallVideoWindows(engine.get());
        Play("Avi \"TONE\" 0 0 ASYNC on Avi 1\n");
        // The clip lasts 1000 ms and has ended by now. Nearly all of its sound must have been
        // played, or none with the silent option.
        driver.Advance(1200);
        TAVIview *v = nullptr;
        for (int i = 0; i < Screen->FormCount(); ++i)
            if (auto *f = dynamic_cast<TAVIview *>(Screen->Forms(i)))
                v = f;
        ASSERT_NE(v, nullptr);
        if (flags)
            EXPECT_EQ(0, v->MediaPlayer->AudioMs());
        else
            EXPECT_GT(v->MediaPlayer->AudioMs(), 900);
        // The search above takes the last video window it meets, so this round's window must be
        // gone before the next round starts.
        Play("ClearAllAvi\n");
    }
    gProgramFlags = 0;
    InstallVideoWindows(engine.get());
}

TEST(VideoInTheProgram, StartUpInstallsTheVideoWindowsAndOptionSMutesThem) {
    for (bool silent : {false, true}) {
        SCOPED_TRACE(silent ? "Flag=-S" : "no flags");
        apptest::Course course;
        if (silent)
            course.Write("sorbane.INI", "Language=EN\r\nFlag=-S\r\nRootDir=\r\nDirectory=\r\nIPserv=127.0.0.1\r\nEvaluate=0\r\n");
        mkdir(course.file("AVI").c_str(), 0755);
        const std::string clip = MakeClip(course.file("AVI/FILM.AVI"), {"--fps", "10", "--frames", "5"});
        apptest::ProgramRun run(course.path());
        ASSERT_TRUE(run.Start());
        // The mute setting belongs to the player class and not to one player, so each run of the
        // program has to set it to match its own flags.
        EXPECT_EQ(silent, TMediaPlayer::Muted());
        ASSERT_NE(nullptr, AVIview);
        EXPECT_FALSE(AVIview->Visible());
        // The engine's video windows are the program's own.
        auto window = scene::MakeVideoWindow(&run.Main());
        ASSERT_TRUE(window->Play(30, 40, clip, 8));
        EXPECT_TRUE(window->Visible());
        // Counts the visible windows at the given place that loop, leaving out the start-up
        // instance. Exactly one shows that the engine's window is a form of this program.
        int shown = 0;
        for (int i = 0; i < Screen->FormCount(); ++i)
            if (auto *v = dynamic_cast<TAVIview *>(Screen->Forms(i)); v && v->Visible() && v != AVIview)
                shown += v->Left() == 30 && v->Top() == 40 && v->loop == 1;
        EXPECT_EQ(1, shown);
        // Released while the program is still running, before Shutdown takes its forms down.
        window.reset();
        // A clip without a mode plays in the main window's player, which hides at its end.
        TMediaPlayer *player = run.Main().MediaPlayer;
        ASSERT_TRUE(scene::PlayInHostPlayer(player, clip, 5, 6));
        EXPECT_TRUE(player->Visible());
        // The clip was made without a size switch, so the player takes the clip maker's own
        // 160x120.
        EXPECT_EQ(Bounds(5, 6, 160, 120), player->BoundsRect());
        run->Advance(600);
        EXPECT_FALSE(player->Visible());
        run.Shutdown();
    }
}
