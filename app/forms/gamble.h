#pragma once
#include <cstdint>

#include "platform/forms/Forms.h"

class TGambit : public TForm {
public:
    explicit TGambit(TComponent *owner);
    const char *ClassName() const override { return "TGambit"; }

    // Sets the chosen diagnosis text and the points of the four stakes.
    void Prepare(const char *text, int points);
    void FormShow(TObject *Sender);
};

extern TGambit *Gambit;
