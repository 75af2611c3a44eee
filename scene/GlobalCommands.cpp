// Command dispatch and the global control commands: waits, calls, timer, dialog boxes,
// messages, sounds and the mouse cursor.
#include <strings.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/Config.h"
#include "foundation/Logerr.h"
#include "foundation/ProgramFlags.h"
#include "foundation/TextUtil.h"
#include "scene/Engine.h"
#include "scene/EngineSystem.h"
#include "scene/SystemVars.h"

// Carries out one decoded instruction held in in_. Codes that are not global go to the object
// commands, control commands are handled here, and the remaining global codes fall through to the
// picture commands. Commands that wait do not block: they set wakeTick or syncSatisfied and
// return, leaving the wait to later ticks. Changes to the mouse are recorded in the cursor fields,
// so that RestoreCursor can undo them when the scene is reset or the engine destroyed.
void TVTE::RunCommand(Sprite *object) {
    using namespace scene;
    if (!IsGlobal(in_.code)) {
        RunObjectCommand(object);
        return;
    }
    switch (in_.code) {
    case CMD_SUSPEND:
        Suspend(in_.ints[0]);
        break;
    case CMD_SYNC:
        syncSatisfied = 0;
        break;
    case CMD_EXIT:
        // Moving the cursor to the end finishes the script without closing it here.
        script->cursor = script->End();
        break;
    case CMD_CALL:
    case CMD_CALLBACK:
        CallScript();
        break;
    case CMD_TIMER:
        // A period of 0 or less would leave the timer without ticks: refused.
        if (in_.ints[0] > 0)
            SetTimerInterval(uint32_t(in_.ints[0]));
        break;
    case CMD_DIALOGBOX:
        DialogBox(false);
        break;
    case CMD_DIALOGBOX_AT:
        DialogBox(true);
        break;
    case CMD_READMESSAGE:
        ReadMessage(false);
        break;
    case CMD_READMESSAGE_IN:
        ReadMessage(true);
        break;
    case CMD_BMPEXIST:
        // An id of -1 gives "FALSE", since FindSlot refuses the mark of a free slot.
        StoreResult(FindSlot(KIND_BMP, in_.ints[0]) >= 0 ? "TRUE" : "FALSE");
        break;
    case CMD_PLAY:
        Play(in_.ints[0]);
        break;
    case CMD_CURSOR:
        SetScreenCursor(in_.text);
        break;
    case CMD_HIDECURSOR:
        scene::sys::ShowMouse(false);
        // Hides are counted because the system's ShowCursor keeps a counter too. Two hides and one
        // show leave 1, so RestoreCursor adds one more show.
        ++cursorHidden_;
        break;
    case CMD_SHOWCURSOR:
        scene::sys::ShowMouse(true);
        --cursorHidden_;
        break;
    case CMD_CLIPCURSOR:
        scene::sys::ClipMouse(*this, in_.ints[0], in_.ints[1], in_.ints[2], in_.ints[3]);
        cursorClipped_ = true;
        break;
    case CMD_CLIPCURSOR_OFF:
        scene::sys::ReleaseMouse();
        cursorClipped_ = false;
        break;
    case CMD_CURSORPOS:
        scene::sys::MoveMouse(in_.ints[0], in_.ints[1]);
        break;
    default:
        RunPictureCommand();
        break;
    }
}

void TVTE::Suspend(int count) {
    // A count below 0 waits no more than 0 does; the deadline is on the monotonic clock.
    const uint64_t periods = count > 0 ? uint64_t(count) : 0;
    // The wait is measured in timer periods: at 50 ms a count of 3 wakes 150 ms from now. The
    // deadline is fixed here, so a later Timer command does not move it.
    wakeTick = scene::sys::NowMs() + uint64_t(TimerInterval()) * periods;
    wakePending = true;
}

