// The step buttons Exit, Next and Prev.
#include "app/sorbane.h"

void TSorWin::BitBtn7Click(TObject *) {}
void TSorWin::BitBtn1Click(TObject *) {}
void TSorWin::BitBtn8Click(TObject *) {}
