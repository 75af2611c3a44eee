// The step buttons Exit, Next and Prev.
#include <string>

#include "app/sorbane.h"
#include "foundation/Messages.h"
#include "foundation/MsgBox.h"
#include "foundation/CommonCatalogue.h"
#include "foundation/Sound.h"
#include "platform/files/Clock.h"

namespace {
constexpr uint32_t MSG_EXIT_CAPTION = 30, MSG_GIVE_UP = 34;
}

// Gives the step up: it counts as given up with its points, and the next step starts.
void TSorWin::BitBtn7Click(TObject *) {
    const std::string text = gMessages ? gMessages->GetText(MSG_GIVE_UP) : "";
    const std::string caption = gMessages ? gMessages->GetText(MSG_EXIT_CAPTION) : "";
    if (WinBox->Execute(text.c_str(), caption.c_str(), 8, 32, 0, nullptr) != mrYes)
        return;
    PlaySoundNumber(SND_GIVE_UP, 0);
    CurrentUser.SetRetryState(0);
    if (const int i = StepSlot(); i >= 0) {
        UserLog &log = *CurrentUser.TrainingLog;
        log.Result[i] = 42;
        log.Points[i] = 4 * CurrentStep.StepPoints;
        log.Penalty[i] = CurrentStep.CostTotal;
        // After a first wrong answer only the time since that answer is new.
        const int32_t now = static_cast<int32_t>(platform::WallTime());
        const bool counted = Counted.slot == i && Counted.stepStart == CurrentUser.StepStart();
        log.Seconds[i] += now - (counted ? Counted.until : CurrentUser.StepStart());
    }
    WriteHistory("~%d:%d\n", -1, -1);
    SaveUserRecord();
    SaveScore();
    SidePanel->SetVisible(false);
    NextStep();
}

void TSorWin::BitBtn1Click(TObject *) {
    SidePanel->SetVisible(false);
    NextStep();
}

void TSorWin::BitBtn8Click(TObject *) { MoveStep(2, true); }
