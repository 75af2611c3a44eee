// The interpreter step: the end of a script, scene names, variables, conditions, loops,
// calls, waits, dialog boxes, unknown codes and trace lines.
#include <sys/stat.h>

#include <string>
#include <vector>

#include "foundation/Config.h"
#include "foundation/MsgBox.h"
#include "foundation/ProgramFlags.h"
#include "tests/scene/SceneFixture.h"

using scenetest::SceneFixture;
using Strings = std::vector<std::string>;

namespace {

class Interpreter : public SceneFixture {
protected:
    // The sounds played so far, by name: the scripts' markers of what ran.
    Strings Marks() {
        Strings out;
        for (const auto &e : Events())
            if (e.rfind("sound:", 0) == 0)
                out.push_back(e.substr(6, e.rfind(':') - 6));
        return out;
    }
};

} // namespace

TEST_F(Interpreter, TheEndOfAScriptCostsOneTickBeforeDone) {
    Start("Play \"A\" ASYNC\nPlay \"B\" ASYNC\n");
    Tick(2);
    EXPECT_EQ(Marks(), (Strings{"A", "B"}));
    EXPECT_EQ(DoneCount(), 0);
    EXPECT_TRUE(engine->IsIdle());
    Tick();
    EXPECT_EQ(DoneCount(), 1);
    EXPECT_EQ(engine->finished, 1);
    Tick(5);
    EXPECT_EQ(DoneCount(), 1); // once per scene
}

TEST_F(Interpreter, SceneNamesWithAndWithoutAFolder) {
    gConfig.Store(CFG_DIRECTORY, "P1");
    WriteScript("P1SCENE", "Play \"ROOT\" ASYNC\n");
    WriteScript("SUB.X", "Play \"DOTTED\" ASYNC\n");
    mkdir((dir.path() + "/X").c_str(), 0755);
    testsupport::MakeScript(dir.file("X/SCENE"), "Play \"FOLDER\" ASYNC\n");
    testsupport::WriteFileBytes(dir.file("SND/FOLDER.WAV"), wave);

    engine->OpenScript("SCENE.LDE", -1); // LDE folder of the data root, Directory= prefix
    Tick();
    engine->OpenScript((dir.path() + "\\X\\SCENE.LDE").c_str(), -1); // extension dropped
    Tick();
    engine->OpenScript((lde + "/SUB.X.LDE").c_str(), -1); // only the last extension goes
    Tick();
    EXPECT_EQ(Marks(), (Strings{"ROOT", "FOLDER", "DOTTED"}));
    EXPECT_TRUE(Errors().empty());

    engine->OpenScript("MISSING", -1);
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors()[0], "Script " + dir.path() + "\\LDE\\P1MISSING missing");
}

TEST_F(Interpreter, ANameEndingInMinusIsDoneAtOnceAndOnce) {
    Start("Play \"A\" ASYNC\n");
    EXPECT_EQ(RunToEnd(), 2);
    // The host starts a "-" scene while the engine still ticks (animations, say).
    for (const char *name : {"-", "ACTION-"}) {
        const int before = DoneCount();
        engine->OpenScript(name, -1);
        EXPECT_EQ(DoneCount(), before + 1) << name;
        Tick(3);
        EXPECT_EQ(DoneCount(), before + 1) << name;
    }
    EXPECT_EQ(Marks(), (Strings{"A"})); // nothing was opened or run again
}

TEST_F(Interpreter, ACallOfAMinusNameTellsTheHostAndTheCallerGoesOn) {
    Start("Call \"ACTION-\"\nPlay \"AFTER\" ASYNC\n");
    Tick();
    EXPECT_EQ(DoneCount(), 1);
    EXPECT_EQ(engine->CallDepth(), 0);
    EXPECT_GT(RunToEnd(), 0);
    EXPECT_EQ(Marks(), (Strings{"AFTER"}));
    EXPECT_TRUE(engine->IsIdle());
}

TEST_F(Interpreter, OffsetsAndJumpsAreScriptPositions) {
    // Offset 4 starts at the second instruction; an offset beyond the end at the first.
    const std::string source = "NOP\nNOP\nPlay \"A\" ASYNC\n";
    Start(source, 4);
    Tick();
    EXPECT_EQ(Marks(), (Strings{"A"}));
    Start(source, 400);
    Tick(3);
    EXPECT_EQ(Marks(), (Strings{"A", "A"}));

    // Jump targets beyond 32 KB: the 16-bit position is read unsigned.
    std::string big = "GoTo @far\n";
    for (int i = 0; i < 20000; ++i)
        big += "NOP\n"; // 2 bytes each
    big += "far: Play \"FAR\" ASYNC\nGoTo 65000\nPlay \"AFTER\" ASYNC\n";
    Start(big);
    Tick(4);
    EXPECT_EQ(Marks(), (Strings{"A", "A", "FAR", "AFTER"})); // 65000 is beyond the end: refused
}

