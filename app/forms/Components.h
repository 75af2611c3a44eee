#pragma once
#include "platform/forms/Controls.h"

// A component of a form's layout: made with its owner, named, placed on its parent.
template <class T> T *MakeControl(TComponent *owner, TWinControl *parent, const char *name) {
    T *c = new T(owner);
    c->Name = name;
    if (parent)
        c->SetParent(parent);
    return c;
}

// The same at a place and size in the parent.
template <class T>
T *MakeControl(TComponent *owner, TWinControl *parent, const char *name, int left, int top, int width, int height) {
    T *c = MakeControl<T>(owner, parent, name);
    c->SetBounds(left, top, width, height);
    return c;
}
