// Scene actions and the automatic mode.
#include "app/sorbane.h"

void TSorWin::SpriteActionChosen() {}
void TSorWin::LookupStepConfig(const char *, char *) {}
void TSorWin::AutoDemoTick(TObject *) {}
int CountActionSeparators(Sprite *) { return 0; }
const char *ActionName(Sprite *, int) { return ""; }
