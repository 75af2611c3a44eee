#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "platform/forms/ExtCtrls.h"
#include "platform/forms/Forms.h"

class TMediaPlayer;
class TVTE;

// The video window of a scene's Avi object: a display panel, the player's bar under it,
// always on top, playing its clip once or over and over.
class TAVIview : public TForm {
public:
    explicit TAVIview(TComponent *owner);
    const char *ClassName() const override { return "TAVIview"; }

    TPanel *Panel1;
    TPanel *Panel2;
    TMediaPlayer *MediaPlayer;

    // Opens the clip and shows the window at (left, top) of the screen; mode is the play
    // mode's value (8 loops). False, with nothing shown, when the clip cannot be opened.
    bool Play(int left, int top, const char *path, int mode);
    void FormShow(TObject *Sender);
    void MediaPlayerNotify(TObject *Sender);

    // 1 while the clip is played again each time it ends.
    uint8_t loop = 0;
    // Hears of a clip that cannot be opened or turns out damaged while it plays (its path).
    std::function<void(const std::string &path)> OnClipError;
};

extern TAVIview *AVIview;

// Installs the video windows and the main window's media player as the scene engine's, with
// the engine reporting the clips that cannot be played as file errors, and sets the players'
// sound off under the silent option. Null takes them away again.
void InstallVideoWindows(TVTE *engine);
