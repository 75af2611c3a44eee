// Blinking and frame masks, number displays, random displays, gauges, zoom and action menus.
#include <cmath>
#include <string>
#include <vector>

#include "foundation/ProgramFlags.h"
#include "platform/files/Random.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/forms/Menus.h"
#include "platform/forms/TrackBar.h"
#include "tests/scene/SceneFixture.h"

using scenetest::SceneFixture;

namespace {

constexpr TColor kWhite = 0xFFFFFF, kRed = 0x0000FF;

// Glyph i of the number displays is 2 pixels wide, in the colour i * 16 (blue channel).
TColor GlyphColour(int i) { return TColor(i * 16) << 16; }

class Effects : public SceneFixture {
protected:
    ~Effects() override { platform::SetRandomSource(nullptr); }

    void Play(const std::string &source) {
        Start(source);
        ASSERT_GT(RunToEnd(), 0);
    }

    // The glyphs NUM0 ... NUM9, NUM# (point), NUM- (minus) and NUM itself (the blank).
    void Glyphs() {
        const std::string chars = "0123456789#-";
        for (size_t i = 0; i < chars.size(); ++i)
            Picture(std::string("NUM") + chars[i], 2, 3, GlyphColour(int(i)));
        Picture("NUM", 2, 3, GlyphColour(12));
    }

    // The glyph numbers drawn in an object's picture, left to right.
    std::vector<int> Drawn(Sprite *o) {
        std::vector<int> out;
        for (int x = 0; x + 1 < o->picture->Width(); x += 2)
            out.push_back(int(o->picture->Pixel(x, 0)) >> 16 >> 4);
        return out;
    }

    // Visibility of object 1 after each of n ticks.
    std::string Blinks(int n) {
        std::string out;
        for (int i = 0; i < n; ++i) {
            Tick();
            out += Bmp(1)->visible ? '1' : '0';
        }
        return out;
    }
};

} // namespace

TEST_F(Effects, MasksBlinkShowAndHide) {
    Picture("A", 4, 4, kRed);
    Play("Bmp \"A\" 0 0 on Bmp 1\nMask 0 on Bmp 1\n");
    EXPECT_EQ(Bmp(1)->visible, 0); // hidden once, and done
    EXPECT_TRUE(Bmp(1)->done);
    EXPECT_EQ(engine->active[KIND_BMP]->Count(), 0u);
    EXPECT_EQ(Pixel(1, 1), kWhite);
    Play("Mask -1 on Bmp 1\n");
    EXPECT_EQ(Bmp(1)->visible, 1);
    EXPECT_EQ(Pixel(1, 1), kRed);

    // Period 3: a toggle every fourth tick, the first on the command's fourth tick; a daemon,
    // so Sync does not wait and the script goes on.
    Start("Mask 3 on Bmp 1\nSync\nPlay \"AFTER\" ASYNC\n");
    EXPECT_EQ(Blinks(12), "111000011110");
    EXPECT_TRUE(Bmp(1)->daemon);
    EXPECT_EQ(DoneCount(), 3); // ended at depth 0; the timer runs on for the blinking
    EXPECT_TRUE(engine->timer->Enabled());

    // ShowMask ends it shown (at the next tick); HideMask on a mask already ended changes
    // nothing, since the object has left the active list.
    Play("ShowMask\n");
    EXPECT_EQ(Bmp(1)->visible, 1);
    EXPECT_EQ(engine->active[KIND_BMP]->Count(), 0u);
    Play("HideMask\n");
    EXPECT_EQ(Bmp(1)->visible, 1);
    Play("ClearAllMask\n");
    EXPECT_EQ(Bmp(1), nullptr);
}

