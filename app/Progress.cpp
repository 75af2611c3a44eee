// The trainee's record, the score and history files, and the server.
#include "app/sorbane.h"

void TSorWin::SaveUserRecord() {}
void TSorWin::SaveScore() {}
void TSorWin::RestoreScore() {}
bool TSorWin::ConnectServer() { return true; }
void TSorWin::BitBtn2Click(TObject *) {}
