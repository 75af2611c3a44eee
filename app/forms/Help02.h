#pragma once
#include <cstdint>

#include "app/forms/HelpPage.h"

// The help picture page of the diagnosis lists other than 1 and 2: 33 labels and two rich
// edits over the background picture named by HELP02's message 0.
class THlp02 : public THelpPage {
public:
    explicit THlp02(TComponent *owner);
    const char *ClassName() const override { return "THlp02"; }
};

extern THlp02 *Hlp02;