TEST_F(Effects, FrameMasksCycleThroughTheirPictures) {
    Picture("OBJ", 4, 4, kWhite);
    for (int i = 0; i < 3; ++i)
        Picture("F#0" + std::to_string(i), 4, 4, GlyphColour(i + 1));
    Start("Bmp \"OBJ\" 0 0 on Bmp 1\nMask \"F\" 1 on Bmp 1\n");
    Tick(2);
    EXPECT_STREQ(Bmp(1)->zoomPath, "BMP\\F.BMP");
    std::vector<TColor> seen;
    for (int i = 0; i < 8; ++i) {
        Tick();
        seen.push_back(Bmp(1)->picture->Pixel(0, 0));
    }
    // Period 1: the next frame every second tick, then the first again after the last.
    const TColor f0 = GlyphColour(1), f1 = GlyphColour(2), f2 = GlyphColour(3);
    EXPECT_EQ(seen, (std::vector<TColor>{f0, f0, f1, f1, f2, f2, f0, f0}));
    EXPECT_EQ(Bmp(1)->animation, 52);
    // ClearAllMask leaves frame animations alone.
    Play("ClearAllMask\n");
    EXPECT_NE(Bmp(1), nullptr);
}

TEST_F(Effects, LinearNumberDisplay) {
    Glyphs();
    Start("Bmp \"NUM\" 0 0 on Bmp 1\nMetrixLin 0 10 1 5 2 on Bmp 1\nSync\nPlay \"END\" ASYNC\n");
    Tick(2);
    Sprite *o = Bmp(1);
    EXPECT_EQ(o->numberWidth, 4);
    EXPECT_NEAR(o->increment, 10.0f * 2 / 15, 1e-5);
    // The command's own update, drawn at once: " 1.3".
    EXPECT_EQ(Drawn(o), (std::vector<int>{12, 1, 10, 3}));
    // Period 2: the number changes on every third tick, the command's tick counting as the
    // first: ticks 3, 6, 9 ...
    std::vector<float> values;
    for (int i = 0; i < 9; ++i) {
        Tick();
        values.push_back(o->value);
    }
    const float step = 10.0f * 2 / 15;
    EXPECT_FLOAT_EQ(values[0], step);
    EXPECT_FLOAT_EQ(values[1], 2 * step);
    EXPECT_FLOAT_EQ(values[3], 2 * step);
    EXPECT_FLOAT_EQ(values[4], 3 * step);
    EXPECT_FLOAT_EQ(values[7], 4 * step);
    RunToEnd();
    EXPECT_FLOAT_EQ(o->value, 10.0f); // held at its target; Sync waited for it
    EXPECT_EQ(Drawn(o), (std::vector<int>{1, 0, 10, 0}));
    EXPECT_EQ(o->targetX, 8); // the drawn width

    // Equal ends: an increment of exactly 0 becomes +1; no steps: straight to the target.
    Play("MetrixLin 5 5 0 5 0 on Bmp 1\n");
    EXPECT_FLOAT_EQ(o->increment, 1.0f);
    Play("MetrixLin -3 -7.5 2 0 0 on Bmp 1\n");
    EXPECT_FLOAT_EQ(o->value, -7.5f);
    EXPECT_EQ(o->numberWidth, 5);
    EXPECT_EQ(Drawn(o), (std::vector<int>{11, 7, 10, 5, 0})); // "-7.50" cut to 5 characters
}

TEST_F(Effects, ExponentialNumberDisplay) {
    Glyphs();
    Start("Bmp \"NUM\" 0 0 on Bmp 1\nMetrixExp 0 10 0 4 0 on Bmp 1\nSync\n");
    Tick(2);
    Sprite *o = Bmp(1);
    EXPECT_FLOAT_EQ(o->increment, 11.0f);
    EXPECT_FLOAT_EQ(o->expSteps, 4.0f);
    // Period 0: the command's update (k = 0 adds nothing), then one update per tick from the
    // command's own tick on.
    std::vector<float> values{o->value};
    for (int i = 0; i < 2; ++i) {
        Tick();
        values.push_back(o->value);
    }
    const float one = (1 - std::exp(-0.25f)) * 11, two = (1 - std::exp(-0.5f)) * 11;
    EXPECT_FLOAT_EQ(values[0], one);
    EXPECT_FLOAT_EQ(values[1], one + two);
    EXPECT_FLOAT_EQ(values[2], 10.0f); // passed the target: held at it
    RunToEnd();
    Play("MetrixExp 10 0 0 4 1 on Bmp 1\n");
    EXPECT_FLOAT_EQ(o->increment, -11.0f);
}

