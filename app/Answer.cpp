// Diagnosis, wager and scoring; the help button.
#include "app/sorbane.h"

void TSorWin::BitBtn4Click(TObject *) {}
void TSorWin::EvaluateAnswer() {}
void TSorWin::BitBtn3Click(TObject *) {}
