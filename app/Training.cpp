// Training start, levels and the step flow.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/forms/ListUser.h"
#include "app/sorbane.h"
#include "foundation/BFile.h"
#include "foundation/CommonCatalogue.h"
#include "foundation/Config.h"
#include "foundation/Messages.h"
#include "foundation/MsgBox.h"
#include "foundation/Product.h"
#include "foundation/ProgramFlags.h"
#include "foundation/TextUtil.h"
#include "platform/files/Clock.h"
#include "platform/files/FileSystem.h"
#include "platform/files/Random.h"
#include "platform/graphics/Font.h"
#include "store/RemoteTable.h"
#include "store/Table.h"

namespace {

// The step header, with every text read no wider than its field: a scene name too long for
// the step state stops the read there, so the header counts as malformed.
constexpr const char *kBoundedHeaderFormat =
    "K[%lX:%lX] BR%d:%d PT%d LDE%20s NIV%d P%d:[%27[^]]";
// NextStep compares both numbers of a step header's version with these and stops before the step
// opens when either differs.
constexpr unsigned long kDataVersionHigh = 0x1100, kDataVersionLow = 0x400;

// COMMON messages of the training flow.
constexpr uint32_t MSG_WELCOME = 4, MSG_GROUP = 46, MSG_LEVEL = 55, MSG_SCORE = 57, MSG_STEP = 58,
                   MSG_BAD_HEADER = 59, MSG_END_CAPTION = 60, MSG_END = 61, MSG_WELCOME_CAPTION = 62,
                   MSG_QUESTION_CAPTION = 70, MSG_METRIC_UNIT = 101;

// Yields an empty text when no message table is loaded, so callers can pass the result on without
// a check of their own.
std::string Common(uint32_t n) { return gMessages ? gMessages->GetText(n) : std::string(); }

// The result is never 0: atoi gives 0 for an empty or non-numeric setting, and that becomes -1.
// NextStep takes a counter of 0 as the end of the level, so a 0 from here would cut each level
// short.
int EvaluateSetting() {
    const int n = std::atoi(gConfig[CFG_EVALUATE]);
    return n == 0 ? -1 : n;
}

bool Author() { return (gProgramFlags & FLAG_DEBUG) != 0; }
bool Automatic() { return (gProgramFlags & FLAG_AUTO) != 0; }

// Start=: field 0 the start level, field 2 beginning with "X" the X variant. The records hold
// two levels, so the start level is kept to 1 or 2.
int StartSetting(bool &xVariant) {
    const char *start = gConfig[CFG_START];
    // A missing or non-numeric level reads as 0 and is raised to 1 by the clamp below; a 7 comes
    // down to 2.
    const int level = std::atoi(GetField(start, 0, '#', '\0'));
    xVariant = GetField(start, 2, '#', '\0')[0] == 'X';
    return std::clamp(level, 1, UserLog::kLevels);
}

// Guards every use of level - 1 as an index into the per-level arrays of the log.
bool InModel(int level) { return level >= 1 && level <= UserLog::kLevels; }

} // namespace

std::string LevelCataloguePath(int level) {
    // Level 2 gives a name ending in LEVEL02.MSG. The path is relative, and snprintf cuts one that
    // does not fit the buffer.
    char path[512];
    std::snprintf(path, sizeof path, "MSG\\%s\\%sLEVEL%02d.MSG", gConfig[CFG_LANGUAGE],
                  gConfig[CFG_DIRECTORY], level);
    return path;
}

// Returns 0 both for a level without steps and when there is no log or the level is out of range;
// callers cannot tell these apart.
int TSorWin::LevelSteps(int level) const {
    UserLog *log = CurrentUser.TrainingLog;
    return log && InModel(level) ? log->StepsPerLevel[level - 1] : 0;
}

void TSorWin::SetLevelSteps(int level, int steps) {
    if (UserLog *log = CurrentUser.TrainingLog; log && InModel(level))
        log->StepsPerLevel[level - 1] = steps;
}

// A LevelState of -1 means done; EndLevel skips such levels when it draws the next one.
void TSorWin::SetLevelDone(int level) {
    if (UserLog *log = CurrentUser.TrainingLog; log && InModel(level))
        log->LevelState[level - 1] = -1;
}

