// Menu commands, documents, outside programs and the window procedure.
#include "app/sorbane.h"
#include "platform/media/MediaPlayer.h"

void TSorWin::ResetClick(TObject *) {}
void TSorWin::MessagesClick(TObject *) {}
void TSorWin::TopicsClick(TObject *) {}
void TSorWin::AboutMeClick(TObject *) {}
void TSorWin::QuitClick(TObject *) {}
void TSorWin::InfoTextMouseDown(TObject *, TMouseButton, TShiftState, int, int) {}
void TSorWin::LaunchProgram(int, const char *, const char *) {}
HWND TSorWin::FindWindowByTitle(const char *) { return nullptr; }
void TSorWin::FormKeyPress(TObject *, char &) {}
void TSorWin::WndProc(TMessage &message) { TForm::WndProc(message); }
void TSorWin::MediaPlayerNotify(TObject *) { MediaPlayer->Hide(); }
TBitmap *TSorWin::ResourceBitmap(const char *) { return nullptr; }
void TSorWin::ButtonClick(TObject *) {}
void TSorWin::SpeedButton1Click(TObject *) {}
void TSorWin::BeforeCommand() {}
