// Commands on one scene object: creation, placement, moves, sizes, drawing order,
// appearance, pictures and their removal.
#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/Config.h"
#include "platform/files/FileSystem.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/forms/Menus.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "scene/Engine.h"
#include "scene/SystemVars.h"
#include "scene/VideoWindow.h"

namespace {

std::string PicturePath(const char *name) { return std::string("BMP\\") + name + ".BMP"; }
std::string VideoPath(const char *name) { return std::string("AVI\\") + name + ".AVI"; }

// The play modes SYNC, ASYNC, LOOP and STOP and their values.
int ModeValue(int mode) {
    static const int kValues[] = {0, 1, 8, 16};
    return mode >= 0 && mode <= 3 ? kValues[mode] : 1; // another mode plays once
}

// A step's sign pointing from the old target toward the new one.
int StepToward(int step, int oldTarget, int newTarget) {
    // Compares the two targets, so callers pass the old one before overwriting it. Old 100, new 40
    // and step 5 give -5; equal targets keep the step as it is.
    if ((oldTarget > newTarget && step > 0) || (oldTarget < newTarget && step < 0))
        return -step;
    return step;
}

} // namespace

// Starts the pending change of an object. A Bmp is queued by slot for the tick; any other kind
// jumps straight to its target. RunObjectCommand stores the command code in animation before
// calling here, which is how the switch knows which target to apply.
void TVTE::Activate(Sprite *object, int kind, int slot) {
    // Place sets done, and so does a command with step 0: such a change is already complete and
    // must not be queued.
    if (object->done)
        return;
    if (kind == KIND_BMP) {
        // Appended without looking for an earlier entry, so a slot can stand in the list more than
        // once. Code that removes an object has to take out all of them.
        active[kind]->Insert(static_cast<int32_t>(active[kind]->Count()), slot);
        return;
    }
    // Only Bmp objects are animated by the tick: a change of another kind applies at once,
    // so that nothing waits for it.
    switch (object->animation) {
    case 3:
    case 4:
    case 5:
        object->Place(object->targetX, object->targetY);
        break;
    case 10:
        object->SetHeight(object->targetH);
        break;
    case 11:
        object->SetWidth(object->targetW);
        break;
    case 12:
        object->SetFlat(object->targetH);
        break;
    case 13:
        object->SetNarrow(object->targetW);
        break;
    default:
        break;
    }
    // The target has been applied in full, so the object must not look as if a change were still
    // pending.
    object->done = 1;
}

// Paints the Background's picture over the rectangle the object was last drawn in. Source and
// destination use the same coordinates, so both bitmaps must share one origin. Callers set drawnX
// and drawnY to the place they want wiped first; without a background picture or image nothing
// happens.
void TVTE::EraseDrawn(Sprite *object) {
    Sprite *background = objects[0];
    if (!background || !background->picture || !backgroundImage)
        return;
    BitBlt(*BackgroundBitmap()->Canvas(), object->drawnX, object->drawnY, object->drawnW,
           object->drawnH, *background->picture->Canvas(), object->drawnX, object->drawnY, SRCCOPY);
}