// The log keeps the steps of all levels in one row of slots. FirstStep is the slot where the
// current level begins and StepNo counts from 1, so FirstStep 12 with StepNo 3 gives slot 14. The
// sum is made in 64 bits so that odd record values cannot overflow before the range check. Callers
// must test for -1 before they index.
int TSorWin::StepSlot() const {
    const int64_t i = int64_t(CurrentUser.FirstStep()) + CurrentUser.StepNo() - 1;
    return CurrentUser.TrainingLog && i >= 0 && i < UserLog::kSlots ? static_cast<int>(i) : -1;
}

// Steps of a level's catalogue (its messages / 4); -1 when it does not open.
static int CountSteps(int level) {
    // Integer division drops an incomplete last group: 43 messages make 10 steps.
    TMessages catalogue(LevelCataloguePath(level).c_str(), 0);
    return catalogue.state == TMessages::STATE_OPEN ? static_cast<int>(catalogue.messageCount / 4) : -1;
}

// Brings the program back to the choice of a trainee. EndTraining calls it too, with a null
// sender, which is why the sender is ignored.
void TSorWin::CommencerClick(TObject *) {
    // A running timer is stopped before anything else. In automatic mode it is then set up for
    // AutoDemoTick but left off, since SceneFinished switches it on.
    if (Timer->Enabled()) {
        Timer->SetEnabled(false);
        // Packs group and user into one number, as StartTraining unpacks it: group 3 and user 7
        // give 775, or 0x307. Both must stay below 256.
        if (gProgramFlags & FLAG_PRESET_USER)
            UsrList->Tag = CurrentUser.GroupNo() * 256 + CurrentUser.UserNo();
        if (Automatic()) {
            Timer->SetInterval(static_cast<uint32_t>(std::max(AutoSeconds, 0)) * 1000);
            Timer->OnTimer = Method(this, &TSorWin::AutoDemoTick);
        }
        SetVisible(true);
    }
    SidePanel->SetVisible(false);
    PanelInfo->SetVisible(false);
    StatusBar->SetSimplePanel(true);
    StatusBar->SetSimpleText("");
    if (Engine) {
        Engine->Reset();
        Engine->RestoreBackground();
    }
    UsrList->NotifyWindow = Handle();
    // Automatic mode passes over the list and asks for the training directly. A Tag of -1 is kept
    // out because it would unpack as group 255, user 255.
    if (Automatic() && !(gProgramFlags & (FLAG_PRESET_USER | FLAG_SHOW_IN_AUTO)) && UsrList->Tag != -1)
        SendNotifyMessage(Handle(), WM_START_TRAINING);
    else
        UsrList->Show();
}