TEST_F(Interpreter, ResultsReferencesAndConditions) {
    Answer(6); // YES
    Answer(7); // NO
    Answer(2); // CANCEL
    Start("DialogBox \"1\" YESNOCANCEL -> $1\n"
          "DialogBox \"2\" YESNO -> $2\n"
          "DialogBox \"3\" YESNO -> [5]\n" // beyond the list: appended as the third
          "DialogBox \"4\" OK -> [0]\n"   // OK (no answer queued) replaces the first
          "If $2 \"no\" @skip\n"          // letter case is ignored: no jump
          "Play \"EQUAL\" ASYNC\n"
          "skip: If $9 \"\" @bad\n"        // a missing variable is the empty text
          "If %LANG% \"fr\" @bad\n"
          "If 216 \"\" @bad\n"             // no such system variable: empty
          "Play \"FINE\" ASYNC\n"
          "bad: Play $3 ASYNC\n");
    RunToEnd();
    EXPECT_EQ(Var(1), "OK");
    EXPECT_EQ(Var(2), "NO");
    EXPECT_EQ(Var(3), "CANCEL");
    EXPECT_EQ(Var(4), "<none>");
    EXPECT_EQ(Marks(), (Strings{"EQUAL", "FINE", "CANCEL"}));
}

TEST_F(Interpreter, SwitchCarriesTheCaseMatchUntilAGoTo) {
    Answer(7); // $1 = NO
    Start("DialogBox \"q\" YESNO -> $1\n"
          "Switch\n"
          "Case $1 \"YES\" @c2\n"
          "Play \"YES\" ASYNC\n"
          "EndCase @end1\n"
          "c2: Case $1 \"NO\" @c3\n"
          "Play \"NO\" ASYNC\n"
          "EndCase @end1\n"
          "c3: Play \"OTHER\" ASYNC\n"
          "end1: EndSwitch\n"
          // A second block right after: the match is still carried, so every Case does
          // nothing and the bodies run one after the other up to the first EndCase.
          "Switch\n"
          "Case $1 \"MAYBE\" @d2\n"
          "Play \"MAYBE\" ASYNC\n"
          "d2: Case $1 \"SURE\" @end2\n"
          "Play \"SURE\" ASYNC\n"
          "EndCase @end2\n"
          "Play \"NEVER\" ASYNC\n"
          "end2: GoTo @reset\n"
          "reset: Switch\n"
          "Case $1 \"MAYBE\" @e2\n"
          "Play \"MAYBE2\" ASYNC\n"
          "e2: Play \"AFTER\" ASYNC\n");
    RunToEnd();
    EXPECT_EQ(Marks(), (Strings{"NO", "MAYBE", "SURE", "AFTER"}));
}

TEST_F(Interpreter, LoopsRunTheirCount) {
    for (int count : {1, 3}) {
        SCOPED_TRACE(count);
        engine->Reset();
        const size_t before = Marks().size();
        Start("top: Loop " + std::to_string(count) +
              " @out\nPlay \"BODY\" ASYNC\nEndLoop @top\nout: Play \"OUT\" ASYNC\n");
        RunToEnd();
        Strings marks = Marks();
        marks.erase(marks.begin(), marks.begin() + long(before));
        Strings expected(size_t(count), "BODY");
        expected.push_back("OUT");
        EXPECT_EQ(marks, expected);
        EXPECT_EQ(engine->loopExits->Count(), 0u);
    }
    // Count 0 never leaves; nested loops keep their own counters.
    engine->Reset();
    Start("top: Loop 0 @out\nPlay \"BODY\" ASYNC\nEndLoop @top\nout: Play \"OUT\" ASYNC\n");
    EXPECT_EQ(RunToEnd(100), -1);
    EXPECT_EQ(Marks().back(), "BODY");
    engine->Reset();
    const size_t before = Marks().size();
    Start("a: Loop 2 @aout\n"
          "b: SyncLoop 2 @bout\nPlay \"IN\" ASYNC\nEndSyncLoop @b\n"
          "bout: Play \"MID\" ASYNC\nEndLoop @a\naout: NOP\n");
    RunToEnd();
    Strings marks = Marks();
    marks.erase(marks.begin(), marks.begin() + long(before));
    EXPECT_EQ(marks, (Strings{"IN", "IN", "MID", "IN", "IN", "MID"}));
}

