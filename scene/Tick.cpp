// The timer tick: one interpreter step, then erase, animate and draw the Bmp objects.
#include <string>

#include "foundation/Logerr.h"
#include "foundation/ProgramFlags.h"
#include "platform/files/Clock.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "scene/Engine.h"
#include "scene/EngineSystem.h"

namespace {

// The flag and the log are both needed, so a caller that gets true may use the pointer without
// testing it again.
bool Tracing(const TLogerr *trace) { return (gProgramFlags & FLAG_TRACE) && trace; }

long Ticks() { return static_cast<long>(platform::GetTickCount()); }

// One move step on one axis: toward the target by the step, stopping at it.
void MoveAxis(int32_t &position, int32_t target, int32_t step) {
    // The sign of the step must point at the target. From 10 toward 12 by 5, n is 15, past the
    // target, so the position becomes 12. With a target of 0 and the same step, the position jumps
    // to 0 at once.
    const int32_t n = position + step;
    if ((target > n && step < 0) || (target < n && step > 0))
        position = target;
    else
        position = n;
}

// The next size of a resize step.
int32_t NextSize(int32_t size, int32_t target, int32_t step) {
    // Same stopping rule as MoveAxis, but the result is returned, because the Sprite setters apply
    // the size and report whether the resize is done.
    const int32_t n = size + step;
    if ((target < n && step > 0) || (target > n && step < 0))
        return target;
    return n;
}

} // namespace

TBitmap *TVTE::BackgroundBitmap() {
    return backgroundImage ? backgroundImage->Picture()->Bitmap() : nullptr;
}

void TVTE::OnTimer(TObject *) {
    const bool tracing = Tracing(trace);
    if (tracing)
        trace->Printf("start %ld", Ticks());
    // The instruction runs before the lists are counted, so what it changes is erased, animated
    // and drawn within this same tick.
    RunInstruction();
    TArray<int> &order = *drawOrder[KIND_BMP];
    TArray<int> &animated = *active[KIND_BMP];
    if (tracing)
        trace->Printf("bkg (%d) %ld", static_cast<int>(order.Count()), Ticks());
    const uint32_t n = order.Count();
    Sprite *background = objects[0];
    TBitmap *image = BackgroundBitmap();
    // Without a background picture or target image both drawing passes are skipped, but the
    // animations still advance.
    const bool canDraw = background && background->picture && image;
    // The objects lie in one array, 100 slots per kind: Bmp slot 7 is objects[207].
    Sprite **bmp = objects + KIND_BMP * kSlotsPerKind;
    auto at = [&](int slot) -> Sprite * {
        return slot >= 0 && slot < kSlotsPerKind ? bmp[slot] : nullptr;
    };

    if (canDraw) {
        TCanvas &work = *background->picture->Canvas();
        TCanvas &dest = *image->Canvas();
        // All old rectangles are restored before anything is drawn; erasing and drawing object by
        // object would cut holes in overlapping neighbours. The second bound guards against a list
        // shorter than n.
        for (uint32_t i = 0; i < n && i < order.Count(); ++i) {
            Sprite *o = at(order.At(int32_t(i)));
            // Visibility is not tested here, so an object hidden since the last tick loses its
            // pixels now. A sleeping one is neither erased nor redrawn.
            if (o && !o->asleep)
                BitBlt(dest, o->drawnX, o->drawnY, o->drawnW, o->drawnH, work, o->drawnX,
                       o->drawnY, SRCCOPY);
        }
    }

    if (tracing)
        trace->Printf("sprite start (%d) %ld", static_cast<int>(animated.Count()), Ticks());
    // Going backwards lets RemoveValue take out the current entry without shifting those still to
    // be visited. The count is tested again in case an animation step shortened the list.
    for (int32_t i = static_cast<int32_t>(animated.Count()) - 1; i >= 0; --i) {
        if (uint32_t(i) >= animated.Count())
            continue;
        const int slot = animated.At(i);
        Sprite *o = at(slot);
        if (!o)
            continue;
        if (!Animate(o))
            continue;
        if (o->done)
            animated.RemoveValue(slot);
    }
    if (tracing)
        trace->Printf("sprite end (%d) %ld", static_cast<int>(n), Ticks());

    if (canDraw) {
        TCanvas &dest = *image->Canvas();
        for (uint32_t i = 0; i < n && i < order.Count(); ++i) {
            Sprite *o = at(order.At(int32_t(i)));
            if (!o || !o->visible || o->asleep)
                continue;
            if (o->transparent && !o->mask) {
                NoMaskNotice(o); // a picture without its mask, or no picture at all
                continue;
            }
            if (!o->picture)
                continue;
            TCanvas &picture = *o->picture->Canvas();
            if (o->transparent) {
                // The AND with the mask keeps the destination where the mask is white and blackens
                // it where it is black; the OR then adds the picture, which must be black wherever
                // the background should show.
                BitBlt(dest, o->x, o->y, o->w, o->h, *o->mask->Canvas(), 0, 0, SRCAND);
                BitBlt(dest, o->x, o->y, o->w, o->h, picture, 0, 0, SRCPAINT);
            } else {
                BitBlt(dest, o->x, o->y, o->w, o->h, picture, 0, 0, SRCCOPY);
            }
            // What was drawn is what the next tick erases.
            o->drawnX = o->x;
            o->drawnY = o->y;
            o->drawnW = o->w;
            o->drawnH = o->h;
        }
    }
    if (tracing)
        trace->Printf("end %ld", Ticks());
}

