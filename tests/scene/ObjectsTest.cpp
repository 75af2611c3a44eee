// Scene objects on the background image: creation, moves, sizes, masks, order, visibility,
// slots and the guards of objects without a picture.
#include <sys/stat.h>

#include <string>
#include <vector>

#include "foundation/MsgBox.h"
#include "foundation/ProgramFlags.h"
#include "platform/forms/ExtCtrls.h"
#include "scene/VideoWindow.h"
#include "tests/scene/SceneFixture.h"

using scenetest::SceneFixture;

namespace {

constexpr TColor kWhite = 0xFFFFFF, kRed = 0x0000FF, kBlue = 0xFF0000, kGreen = 0x00FF00;

class Objects : public SceneFixture {
protected:
    // Runs the source to its end.
    void Play(const std::string &source) {
        Start(source);
        ASSERT_GT(RunToEnd(), 0);
    }
};

} // namespace

TEST_F(Objects, BuiltInObjectsAfterReset) {
    for (int k = 0; k < kKindCount; ++k) {
        EXPECT_EQ(engine->active[k]->Count(), 0u);
        EXPECT_EQ(engine->ids[k]->Count(), k <= KIND_PANEL ? 1u : 0u);
        EXPECT_EQ(engine->drawOrder[k]->Count(), k <= KIND_PANEL ? 1u : 0u);
    }
    EXPECT_EQ(engine->ids[0]->At(0), TVTE::BuiltInId(0));
    EXPECT_EQ(engine->ids[1]->At(0), TVTE::BuiltInId(1));
    Sprite *background = engine->objects[0];
    Sprite *side = engine->objects[100];
    ASSERT_TRUE(background && side);
    EXPECT_EQ(side->panelControl, panel);
    EXPECT_EQ(side->x, 650);
    EXPECT_EQ(side->h, 400);
    // A second reset keeps the same built-in objects and frees the others.
    Picture("A", 4, 4, kRed);
    Play("Bmp \"A\" 0 0 on Bmp 1\n");
    engine->Reset();
    EXPECT_EQ(engine->objects[0], background);
    EXPECT_EQ(engine->objects[100], side);
    EXPECT_EQ(engine->ids[KIND_BMP]->Count(), 0u);
    EXPECT_EQ(Bmp(1), nullptr);
}

TEST_F(Objects, PicturesAreDrawnOpaqueOrThroughTheirMasks) {
    Picture("OPAQUE", 10, 10, kRed);
    Picture("MASKED", 10, 10, kBlue);
    MaskFor("MASKED", 10, 10, Bounds(0, 0, 5, 10)); // left half drawn
    Picture("HIDDEN", 10, 10, kGreen);
    Picture("GREY", 640, 480, 0x808080);
    Play("Load \"GREY\" on Background Background\n"
         "Bmp \"OPAQUE\" 10 10 on Bmp 1\n"
         "Bmp \"MASKED\" 30 10 on Bmp 2\n"
         "Bmp \"HIDDEN\" -50 10 on Bmp 3\n"); // negative: placed at 50, not shown
    EXPECT_EQ(Pixel(10, 10), kRed);
    EXPECT_EQ(Pixel(19, 19), kRed);
    EXPECT_EQ(Pixel(20, 10), 0x808080);
    EXPECT_EQ(Pixel(30, 10), kBlue);
    EXPECT_EQ(Pixel(35, 10), 0x808080); // the background shows through the mask
    EXPECT_EQ(Pixel(55, 15), 0x808080);
    EXPECT_EQ(Bmp(3)->x, 50);
    EXPECT_EQ(Bmp(3)->visible, 0);
    EXPECT_EQ(Bmp(1)->transparent, 0); // no mask file: opaque
    EXPECT_EQ(Bmp(2)->transparent, 1);
    ASSERT_NE(Bmp(1)->hitImage, nullptr);
    EXPECT_EQ(Bmp(1)->hitImage->BoundsRect(), Bounds(10, 10, 10, 10));
    EXPECT_EQ(Bmp(1)->hitImage->Tag, -1);
}