// Loads the chosen trainee's records, creates a new log, resets a finished training, opens the
// history, then hands over to SetupLevels and NextStep. The order matters, since the later steps
// read the training state and write to the log.
void TSorWin::StartTraining() {
    const int group = (UsrList->Tag & 0xFF00) >> 8;
    const int user = UsrList->Tag & 0xFF;

    CurrentGroup = GroupRecord::Blank();
    CurrentGroup.SetGroupNo(group);
    // A trainee whose record is missing starts from the blank record, never from the
    // previous trainee's progress.
    CurrentUser.FreeLog();
    // FreeLog has to run before this assignment, which replaces the record together with its
    // TrainingLog pointer.
    CurrentUser = UserRecord::Blank();
    // Cleared for each trainee; left set from an earlier training, it would make NextStep end this
    // one at once.
    LevelOneMissing = false;
    CurrentUser.SetGroupNo(group);
    CurrentUser.SetUserNo(user);
    // The numbers are put into the record first because the search for an equal key works from the
    // record's own data. When Start fails, nothing is read and the blank record with its number
    // stays in use. The user table below is handled the same way.
    if (gGroupTable) {
        gGroupTable->Key().Preset(0);
        if (gGroupTable->Start(0, CurrentGroup.Data(), ISEQUAL) >= 0)
            gGroupTable->Read(CurrentGroup.Data(), ISEQUAL);
    }
    if (gUserTable) {
        gUserTable->Key().Preset(1);
        if (gUserTable->Start(0, CurrentUser.Data(), ISEQUAL) >= 0)
            gUserTable->Read(CurrentUser.Data(), ISEQUAL);
    }
    // A server user table that does not open stops the start here, before a log exists or a
    // history file is touched.
    if (ServerTable && !OpenServerUsers())
        return;

    CurrentUser.SetReserved44(2);
    // A step stopped during its second try goes on in its second try; anything else starts
    // the step afresh.
    if (CurrentUser.RetryState() != 1)
        CurrentUser.SetRetryState(0);

    CurrentUser.TrainingLog = new UserLog;
    CurrentUser.SetDiagMode(1);
    // EndTraining saves -1 for a finished training, so choosing that trainee again begins a new
    // one. State 0 then selects the truncated history file and the welcome branch below.
    // StartLevel is left alone, as SetupLevels compares it with the setting.
    if (CurrentUser.TrainingState() == -1) {
        CurrentUser.SetTrainingState(0);
        CurrentUser.SetLevelNo(1);
        CurrentUser.SetStepNo(0);
        CurrentUser.SetRetryState(0);
        CurrentUser.SetTotalSteps(0);
        CurrentUser.SetFirstStep(0);
        CurrentUser.SetReserved44(2);
        CurrentUser.SetScore(0);
        CurrentUser.SetMaxScore(0);
        CurrentUser.SetEvalCounter(EvaluateSetting());
        CurrentUser.TrainingLog->StepsPerLevel[0] = 0;
        CurrentUser.TrainingLog->LevelState[0] = 0;
    }

    // With -s a training writes nothing: the history file is not even opened.
    if (gHistoryFile) {
        // Closes the previous trainee's history before another file is opened on the same object.
        gHistoryFile->Close();
        if (!(gProgramFlags & FLAG_PRESET_USER)) {
            char path[600];
            std::snprintf(path, sizeof path, "%s\\HST%03d.%03d", TableFolder(gGroupTable).c_str(), user,
                          group);
            // User 7 of group 3 writes to HST007.003. The state must still be 0 for a new training
            // at this point; set to 1 any earlier, the old history would be appended to and not
            // replaced.
            gHistoryFile->Open(path, CurrentUser.TrainingState() != 0 ? BF_APPEND : BF_TRUNCATE, 64);
        }
    }

    Config->SetVisible(false);
    if (Engine)
        Engine->ResizeBackground(ClientWidth(), ClientHeight() - StatusBar->Height(), clWhite);

    if (CurrentUser.TrainingState() != 0) {
        RestoreScore();
    } else {
        if (!Automatic())
            WinBox->Execute(Common(MSG_WELCOME).c_str(), Common(MSG_WELCOME_CAPTION).c_str(), 3, 64, 0,
                            nullptr);
        CurrentUser.SetTrainingState(1);
        CurrentUser.SetMaxScore(10000);
        CurrentUser.SetScore(10000);
    }
    SetupLevels();
    NextStep();
}

