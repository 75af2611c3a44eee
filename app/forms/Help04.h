#pragma once
#include <cstdint>

#include "app/forms/HelpPage.h"

// The help picture page of the diagnosis lists 1 and 2: 34 labels over the background
// picture named by HELP04's message 0.
class THlp04 : public THelpPage {
public:
    explicit THlp04(TComponent *owner);
    const char *ClassName() const override { return "THlp04"; }
};

extern THlp04 *Hlp04;
