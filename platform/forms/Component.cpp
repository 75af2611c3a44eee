/*
 * Keeps the tree of owned components and the links by which components hear of each other's end.
 * Ownership is held twice, in the owner's list and in the child's back pointer, and inserting or
 * removing updates both. Free leads to DestroyComponent, which runs BeforeDestruction and then
 * deletes; the destructor tells linked components first, then destroys owned ones, and last leaves
 * its own owner.
 */
#include "platform/forms/Component.h"

#include <algorithm>

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

TComponent::TComponent(TComponent *owner) {
    if (owner)
        owner->InsertComponent(this);
}

TComponent::~TComponent() {
    destroying_ = true;
    std::vector<TComponent *> notified;
    // Swapped out so that handlers changing notified_ do not disturb the loop. Derived parts of
    // this object are already gone: receivers may compare the pointer, not use its former type.
    notified.swap(notified_);
    for (TComponent *c : notified) {
        auto &back = c->notified_;
        back.erase(std::remove(back.begin(), back.end(), this), back.end());
        c->Notification(this, opRemove);
    }
    while (!components_.empty()) {
        TComponent *c = components_.back();
        components_.pop_back();
        // With owner_ cleared, the child's destructor does not call back into this list.
        c->owner_ = nullptr;
        DestroyComponent(c);
    }
    if (owner_) {
        TComponent *owner = owner_;
        owner->RemoveComponent(this);
        owner->Notification(this, opRemove);
    }
}

TComponent *TComponent::FindComponent(std::string_view name) const {
    if (name.empty())
        return nullptr;
    for (TComponent *c : components_)
        if (SameName(c->Name, name))
            return c;
    return nullptr;
}

void TComponent::InsertComponent(TComponent *component) {
    if (component->owner_)
        component->owner_->RemoveComponent(component);
    components_.push_back(component);
    component->owner_ = this;
}

void TComponent::RemoveComponent(TComponent *component) {
    auto it = std::find(components_.begin(), components_.end(), component);
    if (it != components_.end())
        components_.erase(it);
    if (component->owner_ == this)
        component->owner_ = nullptr;
}

void TComponent::FreeNotification(TComponent *other) {
    if (!other || other == this)
        return;
    if (std::find(notified_.begin(), notified_.end(), other) == notified_.end())
        notified_.push_back(other);
    // The link is stored on both sides, so whichever ends first can remove itself from the other's
    // list.
    if (std::find(other->notified_.begin(), other->notified_.end(), this) == other->notified_.end())
        other->notified_.push_back(this);
}

void TComponent::RemoveFreeNotification(TComponent *other) {
    if (!other)
        return;
    notified_.erase(std::remove(notified_.begin(), notified_.end(), other), notified_.end());
    other->notified_.erase(std::remove(other->notified_.begin(), other->notified_.end(), this),
                           other->notified_.end());
}

void TComponent::Notification(TComponent *, TOperation) {}

void TComponent::Free() { DestroyComponent(this); }

void DestroyComponent(TComponent *component) {
    if (!component || component->destroying_)
        return;
    // Runs before delete because a virtual call from the base destructor would no longer reach a
    // derived override.
    if (!component->beforeDone_) {
        component->beforeDone_ = true;
        component->BeforeDestruction();
    }
    component->destroying_ = true;
    delete component;
}