void TVTE::DialogBox(bool placed) {
    if (placed)
        scene::sys::PlaceNextBox(*this, in_.ints[1], in_.ints[2]);
    const char *result = "OK";
    // In automatic mode no box opens and the script gets "OK" at once.
    if (!(gProgramFlags & FLAG_AUTO)) {
        static const int kButtonSets[] = {3, 8, 16};
        const int kind = in_.ints[0];
        // A kind outside the list shows the OK box.
        const int buttons = kind >= 0 && kind <= 2 ? kButtonSets[kind] : 3;
        dialogOpen = 1;
        // This show and the hide after the box cancel out, so they are not entered in
        // cursorHidden_.
        scene::sys::ShowMouse(true);
        char text[scene::kStringRoom + 1];
        // Variables are substituted in a copy, leaving the instruction's own text unchanged.
        scene::CopyText(text, sizeof text, in_.text);
        SubstituteVars(text, sizeof text);
        const int modal = scene::sys::ShowDialogBox(text, buttons);
        scene::sys::ShowMouse(false);
        dialogOpen = 0;
        // Results 1, 6 and 7 become OK, YES and NO; every other result, including that of a
        // missing box, becomes CANCEL.
        result = modal == 1 ? "OK" : modal == 6 ? "YES" : modal == 7 ? "NO" : "CANCEL";
    }
    StoreResult(result);
}

void TVTE::ReadMessage(bool named) {
    if (!script->IsOpen())
        return;
    const char *name = named ? in_.text : script->Name();
    // The configured directory is joined to the name as it stands, with no separator added.
    const std::string path = std::string("MSG\\") + gConfig.Get(CFG_LANGUAGE) + "\\" +
                             gConfig.Get(CFG_DIRECTORY) + name + ".MSG";
    std::string text;
    // A negative resultVar means the script asked for no result. If the catalogue cannot be
    // opened, nothing is stored, so the variable keeps its value.
    if (scene::sys::ReadCatalogueMessage(path.c_str(), in_.ints[0], text) && in_.resultVar >= 0)
        StoreResult(text.c_str());
}

void TVTE::Play(int mode) {
    static const int kFlags[] = {0, 1, 8, 16};
    if (mode < 0 || mode > 3)
        return; // no such play mode
    // Mode 2 combines the flags 8 and 1 into 9; the other modes use their table entry.
    const int flags = mode == 2 ? 9 : kFlags[mode];
    // Set for each valid mode, so any other play command also ends the looping that mode 2
    // switched on.
    scene::sys::SetBoxLooping(mode == 2);
    // Mode 3 passes no name, so the text of the instruction is ignored.
    if (mode == 3)
        scene::sys::PlaySound(nullptr, flags);
    else
        scene::sys::PlaySound(in_.text, flags);
}

void TVTE::SetScreenCursor(const char *name) {
    static const char *const kNames[] = {"DEFAULT", "ARROW", "HOURGLASS", "CROSS", "NODROP"};
    static const int kCursors[] = {0, -2, -11, -3, -13};
    char text[scene::kStringRoom + 1];
    scene::CopyText(text, sizeof text, name);
    // Spaces and letter case do not count: "Hour Glass" matches HOURGLASS and selects cursor -11.
    // An unknown name leaves the current cursor as it is.
    RemoveChar(text, ' ');
    for (int i = 0; i < 5; ++i)
        if (strcasecmp(text, kNames[i]) == 0) {
            scene::sys::SetScreenCursor(kCursors[i]);
            screenCursorSet_ = true;
            return;
        }
}

void TVTE::RestoreCursor() {
    // Whatever the scene did to the mouse is undone: shown, free, default cursor.
    for (; cursorHidden_ > 0; --cursorHidden_)
        scene::sys::ShowMouse(true);
    // A scene with more shows than hides leaves a negative count, which is balanced by hiding.
    // Both loops end at 0, so a second call changes nothing.
    for (; cursorHidden_ < 0; ++cursorHidden_)
        scene::sys::ShowMouse(false);
    if (cursorClipped_) {
        scene::sys::ReleaseMouse();
        cursorClipped_ = false;
    }
    if (screenCursorSet_) {
        scene::sys::SetScreenCursor(0);
        screenCursorSet_ = false;
    }
}
