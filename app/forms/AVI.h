#pragma once
#include <cstdint>

#include "platform/forms/Forms.h"

class TAVIview : public TForm {
public:
    explicit TAVIview(TComponent *owner);
    const char *ClassName() const override { return "TAVIview"; }

    // Opens the clip and shows the window at (left, top) of the screen; mode is the play
    // mode's value (8 loops).
    void Play(int left, int top, const char *path, int mode);
    void FormShow(TObject *Sender);
};

extern TAVIview *AVIview;