TEST_F(Interpreter, ASixthOpenLoopIsRefused) {
    std::string source;
    for (int i = 0; i < 6; ++i)
        source += "Loop 2 @x" + std::to_string(i) + "\nx" + std::to_string(i) + ": NOP\n";
    source += "Play \"END\" ASYNC\n";
    Start(source);
    RunToEnd();
    EXPECT_EQ(Errors().size(), 1u);
    EXPECT_EQ(engine->loopExits->Count(), 5u);
    EXPECT_EQ(Marks(), (Strings{"END"}));
}

TEST_F(Interpreter, CallsRunAtTheirOwnDepthAndReturn) {
    Answer(6);
    Answer(7);
    WriteScript("SUB.V2", "DialogBox \"in\" YESNO -> $1\nPlay $1 ASYNC\nExit\nPlay \"NEVER\" ASYNC\n");
    WriteScript("SUB", "Play \"WRONG FILE\" ASYNC\n");
    // The caller's own name has a dot: the return must reopen it as it stands.
    const std::string caller = WriteScript("CALLER.V1",
                                           "DialogBox \"out\" YESNO -> $1\n"
                                           "Call \"" + lde + "/SUB.V2.LDE\"\n"
                                           "Play $1 ASYNC\n"
                                           "Call \"NOSUCH\"\n"
                                           "Play \"AFTER\" ASYNC\n");
    engine->OpenScript((caller + ".LDE").c_str(), -1);
    EXPECT_GT(RunToEnd(), 0);
    EXPECT_EQ(Marks(), (Strings{"NO", "YES", "AFTER"}));
    EXPECT_EQ(Var(1), "YES"); // the callee's NO stayed at depth 1
    EXPECT_EQ(Errors().size(), 1u); // the missing script, once
    EXPECT_EQ(DoneCount(), 1);
    EXPECT_EQ(engine->CallDepth(), 0);
}

TEST_F(Interpreter, CallsNestFourDeep) {
    for (int d = 1; d <= 5; ++d)
        WriteScript("D" + std::to_string(d), "Play \"D" + std::to_string(d) + "\" ASYNC\nCall \"D" +
                                                  std::to_string(d + 1) + "\"\n");
    Start("Call \"D1\"\nPlay \"BACK\" ASYNC\n");
    RunToEnd();
    // Depth 4 is the deepest: D4's call of D5 is refused and D4 goes on.
    EXPECT_EQ(Marks(), (Strings{"D1", "D2", "D3", "D4", "BACK"}));
    EXPECT_EQ(Errors().size(), 1u);
}

TEST_F(Interpreter, SuspendAndTimerAgainstTheClock) {
    Start("Timer 100\nSuspend 10\nPlay \"A\" ASYNC\nSuspend -5\nPlay \"B\" ASYNC\n");
    Tick(2);
    Advance(1000); // not above the wake time yet
    Tick();
    EXPECT_TRUE(Marks().empty());
    Advance(1);
    Tick(); // the step that passes the wake time runs the next instruction
    EXPECT_EQ(Marks(), (Strings{"A"}));
    Tick(); // Suspend -5: waits no longer than Suspend 0
    Advance(1);
    Tick();
    EXPECT_EQ(Marks(), (Strings{"A", "B"}));

    // Across the 32-bit wrap of the tick count the wait still ends on time.
    driver.Clock().Set(0xFFFFFF00ull);
    Start("Suspend 5\nPlay \"C\" ASYNC\n");
    Tick();
    Advance(400);
    Tick();
    EXPECT_EQ(Marks().size(), 2u);
    Advance(101);
    Tick();
    EXPECT_EQ(Marks().back(), "C");
}

TEST_F(Interpreter, DialogBoxesInAutomaticMode) {
    gProgramFlags |= FLAG_AUTO;
    Start("DialogBox \"x\" YESNO 10 20 -> $1\n");
    RunToEnd();
    EXPECT_EQ(Var(1), "OK");
    for (const auto &e : Events())
        EXPECT_EQ(e.rfind("box:", 0), std::string::npos) << e;
}

TEST_F(Interpreter, UnknownCodesAreReportedAndSkipped) {
    Start(".i16 1019\n.i16 88\nPlay \"A\" ASYNC\n.bytes 05\n");
    EXPECT_EQ(RunToEnd(), 5);
    EXPECT_EQ(Errors().size(), 3u);
    EXPECT_EQ(Marks(), (Strings{"A"}));
}

