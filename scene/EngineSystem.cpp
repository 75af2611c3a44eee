// The engine's ties to the form layer: timer, host notifications, the mouse and cursors.
#include "scene/EngineSystem.h"

#include <cstdio>
#include <string>

#include "foundation/ProgramFlags.h"
#include "platform/files/Clock.h"
#include "platform/forms/Cursors.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/forms/Forms.h"
#include "platform/forms/Messages.h"
#include "platform/forms/TrackBar.h"
#include "scene/Engine.h"

namespace scene::sys {

// Connects the engine to the clock, mouse, cursors, timer and host window. The timer passes
// through a fixed sequence: created disabled, configured with its handler by Reset, then switched
// on or off through the small accessors, which need it to exist.
uint64_t NowMs() { return platform::MonotonicMs(); }

void ShowMouse(bool show) { ::ShowCursor(show); }

// x and y count from the host's corner, while ClipCursor wants screen coordinates. With the host
// at (100, 50), an area of 300 by 200 at (10, 20) becomes 110, 70 to 410, 270. Without a host the
// offset is 0.
void ClipMouse(TVTE &engine, int x, int y, int width, int height) {
    const int left = engine.host ? engine.host->Left() : 0;
    const int top = engine.host ? engine.host->Top() : 0;
    const TRect area = Bounds(left + x, top + y, width, height);
    ::ClipCursor(&area);
}

void ReleaseMouse() { ::ClipCursor(nullptr); }

void MoveMouse(int x, int y) { ::SetCursorPos(x, y); }

void SetScreenCursor(int cursor) {
    if (Screen)
        Screen->SetCursor(cursor);
}

} // namespace scene::sys

void TVTE::LoadCursors() {
    if (!Screen)
        return;
    for (int n = 1; n <= 50; ++n) {
        char name[8];
        // Names run from curs01 to curs50 and fill cursor numbers 30 to 79; a name without a
        // resource is skipped. Six characters and the terminator fit the 8 bytes.
        std::snprintf(name, sizeof name, "curs%02d", n);
        if (const CursorImage *image = platform::LoadCursorResource(name))
            Screen->SetCursors(n + 29, image);
    }
}

void TVTE::CreateTimer() {
    timer = new TTimer(nullptr);
    timer->SetEnabled(false);
}

void TVTE::DestroyTimer() {
    DestroyComponent(timer);
    timer = nullptr;
}

void TVTE::ConfigureTimer() {
    timer->SetEnabled(false);
    timer->SetInterval(50);
    // The handler captures this, so the timer must not outlive the engine.
    timer->OnTimer = [this](TObject *sender) { OnTimer(sender); };
    timer->Tag = 0;
}

void TVTE::NotifyHost(uint32_t message) {
    if (host)
        SendNotifyMessage(host->Handle(), message, 0, 0);
}

void TVTE::SetTimerEnabled(bool on) { timer->SetEnabled(on); }
bool TVTE::TimerEnabled() const { return timer->Enabled(); }
uint32_t TVTE::TimerInterval() const { return timer->Interval(); }
void TVTE::SetTimerInterval(uint32_t ms) { timer->SetInterval(ms); }

void TVTE::FreeGauges() {
    for (auto &gauge : gauges) {
        // A gauge may already have been destroyed elsewhere, so only live ones are destroyed here.
        if (platform::IsAlive(gauge))
            DestroyComponent(gauge);
        gauge = nullptr;
    }
    gaugeOwners->Clear();
}

void TVTE::NoMaskNotice(Sprite *object) {
    // An author-mode notice, once per object: the tick comes again and again.
    if (!(gProgramFlags & FLAG_DEBUG) || object->noPictureShown || !Application)
        return;
    // Set before the box opens, so the sprite is already marked while the box is on screen.
    object->noPictureShown = true;
    // Copied into a string because the next ErrorText call, for the caption, invalidates the
    // returned pointer.
    const std::string text =
        scene::sys::ErrorText(*this, 9, {script->FullPath(), object->baseName});
    const std::string caption = scene::sys::ErrorText(*this, 8, {});
    const bool was = TimerEnabled();
    SetTimerEnabled(false);
    Application->MessageBox(text.c_str(), caption.c_str(), MB_OK);
    SetTimerEnabled(was);
}