// Compares the configured start level with the one in the record. When they match, progress stays
// and only the step totals are counted again; otherwise levels, slots and totals are laid out
// anew.
void TSorWin::SetupLevels() {
    UserLog *log = CurrentUser.TrainingLog;
    if (!log)
        return;
    bool xVariant = false;
    const int a = StartSetting(xVariant);

    if (a == CurrentUser.StartLevel()) {
        // The training goes on where it was.
        CurrentUser.SetTotalSteps(0);
        if (CurrentUser.HighestLevel() >= 1) {
            const int steps = CountSteps(1);
            if (steps < 0) {
                LevelOneMissing = true;
                ShowSystemError(LevelCataloguePath(1).c_str(), 2);
            } else {
                log->StepsPerLevel[0] = steps;
                CurrentUser.SetTotalSteps(steps);
            }
        }
        return;
    }

    CurrentUser.SetStartLevel(a);
    CurrentUser.SetLevelNo(a);
    CurrentUser.SetStepNo(0);
    CurrentUser.SetFirstStep(0);
    CurrentUser.SetTrainingState(1);
    CurrentUser.SetReserved44(2);
    // Level 1 is counted even for a start at level 2, because its slots lie in front of those of
    // level 2.
    const int steps = CountSteps(1);
    LevelOneMissing = steps < 0;
    if (steps < 0 && Author())
        ShowSystemError(LevelCataloguePath(1).c_str(), 2);
    // CountSteps reports failure as -1; the log gets 0 so that slot sums stay valid.
    log->StepsPerLevel[0] = std::max(steps, 0);
    // With 12 steps in level 1, slots 0 to 11 get status 2 and level 2 begins at slot 12.
    if (a > 1) {
        // The slots of level 1 count as done.
        for (int s = 0; s < log->StepsPerLevel[0] && s < UserLog::kSlots; ++s)
            log->Status[s] = 2;
        CurrentUser.SetFirstStep(log->StepsPerLevel[0]);
    }

    const int first = CurrentUser.FirstStep();
    const int c = xVariant ? LevelSteps(a) : CurrentUser.TotalSteps() - first;
    // Both numbers are bounded before they are added, so the sum cannot overflow and the loop
    // stays inside the slot arrays.
    if (c > 0 && first >= 0 && first < UserLog::kSlots && c <= UserLog::kSlots &&
        first + c <= UserLog::kSlots) {
        for (int s = first; s < first + c; ++s) {
            // A Result of -1 means not answered yet; SceneFinished relies on it to decide whether
            // the answer buttons open.
            log->Result[s] = -1;
            log->Points[s] = log->Penalty[s] = log->Seconds[s] = log->Visits[s] = log->Status[s] = 0;
        }
    }

    if (CurrentUser.LevelNo() <= 1)
        CurrentUser.SetTotalSteps(LevelSteps(CurrentUser.LevelNo()));
    else if (CurrentUser.TotalSteps() > first && xVariant)
        CurrentUser.SetTotalSteps(CurrentUser.TotalSteps() - c);
    else
        CurrentUser.SetTotalSteps(first);

    if (CurrentUser.LevelNo() > 1) {
        char context[700];
        std::snprintf(context, sizeof context, "%s\\CTX\\%sS%02dQ%02dN%d.CTX", gProduct ? gProduct->DataRoot() : "",
                      gConfig[CFG_DIRECTORY], CurrentUser.LevelNo(), CurrentUser.StepNo(), 1);
        // Without the context file of the start level the position falls back to the level before.
        // With 12 steps there, LevelNo becomes 1, StepNo 12 and FirstStep 0; if slot 11 has status
        // 2, the position stays there, and NextStep finds the level used up unless a second try is
        // open.
        if (!platform::FileExists(context)) {
            const int level = CurrentUser.LevelNo() - 1;
            CurrentUser.SetLevelNo(level);
            CurrentUser.SetStepNo(LevelSteps(level));
            CurrentUser.SetFirstStep(CurrentUser.FirstStep() - LevelSteps(level));
            auto marked = [&] {
                const int i = StepSlot();
                return i >= 0 && log->Status[i] == 2;
            };
            // Walks back to the last step with status 2. The loop stops at step 1, so the separate
            // test after it moves to 0 when step 1 is not marked either.
            while (CurrentUser.StepNo() > 1 && !marked())
                CurrentUser.SetStepNo(CurrentUser.StepNo() - 1);
            if (CurrentUser.StepNo() != 0 && !marked())
                CurrentUser.SetStepNo(CurrentUser.StepNo() - 1);
        }
    }
}