TEST_F(Objects, MovesReachTheirTargetInSteps) {
    Picture("A", 2, 2, kRed);
    struct Case {
        const char *before, *move;
        std::vector<int> xs; // x after each tick of the move
    } cases[] = {
        {"NOP", "MoveX 12 5", {5, 10, 12}},
        // The sign points from the old target (0) toward the new one: +5.
        {"NOP", "MoveX 12 -5", {5, 10, 12}},
        // Placed beyond the target since (the old target stays 0): the step points away
        // from the target and the move ends on its first tick.
        {"SetPosX 20 on Bmp 1", "MoveX 12 5", {12}},
        {"NOP", "MoveX 12 0", {12}}, // step 0: placed by the command itself
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.move);
        engine->Reset();
        Start(std::string("Bmp \"A\" 0 0 on Bmp 1\n") + c.before + "\n" + c.move +
              " on Bmp 1\nSync\n");
        Tick(3); // the Bmp, the placing, then the move command (and its first step)
        std::vector<int> xs{Bmp(1)->x};
        while (!Bmp(1)->done && xs.size() < 10) {
            Tick();
            xs.push_back(Bmp(1)->x);
        }
        EXPECT_EQ(xs, c.xs);
        EXPECT_EQ(Bmp(1)->hitImage->Left(), 12);
        RunToEnd();
        EXPECT_EQ(Pixel(12, 0), kRed);
        EXPECT_EQ(Pixel(0, 0), kWhite); // erased where it was
    }
    // The sign is taken from the old target: MoveTo (100, 50, -4) after a target (0, 50).
    engine->Reset();
    Play("Bmp \"A\" 0 50 on Bmp 1\nMoveTo 100 50 -4 on Bmp 1\nSync\n");
    EXPECT_EQ(Bmp(1)->stepX, 4);
    EXPECT_EQ(Bmp(1)->x, 100);
}

TEST_F(Objects, ResizesKeepTheTopLeftContent) {
    // A picture with a green bottom-right quarter.
    TBitmap quarters(20, 20);
    quarters.Canvas()->Brush.Color = kRed;
    quarters.Canvas()->FillRect(Bounds(0, 0, 20, 20));
    quarters.Canvas()->Brush.Color = kGreen;
    quarters.Canvas()->FillRect(Bounds(10, 10, 10, 10));
    ASSERT_TRUE(quarters.SaveToFile(dir.file("BMP/Q.BMP")));
    Start("Bmp \"Q\" 0 0 on Bmp 1\nHeight 10 0 on Bmp 1\nHeight 22 5 on Bmp 1\nSync\n");
    Tick(2);
    EXPECT_EQ(Bmp(1)->h, 10);
    EXPECT_EQ(Pixel(15, 12), kWhite); // cut off and erased
    Tick(); // Height 22 step 5: first step
    std::vector<int> hs{Bmp(1)->h};
    Tick();
    hs.push_back(Bmp(1)->h);
    Tick();
    hs.push_back(Bmp(1)->h);
    EXPECT_EQ(hs, (std::vector<int>{15, 20, 22}));
    EXPECT_TRUE(Bmp(1)->done);
    // Grown back: the cut part comes again from the source picture.
    EXPECT_EQ(Pixel(15, 15), kGreen);
    EXPECT_EQ(Pixel(5, 5), kRed);
    RunToEnd();

    // Flat keeps the bottom edge: half the height moves the top down by the half.
    Play("SetFlat 10 on Bmp 1\n");
    EXPECT_EQ(Bmp(1)->y, 12);
    EXPECT_EQ(Bmp(1)->h, 10);
    EXPECT_EQ(Bmp(1)->hitImage->BoundsRect(), Bounds(0, 12, 20, 10));
}

TEST_F(Objects, ASteppedResizeBeyondWhatAPictureTakesStillEnds) {
    Picture("A", 20, 20, kRed);
    Play("Bmp \"A\" 0 0 on Bmp 1\nHeight -10 5 on Bmp 1\nWidth 9000 3000 on Bmp 1\nSync\n");
    EXPECT_EQ(Bmp(1)->h, 0);
    EXPECT_EQ(Bmp(1)->w, Sprite::kMaxSide);
}

TEST_F(Objects, TruncErasesTheWholeOldPicture) {
    Picture("A", 20, 20, kRed);
    Play("Bmp \"A\" 0 0 on Bmp 1\nTrunc 5 5 on Bmp 1\n");
    EXPECT_EQ(Pixel(17, 17), kRed); // the bottom-right corner: 5 by 5 at (15, 15)
    EXPECT_EQ(Pixel(2, 2), kWhite);
    EXPECT_EQ(Pixel(17, 2), kWhite);
}