TEST_F(Effects, ANumberDisplayStaysInsideItsText) {
    Glyphs();
    // Huge values and many decimals: the text is whatever length it needs, and only
    // numberWidth characters are drawn.
    Play("Bmp \"NUM\" 0 0 on Bmp 1\nMetrixLin -3e38 3e38 30 0 0 on Bmp 1\n");
    EXPECT_FLOAT_EQ(Bmp(1)->value, 3e38f);
    EXPECT_EQ(Bmp(1)->picture->Width(), 2 * Bmp(1)->numberWidth);
}

TEST_F(Effects, ALinearDisplayTooFineForItsValueStillEnds) {
    Glyphs();
    // 10 in 15000 updates on 100000: each step is below what a float of 100000 can take.
    Start("Bmp \"NUM\" 0 0 on Bmp 1\nMetrixLin 100000 100010 1 5000 1 on Bmp 1\nSync\n");
    EXPECT_GT(RunToEnd(), 0);
    EXPECT_FLOAT_EQ(Bmp(1)->value, 100010.0f);
}

TEST_F(Effects, ADisplayToAValueNoStepReachesStillEnds) {
    Glyphs();
    for (const char *target : {"nan", "inf", "1e39"}) {
        SCOPED_TRACE(target);
        Start(std::string("Bmp \"NUM\" 0 0 on Bmp 1\nMetrixLin 0 ") + target + " 1 50 1 on Bmp 1\nSync\n");
        EXPECT_GT(RunToEnd(), 0);
        EXPECT_FLOAT_EQ(Bmp(1)->value, 0.0f);
    }
}

TEST_F(Effects, RandomDisplayIsClampedAndNeverEnds) {
    Glyphs();
    std::vector<int> numbers = {0, 9, 10, 4};
    size_t next = 0;
    platform::SetRandomSource([&] { return numbers[next++ % numbers.size()]; });
    Start("Bmp \"NUM\" 0 0 on Bmp 1\nAlea 1 0 1 0 on Bmp 1\nSync\nPlay \"AFTER\" ASYNC\n");
    Tick(2);
    Sprite *o = Bmp(1);
    EXPECT_FLOAT_EQ(o->minimum, 0.0f);
    EXPECT_FLOAT_EQ(o->maximum, 1.0f);
    EXPECT_EQ(o->numberWidth, 3);
    // r = 11 values: k = n mod 11 + 1, shown as min + k / 10, held at the maximum.
    std::vector<std::vector<int>> shown{Drawn(o)};
    for (int i = 0; i < 3; ++i) {
        Tick();
        shown.push_back(Drawn(o));
    }
    EXPECT_EQ(shown[0], (std::vector<int>{0, 10, 1}));  // 0.1
    EXPECT_EQ(shown[1], (std::vector<int>{1, 10, 0}));  // 1.0
    EXPECT_EQ(shown[2], (std::vector<int>{1, 10, 0}));  // 1.1 held at 1.0
    EXPECT_EQ(shown[3], (std::vector<int>{0, 10, 5}));  // 0.5
    EXPECT_FLOAT_EQ(o->value, 0.0f); // the displayed value is not kept
    EXPECT_EQ(DoneCount(), 1);       // a daemon: Sync did not wait
    EXPECT_EQ(engine->active[KIND_BMP]->Count(), 1u);
    Play("AleaTerminate on Bmp 1\n");
    EXPECT_EQ(engine->active[KIND_BMP]->Count(), 0u);
    EXPECT_TRUE(o->daemon);
    Play("Alea 9 2 0 1 on Bmp 1\n");
    EXPECT_FLOAT_EQ(o->minimum, 2.0f);
    EXPECT_FLOAT_EQ(o->maximum, 9.0f);
}

