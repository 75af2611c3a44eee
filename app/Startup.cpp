// Start-up, window texts and closing of the main window.
#include "app/sorbane.h"

void InitMainUnit() {}
void ExitMainUnit() {}

void TSorWin::FormCreate(TObject *) {}
void TSorWin::FormShow(TObject *) {}
void TSorWin::FormCloseQuery(TObject *, bool &) {}
void TSorWin::FormClose(TObject *, TCloseAction &) {}
void TSorWin::FormDestroy(TObject *) {}

int LoadCommonMessages() { return -1; }
int MaskVersionField(int v) { return v & ~0xFF; }
int VersionField(const char *, int) { return 0; }
uint32_t ParseVersionKey(const char *) { return 0; }