// The level end: the level is done and the next one is chosen, at random within the first
// Random= range that holds it.
void TSorWin::EndLevel() {
    UserLog *log = CurrentUser.TrainingLog;
    SetLevelDone(CurrentUser.LevelNo());
    // The following level is the default; it stands when no range of the setting applies.
    CurrentUser.SetLevelNo(CurrentUser.LevelNo() + 1);
    const int level = CurrentUser.LevelNo();

    TArray<char *> ranges(10);
    SplitAt(ranges, gConfig[CFG_RANDOM], ';');
    for (int r = 0; r < static_cast<int>(ranges.Count()); ++r) {
        int lo = 0, hi = 0;
        const char *piece = ranges.At(r);
        if (!piece || !*piece || std::sscanf(piece, "%d-%d", &lo, &hi) != 2)
            continue;
        // One past the end of the range still counts, because earlier levels of the range may be
        // left over. With "1-2", finishing level 2 gives level 3, and the range is searched once
        // more for an undone level.
        if (!(hi + 1 >= level && level >= lo))
            continue;
        const int span = hi - lo + 1;
        int k = span > 0 ? platform::RandomNumber() % span : 0;
        bool found = false;
        // Starts at a random place and wraps round, so each level of the range is tried at most
        // once. With "1-2" and level 1 done, a draw of level 1 moves on to level 2.
        for (int t = 0; t < span; ++t) {
            const int candidate = lo + k;
            // Only the levels the records hold can be picked.
            if (InModel(candidate) && log && log->LevelState[candidate - 1] != -1) {
                CurrentUser.SetLevelNo(candidate);
                CurrentStep.RandomLevel = 1;
                found = true;
                break;
            }
            k = (k + 1) % span;
        }
        // With the whole range done, training goes on behind it. RandomLevel stays 0, so NextStep
        // adds the opened level to the sums made below.
        if (!found)
            CurrentUser.SetLevelNo(hi + 1);
        // Rebuilds the slot layout from the catalogues. For levels of 12 and 10 steps with level 2
        // picked, the total is 22 and FirstStep 12. RandomLevel keeps NextStep from adding the
        // picked level a second time.
        CurrentUser.SetTotalSteps(0);
        CurrentUser.SetFirstStep(0);
        for (int j = 1; j <= std::min(hi, UserLog::kLevels); ++j) {
            const int steps = CountSteps(j);
            if (steps < 0)
                continue;
            SetLevelSteps(j, steps);
            CurrentUser.SetTotalSteps(CurrentUser.TotalSteps() + steps);
            if (j > 1 && j <= CurrentUser.LevelNo())
                CurrentUser.SetFirstStep(CurrentUser.FirstStep() + LevelSteps(j - 1));
        }
        break;
    }
    // Releases the pieces of the split setting; the loop must therefore be left with break, not
    // return.
    FreeTexts(ranges);
}

