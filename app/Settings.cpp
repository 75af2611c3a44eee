// The settings dialog's menu item and the language switch.
#include "app/sorbane.h"

void TSorWin::ConfigClick(TObject *) {}
void TSorWin::LanguageItemClick(TObject *) {}
