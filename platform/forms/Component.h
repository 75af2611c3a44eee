#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The root of the form library's objects.
class TObject {
public:
    virtual ~TObject() = default;
    virtual const char *ClassName() const { return "TObject"; }
};

using TNotifyEvent = std::function<void(TObject *Sender)>;

// Makes an event handler from a member function: Method(this, &TMyForm::ButtonClick).
template <class C, class... A> std::function<void(A...)> Method(C *self, void (C::*handler)(A...)) {
    return [self, handler](A... args) { (self->*handler)(std::forward<A>(args)...); };
}

enum TOperation { opInsert, opRemove };

// A named object with an owner. The owner destroys what it owns; objects that hold a pointer
// to another component ask for a free notification to hear of its end.
class TComponent : public TObject {
public:
    explicit TComponent(TComponent *owner);
    ~TComponent() override;
    TComponent(const TComponent &) = delete;
    TComponent &operator=(const TComponent &) = delete;
    const char *ClassName() const override { return "TComponent"; }

    std::string Name;
    int Tag = 0;

    TComponent *Owner() const { return owner_; }
    int ComponentCount() const { return static_cast<int>(components_.size()); }
    TComponent *Components(int index) const { return components_.at(index); }
    // The owned component of that name (letter case ignored), or null.
    TComponent *FindComponent(std::string_view name) const;
    void InsertComponent(TComponent *component);
    void RemoveComponent(TComponent *component);

    // The other component will be told (Notification with opRemove) when this one ends.
    void FreeNotification(TComponent *other);
    void RemoveFreeNotification(TComponent *other);

    // Ends the object: BeforeDestruction (forms run OnDestroy there), then delete.
    void Free();
    bool Destroying() const { return destroying_; }

protected:
    virtual void BeforeDestruction() {}
    virtual void Notification(TComponent *component, TOperation operation);

private:
    friend void DestroyComponent(TComponent *);
    TComponent *owner_ = nullptr;
    std::vector<TComponent *> components_;
    std::vector<TComponent *> notified_;
    bool destroying_ = false;
    bool beforeDone_ = false;
};

// Free() for any component (also for null).
void DestroyComponent(TComponent *component);

// Case-insensitive equality of names, as the form library compares them.
bool SameName(std::string_view a, std::string_view b);