// Chooses the next step, opening another level if needed, then reads its header, sets its points
// and starts its scene. It leaves early when the training ends or the header is unusable.
// StartTraining, MoveStep and the step buttons all come through here.
void TSorWin::NextStep() {
    BitBtn5->SetEnabled(false);
    BitBtn9->SetEnabled(false);
    PanelInfo->SetVisible(false);
    Panel2->SetCaption("");
    // Must come before EndLevel, which sets RandomLevel in this same state for use further down.
    CurrentStep = StepState{};
    UserLog *log = CurrentUser.TrainingLog;
    if (!log)
        return;
    // Without its level-1 catalogue a training cannot run: it ends, and nothing of it is saved.
    if (LevelOneMissing) {
        EndTraining(false);
        return;
    }

    // Which step comes next.
    const int n = LevelSteps(CurrentUser.LevelNo());
    bool openLevel = false;
    // StepNo is the last step played. In a level of 12, StepNo 11 leads to step 12, and the call
    // after that falls through to EndLevel. An open second try keeps its number, except in
    // automatic mode, which moves on.
    if (CurrentUser.EvalCounter() != 0 && (n > CurrentUser.StepNo() || CurrentUser.RetryState() == 1)) {
        if (CurrentUser.RetryState() != 1 || Automatic()) {
            CurrentUser.SetRetryState(0);
            CurrentUser.SetStepNo(CurrentUser.StepNo() + 1);
        }
    } else if (CurrentUser.EvalCounter() != 0 && CurrentUser.StepNo() == 0) {
        openLevel = true;
    } else {
        EndLevel();
        openLevel = true;
    }
    if (openLevel && InModel(CurrentUser.LevelNo())) {
        const std::string path = LevelCataloguePath(CurrentUser.LevelNo());
        TMessages catalogue(path.c_str(), 0);
        if (catalogue.state == TMessages::STATE_OPEN) {
            const int level = CurrentUser.LevelNo();
            SetLevelSteps(level, static_cast<int>(catalogue.messageCount / 4));
            CurrentUser.SetRetryState(0);
            if (!CurrentStep.RandomLevel) {
                CurrentUser.SetTotalSteps(CurrentUser.TotalSteps() + LevelSteps(level));
                if (level > 1)
                    CurrentUser.SetFirstStep(CurrentUser.FirstStep() + LevelSteps(level - 1));
            }
            CurrentUser.SetEvalCounter(EvaluateSetting());
            CurrentUser.SetStepNo(1);
        } else if (CurrentUser.LevelNo() == 1) {
            LevelOneMissing = true;
            if (Author())
                ShowSystemError(path.c_str(), -1);
        }
    }

    // Only ever rises, since a random pick can bring LevelNo down again.
    CurrentUser.SetHighestLevel(std::max(CurrentUser.HighestLevel(), CurrentUser.LevelNo()));

    TMessages catalogue(InModel(CurrentUser.LevelNo()) ? LevelCataloguePath(CurrentUser.LevelNo()).c_str() : "",
                        0);
    const bool opened = catalogue.state == TMessages::STATE_OPEN;
    if (!opened && CurrentUser.LevelNo() == 1)
        LevelOneMissing = true;
    if (opened) {
        // Key and conversion settings have to be in place before the first message is read from
        // this catalogue.
        catalogue.SetScrambleKey(gMessageKey);
        catalogue.checkModulus = gMessageKey;
        catalogue.conversionLine = Common(MSG_METRIC_UNIT) == gConfig[CFG_UNIT] ? 0 : 1;
        SetLevelSteps(CurrentUser.LevelNo(), static_cast<int>(catalogue.messageCount / 4));
    }

    bool xVariant = false;
    StartSetting(xVariant);
    // Only steps of level 1 get past this point. Reaching a higher level, or a catalogue that does
    // not open, ends the training.
    if (CurrentUser.LevelNo() > 1 || (xVariant && CurrentUser.LevelNo() > CurrentUser.StartLevel()) || !opened) {
        EndTraining(!LevelOneMissing && CurrentUser.LevelNo() >= 1);
        return;
    }

    const bool author = Author();
    // Outside author mode the answer buttons stay shut while the scene plays; SceneFinished opens
    // them.
    BitBtn3->SetEnabled(author);
    BitBtn4->SetEnabled(author);
    BitBtn7->SetEnabled(author);
    std::strcpy(CurrentStep.Scene, "-");
    std::strcpy(CurrentStep.Column, "-");
    std::strcpy(CurrentStep.Document, "-");

    const int s = CurrentUser.StepNo();
    // Four messages belong to a step, with the question first and the header last: step 5 has its
    // question in message 16 and its header in 19. The test of s below keeps step 0 from wrapping
    // to a huge number.
    const uint32_t headerNo = static_cast<uint32_t>(4 * s - 1);
    std::string header;
    const char *stored = s >= 1 ? catalogue.GetRaw(headerNo) : nullptr;
    if (stored && *stored) {
        header = catalogue.GetText(headerNo);
        // %lX writes an unsigned long, whose size can differ from the 32-bit fields of the step
        // state, so the values are read here and copied over.
        unsigned long version[2] = {0, 0};
        const int fields = std::sscanf(header.c_str(), kBoundedHeaderFormat, &version[0], &version[1],
                                       &CurrentStep.RightAnswer[0], &CurrentStep.RightAnswer[1],
                                       &CurrentStep.StepPoints, CurrentStep.Scene, &CurrentStep.DiagList,
                                       &CurrentStep.Page, CurrentStep.Document);
        CurrentStep.DataVersion[0] = static_cast<int32_t>(version[0]);
        CurrentStep.DataVersion[1] = static_cast<int32_t>(version[1]);
        const char *fullPath = catalogue.File() ? catalogue.File()->FullPath() : "";
        // sscanf returns the number of fields read. A scene name of 25 characters stops it after
        // 6, and a text that ends before the first field gives -1, shown as 0.
        if (fields < 9) {
            const std::string text = gMessages ? gMessages->GetText(MSG_BAD_HEADER, std::max(fields, 0),
                                                                    static_cast<int>(headerNo), header)
                                               : std::string();
            WinBox->Execute(text.c_str(), fullPath, 3, 16, 0, nullptr);
            return;
        }
        if (version[0] != kDataVersionHigh || version[1] != kDataVersionLow) {
            char text[700];
            std::snprintf(text, sizeof text, "%s: bad version %lX:%lX", fullPath, kDataVersionHigh,
                          kDataVersionLow);
            ShowSystemError(text, 13);
            return;
        }
    }

    const int i = StepSlot();
    if (CurrentUser.RetryState() != 0) {
        // The second try: no scene, no question. Resumed after a stop, it gets back the halved
        // points of its first answer.
        std::strcpy(CurrentStep.Scene, "-");
        // The log holds four times the step's points, so a stored 400 gives 400 / 4 / 2 = 50. With
        // nothing stored, the points from the header stay.
        if (i >= 0 && log->Points[i] > 0)
            CurrentStep.StepPoints = log->Points[i] / 4 / 2;
    } else {
        if (!Automatic())
            WinBox->Execute(catalogue.GetText(static_cast<uint32_t>(4 * s - 4)), Common(MSG_QUESTION_CAPTION).c_str(),
                            3, 48, 0, nullptr);
        if (Engine)
            Engine->Reset();
        // Four times the points may not exceed half the score: at score 1000, header points of 200
        // would make 800, above 500, so they become 125. Below 400 the step is worth 50 whatever
        // the header says, which is also what the cap gives at exactly 400.
        const int score = CurrentUser.Score();
        if (score < 400)
            CurrentStep.StepPoints = 50;
        else if (CurrentStep.StepPoints * 4 > score / 2)
            CurrentStep.StepPoints = score / 8;
    }

    WriteHistory("#N%d P%d %d:%d\n", CurrentStep.DiagList, s, CurrentStep.RightAnswer[0],
                 CurrentStep.RightAnswer[1]);

    // Shown before the scene starts, because SceneFinished leaves the buttons alone while this
    // panel is hidden.
    SidePanel->SetVisible(true);
    ShowStatus(author ? header.c_str() : "");
    catalogue.Close();

    // When no script is opened, the message for a finished scene is sent from here, so the step
    // does not wait for one.
    if (gProgramFlags & FLAG_NO_SCENES)
        SendNotifyMessage(Handle(), WM_SCENE_DONE);
    else if (Engine)
        Engine->OpenScript(CurrentStep.Scene, -1);
    else
        SendNotifyMessage(Handle(), WM_SCENE_DONE);

    // Taken after the question box has closed, so the time spent reading it is not charged to the
    // step.
    CurrentUser.SetStepStart(static_cast<int32_t>(platform::WallTime()));
    if (i >= 0)
        ++log->Visits[i];
}