// Checks the kind, the id and, for a clip, the file before taking a slot, so a refusal up to there
// leaves no trace. Then the slot is entered in ids, drawOrder and objects together, which have to
// agree from then on.
void TVTE::CreateObject() {
    const int kind = in_.objectKind;
    const int id = in_.objectId;
    if (kind < 0 || kind >= kKindCount)
        return; // no such kind: nothing is created in it
    if (id == -1 || FindSlot(kind, id) >= 0) {
        // -1 marks free slots and can name no object.
        ReportScriptError(13, in_.code, in_.text, id);
        return;
    }
    char videoPath[Data::PATH_SIZE] = {};
    if (in_.code == scene::CMD_AVI_MODE) {
        scene::CopyText(videoPath, sizeof videoPath, VideoPath(in_.text).c_str());
        SubstituteVars(videoPath, sizeof videoPath);
        if (!platform::IsRegularFile(videoPath)) {
            ReportFileError(2, videoPath);
            return;
        }
    }
    TArray<int> &list = *ids[kind];
    // Freed slots are used again before the list grows: ids 7, -1, 9 put the new object in slot 1,
    // while 7, 8, 9 append it as slot 3. Slots of living objects never shift.
    int slot = list.Find(-1);
    if (slot < 0) {
        slot = static_cast<int>(list.Count());
        // Each kind owns kSlotsPerKind consecutive entries of objects. A slot equal to that limit
        // would already be the first entry of the next kind.
        if (slot >= kSlotsPerKind) {
            ReportScriptError(8, in_.code, in_.text, kSlotsPerKind);
            return;
        }
        list.Insert(slot, id);
    } else {
        list.Set(slot, id);
    }
    // The end of the drawing order is the front, as CMD_BRINGFRONT uses it, so a new object starts
    // in front of the others of its kind.
    drawOrder[kind]->Insert(static_cast<int32_t>(drawOrder[kind]->Count()), slot);
    auto *object = new Sprite;
    object->Init(id);
    objects[kind * kSlotsPerKind + slot] = object;
    if (!gSpriteHost)
        gSpriteHost = host;

    if (in_.code == scene::CMD_BMP) {
        scene::CopyText(object->scriptName, sizeof object->scriptName, script->Name());
        object->animation = 0;
        object->kind = KIND_BMP;
        // The object is registered by now. When the picture cannot be loaded it stays in its slot
        // without picture or hit image, its id remains taken, and a later CMD_LOAD can still
        // address it.
        if (!object->LoadBitmap(PicturePath(in_.text).c_str(), in_.ints[0], in_.ints[1])) {
            ReportFileError(2, object->loadPath);
            return;
        }
        // Comes after the load because the hit image takes its bounds from x, y, w and h, which
        // LoadBitmap has just set.
        MakeHitImage(object);
        return;
    }
    object->animation = 82;
    object->kind = KIND_AVI;
    // A negative coordinate counts by its magnitude, so -40 places the clip at 40. LoadBitmap does
    // the same for pictures, but there the sign also hides the object.
    object->targetX = object->x = object->prevX = in_.ints[0] < 0 ? -in_.ints[0] : in_.ints[0];
    object->targetY = object->y = object->prevY = in_.ints[1] < 0 ? -in_.ints[1] : in_.ints[1];
    scene::CopyText(object->picturePath, sizeof object->picturePath, videoPath);
    scene::CopyText(object->loadPath, sizeof object->loadPath, videoPath);
    // release() hands the window over to the object, which deletes it in FreeResources.
    if (!object->videoWindow)
        object->videoWindow = scene::MakeVideoWindow(gSpriteHost).release();
    object->videoWindow->Tag = -1;
    object->videoWindow->Play(object->x, object->y, object->loadPath, ModeValue(in_.ints[2]));
}

// Lays a transparent control over a Bmp, which is otherwise only pixels, to carry its popup menu,
// cursor and hint. Without a host none is made, so users of hitImage test it for null.
void TVTE::MakeHitImage(Sprite *object) {
    if (!gSpriteHost)
        return;
    auto *image = new TImage(gSpriteHost);
    image->SetTransparent(true);
    image->Tag = -1;
    image->SetBounds(object->x, object->y, object->w, object->h);
    auto *menu = new TPopupMenu(gSpriteHost);
    menu->AutoHotkeys = maManual;
    // The handler keeps a bare pointer to the object. That holds because FreeResources destroys
    // this menu together with the object.
    menu->OnPopup = [object](TObject *sender) { object->OnMenuClick(sender); };
    image->SetPopupMenu(menu);
    image->SetParent(host ? host : gSpriteHost);
    object->hitImage = image;
}

void TVTE::PlayInHostPlayer() {
    char path[Data::PATH_SIZE];
    scene::CopyText(path, sizeof path, VideoPath(in_.text).c_str());
    SubstituteVars(path, sizeof path);
    // The scene:: prefix picks the free function; the plain name would find this method instead.
    if (!scene::PlayInHostPlayer(mediaPlayer, path, in_.ints[0], in_.ints[1]))
        ReportFileError(2, path); // the player could not open the clip
}

