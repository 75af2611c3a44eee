// Diagnosis, wager and scoring; the help button.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/forms/DiagHlp.h"
#include "app/forms/diagview.h"
#include "app/forms/gamble.h"
#include "app/sorbane.h"
#include "foundation/CheckConstant.h"
#include "foundation/CommonCatalogue.h"
#include "foundation/Config.h"
#include "foundation/Messages.h"
#include "foundation/MsgBox.h"
#include "foundation/Product.h"
#include "foundation/ProgramFlags.h"
#include "foundation/Sound.h"
#include "foundation/TextUtil.h"
#include "platform/files/Clock.h"

namespace {

constexpr uint32_t MSG_DIAG_CAPTION = 63, MSG_RIGHT_CAPTION = 71, MSG_WRONG_CAPTION = 72,
                   MSG_TRY_AGAIN = 73, MSG_STEP_CLOSED = 74, MSG_UNIT_FIRST = 101;

// A list of texts that frees them when it goes.
struct TextList {
    TArray<char *> items{10};
    ~TextList() { FreeTexts(items); }
    int Count() const { return static_cast<int>(items.Count()); }
    const char *At(int i) {
        const char *t = i >= 0 && i < Count() ? items.At(i) : nullptr;
        return t ? t : "";
    }
};

// The diagnosis list file of a list number. Its entries are read with the common catalogue's
// key and checked with the program's check constant, as the catalogues of the program are.
void OpenDiagnosisList(TMessages &list, int32_t number) {
    char path[600];
    std::snprintf(path, sizeof path, "%s\\MSG\\%s\\COMMON\\DIAG%02d.MSG", gProduct ? gProduct->DataRoot() : "",
                  gConfig.Get(CFG_LANGUAGE), static_cast<int>(number));
    list.debug = (gProgramFlags & FLAG_DEBUG) ? 1 : 0;
    list.Open(path, CheckConstant());
    list.SetScrambleKey(gMessageKey);
}

// Message n of a catalogue split into its lines.
void Lines(TMessages &catalogue, uint32_t n, TextList &out) {
    FreeTexts(out.items);
    SplitChar(out.items, catalogue.GetText(n), '\n');
}

// The number of the answer text of the pair (a, c) of a two-level list: the second-level
// choices of the first-level choices before a, then c (a list of fewer than two lines and a
// choice 0 each count one).
int32_t AnswerPiece(TMessages &list, int32_t a, int32_t c) {
    int32_t m = 0;
    TextList lines;
    for (int32_t j = 1; j < a; ++j) {
        Lines(list, static_cast<uint32_t>(j), lines);
        m += lines.Count() < 2 ? 1 : lines.Count() - 1;
    }
    return m + (c == 0 ? 1 : c);
}

std::string CommonText(uint32_t n) { return gMessages ? gMessages->GetText(n) : ""; }

} // namespace

// OK: the diagnosis lists, one or two levels deep, then the wager; a stake scores the answer.
void TSorWin::BitBtn4Click(TObject *) {
    TMessages list(static_cast<int32_t>(0));
    OpenDiagnosisList(list, CurrentStep.DiagList);
    const int depth = CurrentStep.RightAnswer[1] != 0 ? 2 : 1;
    CurrentStep.Stake = -1;
    CurrentStep.Answer[0] = CurrentStep.Answer[1] = 0;
    std::string text;
    int level = 0;
    int32_t number = 0; // the list message shown
    TextList lines;
    while (true) {
        if (level == 0)
            Diag->SetCaption(CommonText(MSG_DIAG_CAPTION));
        else
            Diag->SetCaption(text.substr(0, text.find('\n')));
        Lines(list, static_cast<uint32_t>(number), lines);
        // A list that is empty (or did not open) shows no rows, never the last list's.
        Diag->ListBox1->Items.Clear();
        Diag->Fill(lines.items);
        const int32_t chosen = CurrentStep.Answer[level];
        Diag->ListBox1->SetItemIndex(chosen > 0 ? chosen - 1 : 0);
        if (Diag->ShowModal() == mrOk && Diag->Tag >= 0 && Diag->Tag < Diag->ListBox1->Items.Count()) {
            CurrentStep.Answer[level] = Diag->Tag + 1;
            number = CurrentStep.Answer[level];
            ++level;
            for (int k = level; k < 2; ++k)
                CurrentStep.Answer[k] = 0;
            if (number < lines.Count())
                text += std::string(lines.At(number)) + "\n";
            if (level == depth || std::strlen(list.GetText(static_cast<uint32_t>(number))) < 2) {
                Gambit->Prepare(text.c_str(), CurrentStep.StepPoints);
                if (Gambit->ShowModal() == mrOk && Gambit->Tag >= 1 && Gambit->Tag <= 4) {
                    CurrentStep.Stake = Gambit->Tag;
                    break;
                }
                --level;
                if (level > 0) {
                    number = CurrentStep.Answer[level - 1];
                    text = text.substr(0, text.find('\n') + 1);
                } else {
                    number = 0;
                    text.clear();
                }
            }
        } else if (level > 0) {
            --level;
            number = 0;
            text.clear();
        } else {
            break;
        }
    }
    list.Close();
    if (CurrentStep.Stake >= 0)
        EvaluateAnswer();
}