TEST_F(Objects, DrawOrderCommands) {
    Picture("R", 10, 10, kRed);
    Picture("G", 10, 10, kGreen);
    Picture("B", 10, 10, kBlue);
    // Three objects on one spot: the last in the draw order is on top.
    Play("Bmp \"R\" 0 0 on Bmp 1\nBmp \"G\" 0 0 on Bmp 2\nBmp \"B\" 0 0 on Bmp 3\n");
    EXPECT_EQ(Pixel(5, 5), kBlue);
    struct Case {
        const char *command;
        TColor top;
    } cases[] = {
        {"BringFront on Bmp 1", kRed},
        {"SendBack on Bmp 1", kBlue},
        {"Insert 2 on Bmp 1", kRed},
        {"Insert 0 on Bmp 1", kBlue}, // as SendBack
        {"Swap 1 3", kRed},
        {"Swap 3 1", kBlue},
    };
    for (const Case &c : cases) {
        Play(std::string(c.command) + "\n");
        EXPECT_EQ(Pixel(5, 5), c.top) << c.command;
    }
    Play("Swap 1 99\n");
    EXPECT_EQ(Errors().size(), 1u);
}

TEST_F(Objects, HiddenAsleepAndFixedObjects) {
    Picture("R", 10, 10, kRed);
    Picture("G", 10, 10, kGreen);
    Play("Bmp \"R\" 0 0 on Bmp 1\nBmp \"G\" 20 0 on Bmp 2\n");
    // Hidden and awake: erased every tick. Asleep: neither erased nor drawn.
    Play("Hide on Bmp 1\nSleep on Bmp 2\nMoveX 40 0 on Bmp 2\n");
    EXPECT_EQ(Pixel(5, 5), kWhite);
    EXPECT_EQ(Pixel(25, 5), kGreen); // its last image stays
    EXPECT_EQ(Pixel(45, 5), kWhite);
    Play("Awake on Bmp 2\nShow on Bmp 1\n");
    EXPECT_EQ(Pixel(25, 5), kWhite);
    EXPECT_EQ(Pixel(45, 5), kGreen);
    EXPECT_EQ(Pixel(5, 5), kRed);
    // Fix paints the object into the background: it stays when the object goes.
    Play("Fix on Bmp 1\nClear on Bmp 1\nClear on Bmp 2\n");
    EXPECT_EQ(Pixel(5, 5), kRed);
    EXPECT_EQ(Pixel(45, 5), kWhite);
}

TEST_F(Objects, AHiddenObjectLeavesNoImageWhereItWasLastDrawn) {
    Picture("R", 10, 10, kRed);
    Play("Bmp \"R\" 0 0 on Bmp 1\nSetPos 50 50 on Bmp 1\nNOP\nHide on Bmp 1\n");
    EXPECT_EQ(Pixel(55, 55), kWhite);
    EXPECT_EQ(Pixel(5, 5), kWhite);
}

TEST_F(Objects, APictureReloadedSmallerLeavesNoPartOfTheLargerOne) {
    Picture("BIG", 40, 40, kRed);
    Picture("SMALL", 10, 10, kGreen);
    Picture("MID", 20, 20, kBlue);
    // Load of a smaller picture; and a reload (SetOpaque) after growing past the file's size.
    Play("Bmp \"BIG\" 0 0 on Bmp 1\nLoad \"SMALL\" on Bmp 1\n"
         "Bmp \"MID\" 100 0 on Bmp 2\nWidth 35 0 on Bmp 2\nSetOpaque on Bmp 2\nNOP\n");
    EXPECT_EQ(Pixel(5, 5), kGreen);
    EXPECT_EQ(Pixel(30, 30), kWhite);
    EXPECT_EQ(Pixel(105, 5), kBlue);
    EXPECT_EQ(Pixel(130, 5), kWhite);
}

