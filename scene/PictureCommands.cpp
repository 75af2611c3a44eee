// Global commands on pictures and objects: picture boxes, ending and clearing masks,
// clearing kinds, repainting and reordering.
#include <string>

#include "platform/forms/ExtCtrls.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "scene/Engine.h"
#include "scene/EngineSystem.h"

// Runs the commands that address no single object; a code without a case is ignored.
void TVTE::RunPictureCommand() {
    using namespace scene;
    switch (in_.code) {
    case CMD_DISPLAY:
        sys::ShowPictureBox(in_.text, 1.0f);
        break;
    case CMD_DISPLAYZOOM:
        sys::ShowPictureBox(in_.text, in_.reals[0]);
        break;
    case CMD_DISPLAYSTRETCH:
        sys::ShowStretchedPictureBox(in_.text, in_.ints[0], in_.ints[1]);
        break;
    case CMD_SHOWMASK:
        // Showing and hiding end the masks in the same way and differ only in the period that is
        // stored.
        EndMasks(-1);
        break;
    case CMD_HIDEMASK:
        EndMasks(0);
        break;
    case CMD_CLEARALLBMP:
        ClearKind(KIND_BMP);
        break;
    case CMD_CLEARALLAVI:
        ClearKind(KIND_AVI);
        break;
    case CMD_CLEARALLMASK:
        ClearMasks();
        break;
    case CMD_REFRESH:
        Refresh();
        break;
    case CMD_SWAP: {
        const int a = FindSlot(KIND_BMP, in_.ints[0]);
        const int b = FindSlot(KIND_BMP, in_.ints[1]);
        if (a < 0 || b < 0) {
            // When both ids are unknown, only the first is reported.
            ReportScriptError(15, in_.code, in_.text, a < 0 ? in_.ints[0] : in_.ints[1]);
            break;
        }
        TArray<int> &order = *drawOrder[KIND_BMP];
        // Only the places in the drawing order are exchanged; both objects keep their slots, ids
        // and positions.
        order.Swap(order.Find(a), order.Find(b));
        break;
    }
    default:
        break;
    }
}

// Stops the objects whose animation is 51 without deleting them. The drawn position is set to the
// present one, so that the rectangle to erase matches where the object stands.
void TVTE::EndMasks(int16_t period) {
    TArray<int> &list = *ids[KIND_BMP];
    for (uint32_t slot = 0; slot < list.Count() && slot < uint32_t(kSlotsPerKind); ++slot) {
        Sprite *o = objects[KIND_BMP * kSlotsPerKind + int(slot)];
        if (list.At(int32_t(slot)) == -1 || !o || o->animation != 51)
            continue;
        o->blinkPeriod = period;
        o->blinkCounter = 0;
        o->done = 1;
        o->daemon = 0;
        o->drawnX = o->x;
        o->drawnY = o->y;
    }
}

// Deletes just the objects with animation 51. The list keeps its length because other Bmp objects
// may live in later slots, so freed ones are marked -1. Unlike ClearKind, it does not paint the
// background over them.
void TVTE::ClearMasks() {
    TArray<int> &list = *ids[KIND_BMP];
    for (uint32_t slot = 0; slot < list.Count() && slot < uint32_t(kSlotsPerKind); ++slot) {
        Sprite *&o = objects[KIND_BMP * kSlotsPerKind + int(slot)];
        if (list.At(int32_t(slot)) == -1 || !o || o->animation != 51)
            continue;
        while (active[KIND_BMP]->RemoveValue(int(slot))) {
        }
        delete o;
        o = nullptr;
        list.Set(int32_t(slot), -1);
        drawOrder[KIND_BMP]->RemoveValue(int(slot));
    }
}
