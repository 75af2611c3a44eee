/*
 * Holds the one observer pointer that the Note helpers read; null until set, and not owned here.
 */
#include "platform/Observer.h"

namespace platform {

namespace {
Observer *gObserver = nullptr;
}

Observer *CurrentObserver() { return gObserver; }
void SetObserver(Observer *observer) { gObserver = observer; }

} // namespace platform