TEST_F(Objects, SlotsAreReusedLowestFirstUpToOneHundred) {
    Picture("A", 1, 1, kRed);
    std::string source;
    for (int id = 1; id <= 6; ++id)
        source += "Bmp \"A\" 0 0 on Bmp " + std::to_string(id) + "\n";
    source += "Clear on Bmp 2\nClear on Bmp 4\nBmp \"A\" 0 0 on Bmp 20\n";
    Play(source);
    EXPECT_EQ(engine->FindSlot(KIND_BMP, 20), 1);
    EXPECT_EQ(engine->FindSlot(KIND_BMP, 6), 5);
    Play("Bmp \"A\" 0 0 on Bmp 21\nBmp \"A\" 0 0 on Bmp 22\n");
    EXPECT_EQ(engine->FindSlot(KIND_BMP, 21), 3);
    EXPECT_EQ(engine->FindSlot(KIND_BMP, 22), 6);

    engine->Reset();
    source.clear();
    for (int id = 1; id <= 101; ++id)
        source += "Bmp \"A\" 0 0 on Bmp " + std::to_string(id) + "\n";
    Play(source);
    EXPECT_EQ(engine->ids[KIND_BMP]->Count(), 100u);
    EXPECT_EQ(Bmp(101), nullptr);
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors()[0], "Limit 100 reached: Bmp in MAIN line 0");
    // ClearAllBmp empties the kind: the next object takes slot 0.
    Play("ClearAllBmp\nBmp \"A\" 0 0 on Bmp 7\n");
    EXPECT_EQ(engine->FindSlot(KIND_BMP, 7), 0);
    EXPECT_EQ(engine->ids[KIND_BMP]->Count(), 1u);
}

TEST_F(Objects, RefusedIdsAndBuiltIns) {
    Picture("A", 1, 1, kRed);
    Play("Bmp \"A\" 0 0 on Bmp -1\n"      // the free-slot marker names no object
         "Bmp \"A\" 0 0 on Bmp 5\n"
         "Bmp \"A\" 3 3 on Bmp 5\n"       // in use
         "Clear on Background Background\n"
         "Clear on Panel Panel\n"
         "Clear on Bmp 77\n"              // no such object: nothing, no report
         "Show on Bmp 9\n");              // no such object: reported
    const auto errors = Errors();
    ASSERT_EQ(errors.size(), 5u);
    EXPECT_EQ(errors[0], "Id -1 of A in use: Bmp in MAIN line 0");
    EXPECT_EQ(errors[1], "Id 5 of A in use: Bmp in MAIN line 0");
    EXPECT_EQ(errors[4], "No object 9: Show in MAIN line 0");
    EXPECT_NE(engine->objects[0], nullptr);
    EXPECT_NE(engine->objects[100], nullptr);
    EXPECT_EQ(Bmp(5)->x, 0);
    EXPECT_EQ(engine->FindSlot(KIND_BMP, -1), -1);
}

TEST_F(Objects, AMissingPictureNeverBreaksLaterCommands) {
    gProgramFlags |= FLAG_DEBUG;
    Play("Bmp \"NOSUCH\" 5 5 on Bmp 1\n"
         "SetPos 10 10 on Bmp 1\nMoveTo 30 30 5 on Bmp 1\nHeight 40 5 on Bmp 1\n"
         "Flat 10 0 on Bmp 1\nSetCursor \"CROSS\" on Bmp 1\nHint \"valve\" on Bmp 1\n"
         "Zoom 2.0 on Bmp 1\nShow on Bmp 1\nColor 3 on Bmp 1\nSync\n");
    ASSERT_FALSE(Errors().empty());
    EXPECT_EQ(Errors()[0], "File BMP\\NOSUCH.BMP missing");
    EXPECT_EQ(Bmp(1)->hitImage, nullptr);
    EXPECT_EQ(Bmp(1)->x, 30);
    EXPECT_EQ(Bmp(1)->cursor, -3);
    // Drawn as nothing, and the author-mode notice came once, not once per tick.
    Tick(20);
    int notices = 0;
    for (const auto &box : driver.Boxes())
        notices += box.kind == "MessageBox";
    EXPECT_EQ(notices, 1);
}

TEST_F(Objects, TransparencyChosenByTheCommandSurvivesItsReload) {
    Picture("M", 10, 10, kBlue);
    MaskFor("M", 10, 10, Bounds(0, 0, 5, 10));
    Play("Bmp \"M\" 0 0 on Bmp 1\nSetOpaque on Bmp 1\n");
    EXPECT_EQ(Bmp(1)->transparent, 0);
    EXPECT_EQ(Pixel(7, 5), 0x000000); // the picture's black, drawn opaque
    Play("SetTransparent on Bmp 1\n");
    EXPECT_EQ(Bmp(1)->transparent, 1);
    EXPECT_EQ(Pixel(7, 5), kWhite);
}

