// The engine's boxes and sounds: the shared message box and wave playback.
#include <string>

#include "foundation/MsgBox.h"
#include "foundation/Sound.h"
#include "platform/forms/Forms.h"
#include "scene/Engine.h"
#include "scene/EngineSystem.h"

namespace scene::sys {

// Passes the engine's error, dialog and picture boxes to the shared WinBox and its sounds to
// PlayWave. The box functions tolerate a missing WinBox: the two that return a result then give
// mrNone or mrCancel at once, and the others do nothing. PlaceNextBox only sets a position, so it
// has to be called before the box it is meant for.
int ShowErrorBox(TVTE &engine, const char *text) {
    if (!WinBox)
        return mrNone;
    const std::string caption = ErrorText(engine, 8, {});
    return WinBox->Execute(text, caption.c_str(), 3, 16, 0, nullptr);
}

int ShowDialogBox(const char *text, int buttons) {
    // Without a box the script's DialogBox command receives "CANCEL".
    if (!WinBox)
        return mrCancel;
    const std::string caption = Application ? Application->Title : std::string();
    return WinBox->Execute(text, caption.c_str(), buttons, 48, 0, nullptr);
}

void PlaceNextBox(TVTE &engine, int x, int y) {
    if (WinBox)
        WinBox->PlaceAt(x, y, engine.host ? engine.host->Left() : 0,
                        engine.host ? engine.host->Top() : 0);
}

void ShowPictureBox(const char *name, float scale) {
    if (WinBox)
        WinBox->ShowPictureScaled(name, scale);
}

void ShowStretchedPictureBox(const char *name, int height, int width) {
    if (WinBox)
        WinBox->ShowPicture(name, height, width);
}

void PlaySound(const char *name, int flags) { PlayWave(name, static_cast<uint32_t>(flags)); }

void SetBoxLooping(bool on) {
    if (WinBox)
        WinBox->Looping = on ? 1 : 0;
}

} // namespace scene::sys