bool TVTE::Animate(Sprite *o) {
    switch (o->animation) {
    case 3:
        MoveAxis(o->x, o->targetX, o->stepX);
        MoveAxis(o->y, o->targetY, o->stepY);
        // This tick's erase has already used the old drawn position, so it can be overwritten
        // here.
        o->drawnX = o->x;
        o->drawnY = o->y;
        if (o->hitImage)
            o->hitImage->SetBounds(o->x, o->y, o->hitImage->Width(), o->hitImage->Height());
        // An axis that arrives first stays put, because MoveAxis holds it at its target until the
        // other arrives.
        o->done = o->x == o->targetX && o->y == o->targetY;
        return true;
    case 4:
        MoveAxis(o->y, o->targetY, o->stepY);
        o->drawnY = o->y;
        if (o->hitImage)
            o->hitImage->SetTop(o->y);
        o->done = o->y == o->targetY;
        return true;
    case 5:
        MoveAxis(o->x, o->targetX, o->stepX);
        o->drawnX = o->x;
        if (o->hitImage)
            o->hitImage->SetLeft(o->x);
        o->done = o->x == o->targetX;
        return true;
    case 10:
        o->done = o->SetHeight(NextSize(o->h, o->targetH, o->stepH));
        return true;
    case 11:
        o->done = o->SetWidth(NextSize(o->w, o->targetW, o->stepW));
        return true;
    case 12:
        o->done = o->SetFlat(NextSize(o->h, o->targetH, o->stepH));
        return true;
    case 13:
        o->done = o->SetNarrow(NextSize(o->w, o->targetW, o->stepW));
        return true;
    case 35:
    case 36:
        // A period of p gives one update every p + 1 ticks: with 2, the counter goes 1, 2, and the
        // third tick updates and resets it.
        if (o->numberCounter == o->numberPeriod) {
            o->numberCounter = 0;
            o->UpdateNumber();
        } else {
            ++o->numberCounter;
        }
        // Exact float comparison works because UpdateNumber assigns the target itself once it is
        // reached or passed.
        o->done = o->value == o->target;
        return true;
    case 38:
        StepRandom(o);
        return true;
    case 51:
    case 52:
        // With a positive period StepBlink leaves done untouched, so the object stays listed as
        // long as done was cleared beforehand.
        o->StepBlink();
        return true;
    default:
        return false; // stays listed; nothing happens to it
    }
}