// Needs an occupied slot. The background is restored while the object still exists, since
// EraseDrawn reads its rectangle; after that the entry, the id and the place in the drawing order
// go together.
void TVTE::ClearObject(int kind, int slot) {
    Sprite *&entry = objects[kind * kSlotsPerKind + slot];
    Sprite *object = entry;
    // Repeats until no entry is left, because Activate may have queued the slot several times and
    // the tick must not meet a deleted object.
    while (active[kind]->RemoveValue(slot)) {
    }
    object->drawnX = object->x;
    object->drawnY = object->y;
    EraseDrawn(object);
    delete object;
    entry = nullptr;
    // The id becomes -1 instead of being removed from the list: removal would shift the later ids
    // away from their entries in objects.
    ids[kind]->Set(slot, -1);
    drawOrder[kind]->RemoveValue(slot);
}

// Empties a whole kind. Unlike CMD_CLEAR it does not spare slot 0, so it must not be called for
// the kinds that hold the built-in Background and Panel.
void TVTE::ClearKind(int kind) {
    active[kind]->Clear();
    TArray<int> &list = *ids[kind];
    for (uint32_t slot = 0; slot < list.Count() && slot < uint32_t(kSlotsPerKind); ++slot) {
        Sprite *&entry = objects[kind * kSlotsPerKind + int(slot)];
        if (list.At(int32_t(slot)) == -1 || !entry)
            continue;
        entry->drawnX = entry->x;
        entry->drawnY = entry->y;
        EraseDrawn(entry);
        delete entry;
        entry = nullptr;
        drawOrder[kind]->RemoveValue(int(slot));
    }
    // With no object of the kind left, the list can shrink to nothing and the next creation starts
    // again at slot 0.
    list.Clear();
}