// The end of a training: the level's steps are marked done, the progress saved, the closing
// box shown and the user list back. A level-1 catalogue that never opened saves nothing.
void TSorWin::EndTraining(bool save) {
    if (save) {
        // Having reached level 2 after 12 steps, the record gets StartLevel 2, LevelNo 1 and
        // StepNo 12, and level 1 is marked done. The clamp keeps the level inside the log even
        // when a range led past it. Both saves must come before FreeLog.
        const int level = CurrentUser.LevelNo();
        CurrentUser.SetStartLevel(level);
        const int previous = std::clamp(level - 1, 1, UserLog::kLevels);
        CurrentUser.SetLevelNo(previous);
        CurrentUser.SetStepNo(LevelSteps(previous));
        SetLevelDone(previous);
        CurrentUser.SetTrainingState(-1);
        SaveUserRecord();
        SaveScore();
    }
    CurrentUser.FreeLog();
    if (!(Automatic() && !(gProgramFlags & FLAG_SHOW_IN_AUTO)))
        WinBox->Execute(Common(MSG_END).c_str(), Common(MSG_END_CAPTION).c_str(), 3, 64, 0, nullptr);
    CommencerClick(nullptr);
}

void TSorWin::MoveStep(int delta, bool restart) {
    // NextStep normally adds 1 again, so the shift is one less than delta. At step 5 a delta of 2
    // stores 4 and step 5 is played again; a delta of 1 goes on to step 6. Without restart only
    // the number changes.
    CurrentUser.SetStepNo(CurrentUser.StepNo() - (delta - 1));
    if (!restart)
        return;
    if (Engine) {
        Engine->Reset();
        Engine->ResizeBackground(ClientWidth(), ClientHeight() - StatusBar->Height(), clWhite);
    }
    NextStep();
}