TEST_F(Objects, ImplicitWaitForABusyObject) {
    Picture("A", 2, 2, kRed);
    Picture("B", 2, 2, kGreen);
    Start("Bmp \"A\" 0 0 on Bmp 5\nBmp \"B\" 0 10 on Bmp 6\n"
          "MoveTo 20 0 5 on Bmp 5\nMoveTo 40 10 5 on Bmp 6\nHide on Bmp 5\nShow on Bmp 7\n");
    Tick(4); // both moves started: 5 has moved twice, 6 once
    Tick();  // Hide on 5 waits: 5 is still moving
    EXPECT_EQ(Bmp(5)->visible, 1);
    EXPECT_EQ(engine->syncSatisfied, 0);
    Tick(2); // 5 arrives at 20; 6 still moves, so the wait goes on for every Bmp animation
    EXPECT_TRUE(Bmp(5)->done);
    EXPECT_EQ(Bmp(5)->visible, 1);
    while (!Bmp(6)->done)
        Tick();
    Tick();
    EXPECT_EQ(Bmp(5)->visible, 0);
    Tick(); // a command on an id that does not exist never waits
    EXPECT_EQ(Errors().size(), 1u);
}

TEST_F(Objects, PanelAndBackgroundObjects) {
    Picture("BACK", 640, 480, kGreen);
    Play("Hide on Panel Panel\nSetPos 600 10 on Panel Panel\nHeight 300 5 on Panel Panel\n");
    EXPECT_FALSE(panel->Visible());
    EXPECT_EQ(panel->BoundsRect(), Bounds(600, 10, 100, 300)); // a stepped change: at once
    EXPECT_TRUE(engine->IsIdle());
    Play("Show on Panel Panel\nLoad \"BACK\" on Background Background\n");
    EXPECT_TRUE(panel->Visible());
    EXPECT_EQ(Pixel(100, 100), kGreen);
    // The work picture is the loaded one: an object moving over it erases to green.
    Picture("R", 10, 10, kRed);
    Play("Bmp \"R\" 0 0 on Bmp 1\nMoveX 50 0 on Bmp 1\n");
    EXPECT_EQ(Pixel(5, 5), kGreen);
    // FillBackground and Refresh: a background without picture path refills with its colour.
    engine->FillBackground(kBlue);
    EXPECT_EQ(Pixel(300, 300), kBlue);
}

TEST_F(Objects, ColourLoadAndUpdate) {
    Picture("A", 10, 10, kWhite);
    Picture("B", 4, 4, kGreen);
    Play("Bmp \"A\" 0 0 on Bmp 1\nColor RED on Bmp 1\n");
    EXPECT_EQ(Pixel(5, 5), kRed);
    Play("Load \"B\" 20 20 on Bmp 1\n");
    EXPECT_EQ(Pixel(5, 5), kWhite);
    EXPECT_EQ(Pixel(21, 21), kGreen);
    EXPECT_EQ(Bmp(1)->w, 4);
    EXPECT_EQ(Bmp(1)->hitImage->BoundsRect(), Bounds(20, 20, 4, 4));
    Play("Load \"NOSUCH\" on Bmp 1\n");
    EXPECT_EQ(Errors().back(), "File BMP\\NOSUCH.BMP missing");
    Play("Color 7 on Bmp 1\nUpdate on Bmp 1\n"); // no such colour: nothing
    EXPECT_EQ(Pixel(21, 21), kGreen);
}

TEST_F(Objects, PictureBoxes) {
    Picture("SHOW", 40, 30, kRed);
    for (int i = 0; i < 3; ++i)
        Answer(1);
    Play("Display \"SHOW\"\nDisplayZoom \"SHOW\" 2.0\nDisplayStretch \"SHOW\" 10 20\n");
    int pictures = 0;
    for (const auto &box : driver.Boxes())
        pictures += box.kind == "PictureBox";
    EXPECT_EQ(pictures, 3);
    EXPECT_EQ(WinBox->Image->Width(), 20); // the last one stretched to 20 by 10
    EXPECT_EQ(WinBox->Image->Height(), 10);
}

