// The display mode check of the start-up.
#include "app/sorbane.h"

bool TSorWin::SetupDisplayMode() { return true; }