// Scores the answer pair with the stake, shows the verdict and saves the progress.
void TSorWin::EvaluateAnswer() {
    PlaySoundNumber(SND_EVALUATION, 1);
    UserLog *log = CurrentUser.TrainingLog;
    const int32_t slot = StepSlot();
    const bool hasSlot = slot >= 0;
    const int32_t retry = CurrentUser.RetryState();
    const int32_t now = static_cast<int32_t>(platform::WallTime());
    if (retry == 0) {
        if (CurrentUser.EvalCounter() > 0)
            CurrentUser.SetEvalCounter(CurrentUser.EvalCounter() - 1);
        CurrentUser.SetMaxScore(CurrentUser.MaxScore() + 4 * CurrentStep.StepPoints);
        if (hasSlot)
            log->Points[slot] = 4 * CurrentStep.StepPoints;
    }
    // The time cost and the seconds of the step count once: a second answer adds only what
    // came after the first.
    const bool counted = retry != 0 && Counted.slot == slot && Counted.stepStart == CurrentUser.StepStart();
    if (hasSlot) {
        log->Penalty[slot] += CurrentStep.CostTotal - (counted ? Counted.cost : 0);
        log->Seconds[slot] += now - (counted ? Counted.until : CurrentUser.StepStart());
    }
    Counted = {slot, CurrentUser.StepStart(), CurrentStep.CostTotal, now};

    const int32_t stake = CurrentStep.Stake;
    const int g = CurrentStep.Answer[0] == CurrentStep.RightAnswer[0] ? 2 : 1;
    const bool right = g == 2 && CurrentStep.Answer[1] == CurrentStep.RightAnswer[1];
    if (right) {
        if (hasSlot)
            log->Result[slot] = 64 + 4 * retry + stake;
        CurrentUser.SetScore(CurrentUser.Score() + (5 - stake) * CurrentStep.StepPoints);
        CurrentUser.SetRetryState(0);
    } else {
        if (hasSlot)
            log->Result[slot] = 90;
        CurrentUser.SetScore(std::max(0, CurrentUser.Score() - (5 - stake) * CurrentStep.StepPoints));
        CurrentStep.StepPoints /= 2;
        CurrentUser.SetRetryState(retry + 1);
    }
    WriteHistory("~%d:%d\n", CurrentStep.Answer[0], CurrentStep.Answer[1]);

    // The answer texts keep their markup codes here; the box shows them removed.
    TMessages level(LevelCataloguePath(CurrentUser.LevelNo()).c_str(), 0);
    level.SetScrambleKey(gMessageKey);
    level.checkModulus = gMessageKey;
    level.conversionLine = std::strcmp(gConfig.Get(CFG_UNIT), CommonText(MSG_UNIT_FIRST).c_str()) == 0 ? 0 : 1;
    level.options |= TMessages::OPT_NO_MARKUP;
    const uint32_t step = static_cast<uint32_t>(std::max(0, CurrentUser.StepNo()));
    TextList pieces;
    if (step > 0)
        SplitText(pieces.items, level.GetText(4 * step - 2), "\n## ");
    const std::string header = (gProgramFlags & FLAG_DEBUG) && step > 0 ? level.GetText(4 * step - 1) : "";
    ShowStatus(header.c_str());
    if (pieces.Count() > g) {
        int32_t m = CurrentStep.Answer[0];
        if (CurrentStep.RightAnswer[1] != 0) {
            TMessages list(static_cast<int32_t>(0));
            OpenDiagnosisList(list, CurrentStep.DiagList);
            m = AnswerPiece(list, CurrentStep.Answer[0], CurrentStep.Answer[1]);
        }
        std::string verdict = pieces.At(m);
        if (size_t note = verdict.find("\n;"); note != std::string::npos)
            verdict.resize(note + 1);
        level.ParseMarkup(verdict.data());
        verdict.resize(std::strlen(verdict.c_str()));
        std::string caption;
        int sound = 0, icon = 0;
        const int32_t state = CurrentUser.RetryState();
        if (state == 0) {
            caption = CommonText(MSG_RIGHT_CAPTION);
            sound = SND_RIGHT;
            icon = 48;
        } else {
            const char *title = gProduct && gProduct->title.Count() ? gProduct->title.At(0) : "";
            verdict += "\n";
            verdict += gMessages ? gMessages->GetText(state == 1 ? MSG_TRY_AGAIN : MSG_STEP_CLOSED, title) : "";
            caption = CommonText(MSG_WRONG_CAPTION);
            sound = SND_WRONG;
            icon = 16;
        }
        WinBox->Execute(verdict.c_str(), caption.c_str(), 3, icon, sound, nullptr);
    }
    level.Close();
    if (hasSlot)
        log->Status[slot] = 2;
    SaveUserRecord();
    SaveScore();

    const int32_t state = CurrentUser.RetryState();
    if (state == 0 || state == 2) {
        const bool author = gProgramFlags & FLAG_DEBUG;
        for (TBitBtn *b : {BitBtn3, BitBtn4, BitBtn6, BitBtn7})
            b->SetEnabled(author);
        BitBtn9->SetEnabled(true);
        BitBtn6->SetEnabled(true);
        BitBtn5->SetEnabled(true);
        if (BitBtn5->CanFocus())
            BitBtn5->SetFocus();
    } else if (state == 1 && BitBtn4->CanFocus()) {
        BitBtn4->SetFocus();
    }
    if (gProgramFlags & FLAG_AUTO)
        Timer->SetEnabled(true);
}

// Help: the first help page of the step's diagnosis list.
void TSorWin::BitBtn3Click(TObject *) {
    HlpDiag->Tag = CurrentStep.DiagList;
    const std::string &caption = BitBtn3->Caption();
    HlpDiag->SetCaption(caption.empty() ? std::string() : caption.substr(1));
    HlpDiag->ShowModal();
}