TEST_F(Interpreter, PlayModesAndTheBoxLoopingFlag) {
    Start("Play \"A\" LOOP\nPlay \"B\" STOP\nPlay \"C\" SYNC\nPlay \"D\" 7\nPlay \"E\" ASYNC\n");
    Tick();
    EXPECT_EQ(WinBox->Looping, 1);
    Tick();
    EXPECT_EQ(WinBox->Looping, 0);
    RunToEnd();
    EXPECT_EQ(Events(), (Strings{"done", "sound:A:9", "stop", "sound:C:0", "sound:E:1"}));
}

TEST_F(Interpreter, TraceLinesInOrder) {
    EnableTrace();
    Answer(6);
    const std::string path = WriteScript("MAIN", "Numline 7\nDialogBox \"go\" YESNO -> $1\n"
                                                 "If $1 \"YES\" @end\nTagEntete\nShow on Bmp 3\n"
                                                 "end: .i16 1019\n");
    engine->OpenScript(path.c_str(), -1);
    RunToEnd();
    const Strings all = TraceLines();
    // A tick's own lines carry no prefix; they frame the interpreter's.
    ASSERT_GE(all.size(), 8u);
    EXPECT_EQ(Strings(all.begin(), all.begin() + 8),
              (Strings{"LDE# open " + path + " @ -1", "start 1000", "LDE# read MAIN @ 0",
                       "LDE# ##Numline (7 ), param 1", "bkg (0) 1000", "sprite start (0) 1000",
                       "sprite end (0) 1000", "end 1000"}));
    Strings lines;
    for (const auto &line : all)
        if (line.rfind("LDE# ", 0) == 0)
            lines.push_back(line);
    const Strings expected = {
        "LDE# open " + path + " @ -1",
        "LDE# read MAIN @ 0",
        "LDE# ##Numline (7 ), param 1",
        "LDE# read MAIN @ 4",
        "LDE# DialogBox (go 1 ), param 2",
        "LDE# read MAIN @ 17",
        "LDE# ##If (401 YES 37 ), param 3",
        "LDE# sval:YES data:YES",
        "LDE# read MAIN @ 27",
        "LDE# ##TagEntete (), param 0",
        "LDE# ##TagEntete",
        "LDE# read MAIN @ 29",
        "LDE# 3.Show (), param 0 (new object)",
        "LDE# **error** No object 3: Show in MAIN line 7 (errno 15, function 8) @ 7 (id 3/)",
        "LDE# read MAIN @ 37",
        "LDE# **error** Unknown command '' code 1019 in MAIN line 7 (errno 1, function 1019) @ 7 "
        "(id 0/)",
        "LDE# read MAIN @ 39",
    };
    EXPECT_EQ(lines, expected);
}

TEST_F(Interpreter, ResetAndDestructionGiveTheMouseBack) {
    const std::string source =
        "HideCursor\nHideCursor\nShowCursor\nClipCursor 5 5 10 10\nCursor \"hour glass\"\n";
    Start(source);
    RunToEnd();
    EXPECT_EQ(ScreenCursor(), -11);
    EXPECT_FALSE(MouseFree());
    engine->Reset();
    EXPECT_TRUE(MouseFree());
    Start(source);
    RunToEnd();
    engine.reset();
    EXPECT_TRUE(MouseFree());
}

TEST_F(Interpreter, ReadMessageFillsVariablesFromCatalogues) {
    gConfig.Store(CFG_DIRECTORY, "P1");
    Catalogue("MSG/FR/P1MAIN.MSG", "[0]\nzero\n[1]\nfirst text\n[2]\n 120 apples\n");
    Catalogue("MSG/FR/P1OTHER.MSG", "key = 77\n[0]\nother zero\n[1]\nother one\n");
    Start("ReadMessage 1 -> $1\n"
          "ReadMessage 1 \"OTHER\" -> $2\n"
          "ReadMessage 0 \"NOSUCH\" -> $1\n" // missing catalogue: nothing stored, no report
          "ReadMessage 2 -> $3\n"
          "ReadMessage 0\n"                  // no result variable: nothing stored
          "Timer $3\nSuspend 1\nPlay \"A\" ASYNC\n");
    Tick(7);
    EXPECT_EQ(Var(1), "first text");
    EXPECT_EQ(Var(2), "other one");
    EXPECT_EQ(Var(3), " 120 apples");
    EXPECT_EQ(Var(4), "<none>");
    EXPECT_TRUE(Errors().empty());
    Advance(120); // the period read from " 120 apples"
    Tick();
    EXPECT_TRUE(Marks().empty());
    Advance(1);
    Tick();
    EXPECT_EQ(Marks(), (Strings{"A"}));
}