// Works in stages: first the commands that need no existing object, then the check that one was
// found, then the switch. Codes the switch does not know go on to RunEffectCommand with the slot
// already looked up.
void TVTE::RunObjectCommand(Sprite *object) {
    using namespace scene;
    const int code = in_.code;
    const int kind = in_.objectKind;
    if (code == CMD_BMP || code == CMD_AVI_MODE) {
        CreateObject();
        return;
    }
    if (code == CMD_AVI) {
        PlayInHostPlayer();
        return;
    }
    // These four do nothing here and leave before the check below, which would report a missing
    // object.
    if (code == CMD_RANDOM || code == CMD_RANDOM_N || code == CMD_FADETO || code == CMD_FADEBACK)
        return;
    // Clearing an object that does not exist is silently accepted, unlike the commands further
    // down, which report error 15.
    if (code == CMD_CLEAR) {
        if (!object)
            return;
        const int slot = FindSlot(kind, in_.objectId);
        if (kind <= KIND_PANEL && slot == 0) {
            // The built-in Background and Panel live as long as the engine.
            ReportScriptError(13, code, in_.text, in_.objectId);
            return;
        }
        ClearObject(kind, slot);
        return;
    }
    if (code == CMD_READMETRIXVALUE) {
        RunEffectCommand(object, kind, -1); // its own two objects are looked up
        return;
    }
    if (!object) {
        ReportScriptError(15, code, in_.text, in_.objectId);
        return;
    }
    const int slot = FindSlot(kind, in_.objectId);
    switch (code) {
    case CMD_MOVETO:
    case CMD_MOVEY:
    case CMD_MOVEX: {
        // CMD_MOVETO carries x, y and step; CMD_MOVEX and CMD_MOVEY carry one coordinate and the
        // step, and the other coordinate stays at its present value.
        const int newX = code == CMD_MOVEY ? object->x : in_.ints[0];
        const int newY = code == CMD_MOVETO ? in_.ints[1] : code == CMD_MOVEY ? in_.ints[0] : object->y;
        const int step = code == CMD_MOVETO ? in_.ints[2] : in_.ints[1];
        object->animation = code;
        // Step 0 means at once: Place moves the object and Activate then has nothing to queue.
        // With another step only the targets are set and Activate takes over.
        object->done = step == 0 ? 1 : 0;
        object->stepX = object->stepY = step;
        if (step == 0) {
            object->Place(newX, newY);
        } else {
            object->prevX = object->drawnX = object->x;
            object->prevY = object->drawnY = object->y;
            // Both signs are worked out before the targets change. With targetX 100, a new x of 40
            // and step 5, stepX becomes -5; after the assignment below the two values would be
            // equal and the sign lost.
            object->stepY = StepToward(object->stepY, object->targetY, newY);
            object->stepX = StepToward(object->stepX, object->targetX, newX);
            object->targetX = newX;
            object->targetY = newY;
        }
        Activate(object, kind, slot);
        break;
    }
    case CMD_STEP:
        object->stepX = object->stepY = object->stepH = object->stepW = in_.ints[0];
        break;
    case CMD_SETPOS:
        object->Place(in_.ints[0], in_.ints[1]);
        Activate(object, kind, slot);
        break;
    case CMD_SETPOSX:
        object->Place(in_.ints[0], object->y);
        Activate(object, kind, slot);
        break;
    case CMD_SETPOSY:
        object->Place(object->x, in_.ints[0]);
        Activate(object, kind, slot);
        break;
    case CMD_HEIGHT:
    case CMD_WIDTH:
    case CMD_FLAT:
    case CMD_NARROW: {
        const bool height = code == CMD_HEIGHT || code == CMD_FLAT;
        // A size the picture cannot take would be a target never reached: kept in range.
        const int raw = in_.ints[0];
        const int value = raw < 0 ? 0 : raw > Sprite::kMaxSide ? Sprite::kMaxSide : raw;
        const int step = in_.ints[1];
        object->animation = code;
        object->done = step == 0 ? 1 : 0;
        (height ? object->stepH : object->stepW) = step;
        if (step == 0) {
            (height ? object->targetH : object->targetW) = value;
            if (code == CMD_HEIGHT)
                object->SetHeight(value);
            else if (code == CMD_WIDTH)
                object->SetWidth(value);
            else if (code == CMD_FLAT)
                object->SetFlat(value);
            else
                object->SetNarrow(value);
        } else {
            if (code == CMD_HEIGHT || code == CMD_WIDTH) {
                object->drawnH = object->h;
                object->drawnW = object->w;
                object->drawnX = object->x;
                object->drawnY = object->y;
            } else if (code == CMD_FLAT) {
                // Moves the target top so that the bottom edge stays: targetY 50, targetH 100 and
                // value 40 give 110, and 110 + 40 is again 150. It needs the old targetH, so it
                // precedes the assignment below. The next branch does the same for the right edge.
                object->targetY += object->targetH - value;
            } else {
                object->targetX += object->targetW - value;
            }
            if (height) {
                object->stepH = StepToward(object->stepH, object->targetH, value);
                object->targetH = value;
            } else {
                object->stepW = StepToward(object->stepW, object->targetW, value);
                object->targetW = value;
            }
        }
        Activate(object, kind, slot);
        break;
    }
    case CMD_SETHEIGHT:
        object->SetHeight(in_.ints[0]);
        Activate(object, kind, slot);
        break;
    case CMD_SETWIDTH:
        object->SetWidth(in_.ints[0]);
        Activate(object, kind, slot);
        break;
    case CMD_SETFLAT:
        object->SetFlat(in_.ints[0]);
        Activate(object, kind, slot);
        break;
    case CMD_SETNARROW:
        object->SetNarrow(in_.ints[0]);
        Activate(object, kind, slot);
        break;
    case CMD_SIZE:
        object->animation = 18;
        object->SetHeight(in_.ints[0]);
        object->SetWidth(in_.ints[1]);
        break;
    case CMD_TRUNC: {
        object->animation = 19;
        object->SetFlat(in_.ints[0]);
        // The second placement must not take the first one's new top for where the object
        // was drawn: the tick erases the old rectangle.
        const int32_t drawnX = object->drawnX, drawnY = object->drawnY;
        object->SetNarrow(in_.ints[1]);
        object->drawnX = drawnX;
        object->drawnY = drawnY;
        break;
    }
    case CMD_RESTORE:
        object->animation = 18;
        // SetHeight stores the present height in prevH, so the two values change places: h 80 and
        // prevH 50 become 50 and 80. A second CMD_RESTORE brings the first size back.
        object->SetHeight(object->prevH);
        object->SetWidth(object->prevW);
        break;
    case CMD_BRINGFRONT: {
        TArray<int> &order = *drawOrder[kind];
        order.Move(order.Find(slot), static_cast<int32_t>(order.Count()) - 1);
        break;
    }
    case CMD_SENDBACK: {
        TArray<int> &order = *drawOrder[kind];
        order.Move(order.Find(slot), 0);
        break;
    }
    case CMD_INSERT: {
        TArray<int> &order = *drawOrder[kind];
        const int to = in_.ints[0];
        // A position outside the list is ignored. Moving never adds or removes an entry, so each
        // slot keeps its single place.
        if (to >= 0 && uint32_t(to) < order.Count())
            order.Move(order.Find(slot), to);
        break;
    }
    case CMD_SHOW:
        object->Show();
        break;
    case CMD_HIDE:
        object->Hide();
        break;
    case CMD_SLEEP:
        object->asleep = 1;
        break;
    case CMD_AWAKE:
        object->asleep = 0;
        break;
    case CMD_FIX:
        FixSprite(object);
        break;
    case CMD_IDENT:
        scene::CopyText(object->ident, sizeof object->ident, in_.text);
        break;
    case CMD_HINT:
        object->SetHint(in_.text);
        break;
    case CMD_SHOWHINT:
        object->ShowHint(true);
        break;
    case CMD_HIDEHINT:
        object->ShowHint(false);
        break;
    case CMD_SETCURSOR:
        // The 50 in the report is the highest custom cursor number that SetCursorByName accepts.
        if (!object->SetCursorByName(in_.text))
            ReportScriptError(8, code, in_.text, 50);
        break;
    case CMD_LOAD:
    case CMD_LOAD_AT: {
        const std::string path = PicturePath(in_.text);
        int newX = object->x, newY = object->y;
        if (code == CMD_LOAD_AT) {
            // The old place is wiped before loading, because LoadBitmap overwrites the drawn
            // rectangle with the new position and the tick could no longer find the old one.
            object->drawnX = object->x;
            object->drawnY = object->y;
            EraseDrawn(object);
            newX = in_.ints[0];
            newY = in_.ints[1];
        }
        if (!object->LoadBitmap(path.c_str(), newX, newY)) {
            ReportFileError(2, path.c_str());
            break;
        }
        // The new picture may have another size or place, and the hit image has to cover exactly
        // that area.
        if (object->hitImage)
            object->hitImage->SetBounds(object->x, object->y, object->w, object->h);
        break;
    }
    case CMD_UPDATE:
        object->Reload();
        break;
    case CMD_SAVETOFILE:
        object->SaveBitmap(PicturePath(in_.text).c_str());
        break;
    case CMD_SETOPAQUE:
    case CMD_SETTRANSPARENT: {
        // False also when transparency was asked for but no mask picture could be loaded, so the
        // flag below never claims a mask that is missing.
        const bool chosen = object->SetTransparent(code == CMD_SETTRANSPARENT);
        object->Reload();
        // The reload takes the mask again; the command's choice stands.
        object->transparent = chosen ? 1 : 0;
        if (object->picture)
            object->picture->Transparent = chosen;
        break;
    }
    case CMD_COLOR: {
        static const TColor kColours[] = {0xFFFFFF, 0x000000, clBtnFace, 0x0000FF,
                                          0xFF0000, 0x00FFFF, 0x00FF00};
        const int colour = in_.ints[0];
        if (colour < 0 || colour > 6 || !object->picture)
            break; // no such colour, or nothing to fill
        object->fillColour = kColours[colour];
        TCanvas &canvas = *object->picture->Canvas();
        canvas.Brush.Color = kColours[colour];
        canvas.Brush.Style = bsSolid;
        // Only picture is filled. For a Bmp sourcePicture keeps the old pixels, and a later resize
        // copies them back over the colour.
        canvas.FillRect(Bounds(0, 0, object->picture->Width(), object->picture->Height()));
        break;
    }
    default:
        RunEffectCommand(object, kind, slot);
        break;
    }
}