TEST_F(Objects, VideoObjectsHandTheirClipsToTheVideoWindow) {
    mkdir(dir.file("AVI").c_str(), 0755);
    testsupport::WriteFileBytes(dir.file("AVI/FILM.AVI"), "RIFF....AVI ");
    Play("Avi \"FILM\" 10 -20 LOOP on Avi 4\n"
         "Avi \"NOSUCH\" 0 0 ASYNC on Avi 5\n" // missing: reported, nothing made
         "BmpExist 4 -> $1\nHide on Avi 4\n");
    Sprite *video = engine->FindObject(KIND_AVI, 4);
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(engine->FindObject(KIND_AVI, 5), nullptr);
    EXPECT_EQ(Errors(), (std::vector<std::string>{"File AVI\\NOSUCH.AVI missing"}));
    const scene::VideoRequest &asked = scene::LastVideoRequest();
    EXPECT_EQ(asked.path, "AVI\\FILM.AVI");
    EXPECT_EQ(asked.left, 10);
    EXPECT_EQ(asked.top, 20);
    EXPECT_EQ(asked.modeValue, 8);
    EXPECT_TRUE(asked.opened);
    EXPECT_EQ(video->animation, 82);
    EXPECT_EQ(Var(1), "FALSE"); // an Avi id is no Bmp
    ASSERT_NE(video->videoWindow, nullptr);
    EXPECT_FALSE(video->videoWindow->Visible());
    // Without a play mode the host's player takes the clip; no object is made.
    Play("Avi \"FILM\" 5 6 on Avi 9\nClearAllAvi\n");
    EXPECT_EQ(scene::LastVideoRequest().left, 5);
    EXPECT_EQ(scene::LastVideoRequest().modeValue, -1);
    EXPECT_EQ(engine->FindObject(KIND_AVI, 4), nullptr);
    EXPECT_EQ(engine->ids[KIND_AVI]->Count(), 0u);
}

TEST_F(Objects, CursorsByName) {
    EXPECT_NE(Screen->Cursors(30), nullptr); // custom cursor 1
    EXPECT_NE(Screen->Cursors(79), nullptr); // custom cursor 50
    EXPECT_EQ(Screen->Cursors(80), nullptr);
    Picture("A", 4, 4, kRed);
    struct Case {
        const char *name;
        int cursor; // 1 for refused
    } cases[] = {{"curs21", 50}, {"curs50", 79}, {"curs7", 36}, {"HOURGLASS", -11},
                 {"curs51", 1},  {"arrow", 1},   {"curs", 1},   {"curs123", 1}};
    Play("Bmp \"A\" 0 0 on Bmp 1\n");
    for (const Case &c : cases) {
        const size_t before = Errors().size();
        Play(std::string("SetCursor \"") + c.name + "\" on Bmp 1\n");
        if (c.cursor == 1) {
            ASSERT_EQ(Errors().size(), before + 1) << c.name;
            EXPECT_EQ(Errors().back(), "Limit 50 reached: SetCursor in MAIN line 0");
        } else {
            EXPECT_EQ(Bmp(1)->cursor, c.cursor) << c.name;
            EXPECT_EQ(Bmp(1)->hitImage->Cursor, c.cursor) << c.name;
        }
    }
}

TEST_F(Objects, BackgroundRestoreAndRefresh) {
    // The saved background is what the image showed at the first reset: a fresh engine on an
    // image showing red over green.
    engine.reset();
    TBitmap &shown = *image->Picture()->Bitmap();
    shown.Canvas()->Brush.Color = kGreen;
    shown.Canvas()->FillRect(Bounds(0, 0, 640, 480));
    shown.Canvas()->Brush.Color = kRed;
    shown.Canvas()->FillRect(Bounds(0, 0, 640, 240));
    engine = std::make_unique<TVTE>();
    engine->SetHosts(form, panel, nullptr, image);
    engine->Reset();
    engine->ResizeBackground(640, 480, kWhite);
    EXPECT_EQ(Pixel(10, 10), kWhite);
    // After the image grew, the saved picture is stretched over the whole of it.
    shown.SetSize(800, 600);
    engine->RestoreBackground();
    EXPECT_EQ(Pixel(10, 290), kRed);
    EXPECT_EQ(Pixel(10, 310), kGreen);
    EXPECT_EQ(Pixel(790, 590), kGreen);

    // Refresh waits for no one: while objects must be waited for it does nothing.
    Picture("A", 4, 4, kRed);
    Start("Bmp \"A\" 0 0 on Bmp 1\nMoveX 100 1 on Bmp 1\nSync\n");
    Tick(3);
    EXPECT_FALSE(engine->Refresh());
    RunToEnd();
    EXPECT_TRUE(engine->Refresh());
}