void TSorWin::SceneFinished() {
    if (SidePanel->Visible()) {
        const int i = StepSlot();
        // The slot test comes first, so the log is not touched when there is no slot. A step
        // without a slot counts as unanswered.
        const bool unanswered = i < 0 || CurrentUser.TrainingLog->Result[i] == -1;
        const int retry = CurrentUser.RetryState();
        // Answers are accepted on a first try without a result, or during the second try, when the
        // log already holds the first result.
        const bool open = (retry == 0 && unanswered) || retry == 1;
        BitBtn3->SetEnabled(open);
        BitBtn4->SetEnabled(open);
        BitBtn7->SetEnabled(open);
        BitBtn6->SetEnabled(true);
        // A closed step played again (Prev) is left with Next or Prev.
        if (retry == 0 && !unanswered) {
            BitBtn5->SetEnabled(true);
            BitBtn9->SetEnabled(true);
        }
        auto usable = [](TBitBtn *b) { return b->Visible() && b->Enabled(); };
        if (usable(BitBtn4))
            BitBtn4->SetFocus();
        else if (usable(BitBtn5))
            BitBtn5->SetFocus();
        else if (usable(BitBtn6))
            BitBtn6->SetFocus();
    }
    // Started only now, so the automatic delay runs from the end of the scene. It does not depend
    // on the side panel.
    if (Automatic())
        Timer->SetEnabled(true);
}

void TSorWin::ShowStatus(const char *text) {
    const int score = CurrentUser.Score(), maxScore = CurrentUser.MaxScore();
    // The factor 99.9 makes a full score read 99.9, not 100; 5000 of 10000 gives 49.95. A maximum
    // of 0 would divide by zero and yields 0.
    const float pct = maxScore == 0 ? 0.0f : static_cast<float>(score * 99.9 / maxScore);
    char group[GroupRecord::kGroupNameWidth + 1], user[UserRecord::kUserNameWidth + 1];
    CurrentGroup.GroupName(group, sizeof group);
    CurrentUser.UserName(user, sizeof user);

    std::vector<std::string> texts;
    texts.push_back(gMessages ? gMessages->GetText(MSG_GROUP, group) : "");
    texts.push_back(user);
    texts.push_back(gMessages ? gMessages->GetText(MSG_LEVEL, CurrentUser.LevelNo()) : "");
    // Author mode adds a panel, giving six texts where other modes have five.
    if (Author())
        texts.push_back(gMessages ? gMessages->GetText(MSG_STEP, CurrentUser.StepNo(),
                                                       LevelSteps(CurrentUser.LevelNo()))
                                  : "");
    texts.push_back(gMessages ? gMessages->GetText(MSG_SCORE, score, pct) : "");
    texts.push_back(text ? text : "");

    StatusBar->SetSimplePanel(false);
    // Panels are added but not removed; those beyond the current texts are emptied further down so
    // no old text remains.
    while (StatusBar->PanelCount() < static_cast<int>(texts.size()))
        StatusBar->AddPanel();
    for (size_t p = 0; p < texts.size(); ++p) {
        TStatusPanel &panel = StatusBar->Panels(static_cast<int>(p));
        panel.Text = texts[p];
        // The last panel keeps its width; the others are fitted to their text plus 40 for spacing.
        if (p + 1 < texts.size())
            panel.Width = platform::MeasureText(*StatusBar->Font(), texts[p]) + 40;
    }
    for (size_t p = texts.size(); p < static_cast<size_t>(StatusBar->PanelCount()); ++p)
        StatusBar->Panels(static_cast<int>(p)).Text.clear();
    // Text and width are written straight into the panels, so the bar is told once after all of
    // them are set.
    StatusBar->PanelsChanged();
}
