// Training start, levels and the step flow.
#include "app/sorbane.h"

void TSorWin::CommencerClick(TObject *) {}
void TSorWin::StartTraining() {}
void TSorWin::SetupLevels() {}
void TSorWin::NextStep() {}
void TSorWin::MoveStep(int, bool) {}
void TSorWin::SceneFinished() {}
void TSorWin::ShowStatus(const char *) {}