TEST_F(Effects, ReadMetrixValueComparesIdentTexts) {
    Picture("A", 1, 1, kRed);
    Play("Bmp \"A\" 0 0 on Bmp 1\nBmp \"A\" 0 0 on Bmp 2\nIdent \"12\" on Bmp 1\n"
         "Ident \"30\" on Bmp 2\nReadMetrixValue 1 2 on Bmp 1 -> $1\nReadMetrixValue 2 1 on Bmp 1 -> $2\n"
         "Ident \"-\" on Bmp 2\nReadMetrixValue 1 2 on Bmp 1 -> $3\n"
         "ReadMetrixValue 1 9 on Bmp 1 -> $4\n"
         "Ident \"3\" on Bmp 2\nReadMetrixValue 2 1 on Bmp 55 -> $4\n"); // its own id unused
    EXPECT_EQ(Var(1), "18");
    EXPECT_EQ(Var(2), "18");
    EXPECT_EQ(Var(3), "0");
    EXPECT_EQ(Var(4), "9");
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors()[0], "No object 9: ReadMetrixValue in MAIN line 0");
}

TEST_F(Effects, GaugesWithTheirLimits) {
    Picture("A", 1, 1, kRed);
    std::string source;
    for (int id = 1; id <= 7; ++id)
        source += "Bmp \"A\" 0 0 on Bmp " + std::to_string(id) + "\nGaugeCreate" +
                  (id % 2 ? "H" : "V") + " 10 " + std::to_string(id * 40) + " 120 0 on Bmp " +
                  std::to_string(id) + "\n";
    source += "GaugeCreateH 1 1 1 0 on Bmp 1\n"; // a second gauge on one slot: ignored
    Play(source);
    EXPECT_EQ(engine->gaugeOwners->Count(), 5u);
    TTrackBar *first = engine->gauges[0];
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->BoundsRect(), Bounds(10, 40, 120, 30));
    EXPECT_EQ(first->Orientation(), trHorizontal);
    EXPECT_EQ(engine->gauges[1]->Orientation(), trVertical);
    EXPECT_FALSE(first->Visible());
    EXPECT_EQ(first->Parent(), form);

    Play("GaugeTrackBar 5 50 70 on Bmp 1\nGaugeTrackBar 1 2 3 on Bmp 7\n");
    EXPECT_TRUE(first->Visible());
    EXPECT_EQ(first->Min(), 5);
    EXPECT_EQ(first->Max(), 50);
    EXPECT_EQ(first->Position(), 50); // kept inside the range

    TTrackBar *second = engine->gauges[1];
    Play("GaugeDelete on Bmp 1\n");
    EXPECT_EQ(engine->gaugeOwners->Count(), 4u);
    EXPECT_EQ(engine->gauges[0], second);
    EXPECT_EQ(engine->gauges[4], nullptr);
    engine->Reset();
    EXPECT_EQ(engine->gaugeOwners->Count(), 0u);
    EXPECT_EQ(engine->gauges[0], nullptr);
}

TEST_F(Effects, ZoomPanelWhileTheLeftButtonIsDown) {
    Picture("A", 10, 20, kRed);
    Picture("BIG", 30, 40, kRed);
    Play("Bmp \"A\" 0 0 on Bmp 1\nZoom 1.5 on Bmp 1\n");
    Sprite *o = Bmp(1);
    EXPECT_EQ(o->zoomH, 30);
    EXPECT_EQ(o->zoomW, 15);
    o->hitImage->MouseDown(mbRight, 0, 3, 4);
    EXPECT_EQ(o->zoomPanel, nullptr);
    o->hitImage->MouseDown(mbLeft, 0, 3, 4);
    ASSERT_NE(o->zoomPanel, nullptr);
    EXPECT_EQ(o->zoomPanel->BoundsRect(), Bounds(3, 4, 15, 30));
    EXPECT_TRUE(o->zoomPanel->Visible());
    EXPECT_EQ(o->zoomPanel->ControlCount(), 1); // the picture, filling it
    o->hitImage->MouseUp(mbLeft, 0, 3, 4);
    EXPECT_EQ(o->zoomPanel, nullptr);

    Play("ZoomBmp \"BIG\" 0.5 on Bmp 1\n");
    EXPECT_EQ(o->zoomH, 20);
    EXPECT_EQ(o->zoomW, 15);
    Play("ZoomBmp \"NOSUCH\" 3 on Bmp 1\n"); // only the path changes
    EXPECT_STREQ(o->zoomPath, "BMP\\NOSUCH.BMP");
    EXPECT_EQ(o->zoomH, 20);
    o->hitImage->MouseDown(mbLeft, 0, 0, 0);
    ASSERT_NE(o->zoomPanel, nullptr);
    EXPECT_EQ(o->zoomPanel->ControlCount(), 0); // shown empty
    engine->Reset(); // the object and its panel go
}

