#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>

#include "foundation/MessageArgs.h"

class TVTE;

// What the engine asks of the program around it: the clock, the message box, sounds, the
// mouse, catalogues and the product's data root.
namespace scene::sys {

// Monotonic milliseconds of the program's clock.
uint64_t NowMs();
// The data root folder of the current product row ("" when none is loaded).
const char *DataRoot();

// Message n of the engine's catalogue with arguments; valid until the next call.
const char *ErrorText(TVTE &engine, int n, std::initializer_list<MsgArg> args);
// Shows an error text in the shared message box (caption: message 8); its modal result.
int ShowErrorBox(TVTE &engine, const char *text);
// The script dialog box: text, the application's title, a button set, the warning icon.
int ShowDialogBox(const char *text, int buttons);
// The next box shows at (host left + x, host top + y).
void PlaceNextBox(TVTE &engine, int x, int y);
// Message n of a catalogue (its own header's key, no entry check); false when it cannot open.
bool ReadCatalogueMessage(const char *path, int n, std::string &text);

// Picture boxes: "BMP\%s.BMP" of the name at its size times a scale, or stretched (0 keeps
// the picture's own size).
void ShowPictureBox(const char *name, float scale);
void ShowStretchedPictureBox(const char *name, int height, int width);

void PlaySound(const char *name, int flags);
void SetBoxLooping(bool on);

void ShowMouse(bool show);
void ClipMouse(TVTE &engine, int x, int y, int width, int height);
void ReleaseMouse();
void MoveMouse(int x, int y);
void SetScreenCursor(int cursor);

} // namespace scene::sys