TEST_F(Effects, ActionMenusFromTagFiles) {
    Picture("A", 10, 10, kRed);
    Picture("VALVE", 8, 8, kRed);
    Catalogue("MSG/FR/PUMP.MSG", "[0]\nPump P1:P1\n[1]\nheading\nOpen valve:VALVE\n-\nClose\n"
                                 "Check &level\n");
    Play("Bmp \"A\" 0 0 on Bmp 1\nTag \"PUMP\" on Bmp 1\n");
    Sprite *o = Bmp(1);
    EXPECT_STREQ(o->tagName, "PUMP");
    EXPECT_STREQ(o->hint, "Pump P1");
    EXPECT_EQ(o->hitImage->Hint, "Pump P1");
    TMenuItem *root = o->hitImage->PopupMenu()->Items();
    std::vector<std::string> captions;
    for (int i = 0; i < root->Count(); ++i)
        captions.push_back(root->Items(i)->Caption());
    EXPECT_EQ(captions, (std::vector<std::string>{"PUMP:P1", "Pump P1", "-", "Open valve", "-",
                                                  "Close", "Check &level"}));
    EXPECT_FALSE(root->Items(0)->Visible()); // the title outside author mode
    EXPECT_TRUE(root->Items(1)->Default());
    EXPECT_TRUE(root->Items(3)->HasBitmap());
    EXPECT_FALSE(root->Items(5)->HasBitmap());

    // One WM_SPRITE_ACTION per click, with the action's number (separators not counted)
    // in the hit image's Tag; the menu's popup sends nothing.
    auto actions = [&] {
        int n = 0;
        for (const auto &m : driver.Messages())
            n += m.msg == WM_SPRITE_ACTION;
        return n;
    };
    o->hitImage->PopupMenu()->OnPopup(o->hitImage->PopupMenu());
    EXPECT_EQ(actions(), 0);
    struct Case {
        int item, tag;
    } cases[] = {{5, 2}, {3, 1}, {6, 3}, {1, 0}, {0, -1}};
    int sent = 0;
    for (const Case &c : cases) {
        root->Items(c.item)->Click();
        EXPECT_EQ(o->hitImage->Tag, c.tag) << c.item;
        EXPECT_EQ(actions(), ++sent);
    }

    // A second Tag appends again; the first title stays the hidden one.
    Play("Tag \"PUMP\" on Bmp 1\n");
    EXPECT_EQ(root->Count(), 14);
    EXPECT_FALSE(root->Items(0)->Visible());
    EXPECT_TRUE(root->Items(7)->Visible());
    EXPECT_TRUE(root->Items(1)->Default());
}

TEST_F(Effects, MenuTitleShowsInAuthorModeAndAMissingTagFileIsReported) {
    gProgramFlags |= FLAG_DEBUG;
    Picture("A", 10, 10, kRed);
    Catalogue("MSG/FR/PLAIN.MSG", "[0]\nJust a hint\n[1]\nheading\nOne\n");
    Play("Bmp \"A\" 0 0 on Bmp 1\nTag \"PLAIN\" on Bmp 1\n");
    TMenuItem *root = Bmp(1)->hitImage->PopupMenu()->Items();
    ASSERT_EQ(root->Count(), 4);
    EXPECT_EQ(root->Items(0)->Caption(), "PLAIN");
    EXPECT_TRUE(root->Items(0)->Visible());

    Play("Tag \"NOSUCH\" on Bmp 1\n");
    std::vector<std::string> boxes;
    for (const auto &box : driver.Boxes())
        if (box.kind == "SystemBox")
            boxes.push_back(box.text);
    EXPECT_EQ(boxes, (std::vector<std::string>{"Tag file MSG\\FR\\NOSUCH.MSG missing"}));
    EXPECT_EQ(root->Count(), 4);
    EXPECT_STREQ(Bmp(1)->hint, "Just a hint");
}
