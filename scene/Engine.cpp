// The scene engine object: construction, host binding, reset between scenes, the object
// table and destruction.
#include "scene/Engine.h"

#include <cstring>

#include "foundation/Crypt.h"
#include "foundation/Logerr.h"
#include "foundation/ProgramFlags.h"
#include "foundation/TextUtil.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "scene/EngineSystem.h"
#include "scene/SystemVars.h"

namespace {

// Sets up the scene engine, ties it to the host's controls and clears it between scenes. Objects
// live in one flat array split into a block per kind, and a kind's ids list runs parallel to its
// block, so an id's position in the list is also its slot. Reset stops the timer first, then frees
// what the last scene left and makes the built-in objects if they are missing. Drawing works on
// the background object's picture, while the host's image is what the user sees and sourcePicture
// keeps its first content.
const char *const kKindNames[kKindCount] = {"Background", "Panel", "Bmp", "Avi", "Var"};

template <typename T>
TArray<T> *NewList() {
    // Every list of the engine comes from here and is owned by it, so a list added to the
    // constructor also needs a delete in the destructor.
    return new TArray<T>(10);
}

} // namespace

TVTE::TVTE() {
    signatures = NewList<const char *>();
    globalCodes = NewList<int>();
    keywordCodes = NewList<int>();
    loopExits = NewList<int>();
    for (auto &list : variables)
        list = NewList<char *>();
    callFrames = NewList<CallFrame *>();
    for (auto &list : active)
        list = NewList<int>();
    gaugeOwners = NewList<int>();
    for (auto &list : drawOrder)
        list = NewList<int>();
    for (auto &list : ids)
        list = NewList<int>();

    OpenCatalogue();
    LoadCursors();
    script = new TMFile(new ioBFile);
    for (int i = 0; i < scene::kSignatureCount; ++i)
        signatures->Insert(static_cast<int32_t>(signatures->Count()), scene::kSignatures[i]);
    for (int code : scene::kGlobalCodes)
        globalCodes->Insert(static_cast<int32_t>(globalCodes->Count()), code);
    for (int code : scene::kKeywordCodes)
        keywordCodes->Insert(static_cast<int32_t>(keywordCodes->Count()), code);
    // The timer is created disabled and gets its handler only in ConfigureTimer, so no tick can
    // arrive before the first Reset.
    CreateTimer();
}

// Undoes the construction in an order that matters: FreeGauges clears gaugeOwners and FreeTexts
// reads the variable lists, so both run before those lists are deleted. The signature texts are
// not freed, because the list only points at the static table.
TVTE::~TVTE() {
    RestoreCursor();
    CloseCatalogue();
    delete script; // releases its content and closes the file
    script = nullptr;
    DestroyTimer();
    FreeGauges();
    // Walks the whole array rather than the ids lists, so the built-in objects that FreeObjects
    // spares are deleted here too.
    for (auto &object : objects) {
        delete object;
        object = nullptr;
    }
    for (uint32_t i = 0; i < callFrames->Count(); ++i)
        delete callFrames->At(int32_t(i));
    for (auto &list : variables) {
        FreeTexts(*list);
        delete list;
    }
    delete signatures;
    delete globalCodes;
    delete keywordCodes;
    delete loopExits;
    delete callFrames;
    for (auto &list : active)
        delete list;
    delete gaugeOwners;
    for (auto &list : drawOrder)
        delete list;
    for (auto &list : ids)
        delete list;
}

void TVTE::SetHosts(TWinControl *newHost, TControl *newPanelHost, TMediaPlayer *newPlayer,
                    TImage *newImage) {
    host = newHost;
    panelHost = newPanelHost;
    mediaPlayer = newPlayer;
    backgroundImage = newImage;
}

// The id depends only on the kind's name, so it is the same in every run, and a remainder modulo
// 4001 fits int16_t. A kind out of range gives 0.
int16_t TVTE::BuiltInId(int kind) {
    if (kind < 0 || kind >= kKindCount)
        return 0;
    return static_cast<int16_t>(HashText(kKindNames[kind], 4001));
}

int TVTE::FindSlot(int kind, int id) {
    if (kind < 0 || kind >= kKindCount || id == -1)
        return -1; // -1 marks a free slot, never an object
    return ids[kind]->Find(id);
}

Sprite *TVTE::FindObject(int kind, int id) {
    const int slot = FindSlot(kind, id);
    // The ids list is not bounded by the block size, so a slot past the block is refused; it would
    // otherwise address an object of the next kind. Slot 3 of Bmp, for example, is
    // objects[KIND_BMP * kSlotsPerKind + 3].
    if (slot < 0 || slot >= kSlotsPerKind)
        return nullptr;
    return objects[kind * kSlotsPerKind + slot];
}

// Can be called repeatedly. The Background and Panel sprites survive it with their pictures and
// positions, while their ids and draw order entries are rebuilt.
void TVTE::Reset() {
    // Comes first so that the timer is stopped while the lists and objects below are being freed.
    ConfigureTimer();
    syncSatisfied = 1;
    dialogOpen = 0;
    wakePending = false;
    wakeTick = 0;
    for (auto &list : active)
        list->Clear();
    FreeGauges();
    // The list holds plain pointers, so the frames are deleted before Clear forgets them.
    for (uint32_t i = 0; i < callFrames->Count(); ++i)
        delete callFrames->At(int32_t(i));
    callFrames->Clear();
    loopExits->Clear();
    for (auto &list : variables)
        FreeTexts(*list);
    for (auto &counter : loopCounters)
        counter = 0;
    // Must precede the id inserts below: it needs the old ids to find the objects, and it empties
    // ids and drawOrder itself.
    FreeObjects();
    script->Close();
    RestoreCursor();
    for (int k = 0; k < kKindCount; ++k) {
        // Background and Panel end with their built-in id in slot 0 and a draw order of just 0.
        // From KIND_BMP on, the entry is taken out again, so those kinds start with empty lists
        // and their first object can use slot 0.
        ids[k]->Insert(static_cast<int32_t>(ids[k]->Count()), BuiltInId(k));
        drawOrder[k]->Insert(static_cast<int32_t>(drawOrder[k]->Count()), 0);
        if (k >= KIND_BMP) {
            ids[k]->Remove(static_cast<int32_t>(ids[k]->Count()) - 1);
            drawOrder[k]->Remove(static_cast<int32_t>(drawOrder[k]->Count()) - 1);
        }
    }
    MakeBuiltInObjects();
}

void TVTE::FreeObjects() {
    for (int k = 0; k < kKindCount; ++k) {
        // Slot 0 of Background and Panel holds the built-in object and is skipped. Its id is still
        // cleared below, so a caller other than Reset leaves the sprite in place but unreachable
        // through FindObject.
        const uint32_t first = k <= KIND_PANEL ? 1 : 0;
        for (uint32_t slot = first; slot < ids[k]->Count() && slot < uint32_t(kSlotsPerKind);
             ++slot) {
            if (ids[k]->At(int32_t(slot)) == -1)
                continue;
            Sprite *&entry = objects[k * kSlotsPerKind + int(slot)];
            delete entry;
            // entry is a reference into objects, so this empties the slot itself and no dangling
            // pointer stays behind.
            entry = nullptr;
        }
        ids[k]->Clear();
        drawOrder[k]->Clear();
    }
}

const char *TVTE::SystemVar(uint32_t i) const { return scene::SystemVar(i); }

// Edits text in place and returns the same pointer. room is the size of the whole buffer, since a
// value may be longer than the name it replaces.
char *TVTE::SubstituteVars(char *text, size_t room) const {
    scene::SubstituteSystemVars(text, room);
    return text;
}

char *TVTE::RemoveChar(char *text, char c) { return scene::RemoveChar(text, c); }

void TVTE::ShowError(const char *text) {
    // The timer is stopped so that no tick runs the script while the box is open. The earlier
    // state is put back instead of a plain true, so a timer that was stopped stays stopped.
    const bool was = TimerEnabled();
    SetTimerEnabled(false);
    scene::sys::ShowErrorBox(*this, text);
    SetTimerEnabled(was);
}

// Each object is made only when its control is bound and its slot is empty, so a call before
// binding does nothing and a later one fills the gap.
void TVTE::MakeBuiltInObjects() {
    if (backgroundImage && !objects[0]) {
        auto *background = new Sprite;
        background->Init(BuiltInId(KIND_BACKGROUND));
        background->kind = KIND_BACKGROUND;
        backgroundImage->Canvas(); // an empty picture takes the control's size
        TBitmap *image = BackgroundBitmap();
        background->picture = new TBitmap(image->Width(), image->Height());
        TCanvas &canvas = *background->picture->Canvas();
        canvas.Brush.Color = clWhite;
        canvas.Brush.Style = bsSolid;
        canvas.FillRect(Bounds(0, 0, image->Width(), image->Height()));
        // Matches the white just painted, so Refresh repaints the same colour while no picture is
        // loaded.
        background->fillColour = 0xFFFFFF;
        background->sourcePicture = new TBitmap(image->Width(), image->Height());
        // Keeps a copy of what the host's image shows now; RestoreBackground draws from it after
        // scenes have painted over the image.
        BitBlt(*background->sourcePicture->Canvas(), 0, 0, image->Width(), image->Height(),
               *image->Canvas(), 0, 0, SRCCOPY);
        objects[0] = background;
        gBackgroundImage = backgroundImage;
    }
    if (panelHost && !objects[kSlotsPerKind]) {
        auto *panel = new Sprite;
        panel->Init(BuiltInId(KIND_PANEL));
        panel->kind = KIND_PANEL;
        // Current and target values start equal to the control's own bounds.
        panel->targetX = panel->x = panelHost->Left();
        panel->targetY = panel->y = panelHost->Top();
        panel->targetH = panel->h = panelHost->Height();
        panel->targetW = panel->w = panelHost->Width();
        panel->panelControl = panelHost;
        objects[kSlotsPerKind] = panel;
    }
}

void TVTE::ResizeBackground(int width, int height, TColor colour) {
    Sprite *background = objects[0];
    // Negative sizes become 0, so (-5, 200) gives a 0 by 200 picture. Only the working picture is
    // resized, not the host's image.
    if (background && background->picture)
        background->picture->SetSize(width < 0 ? 0 : width, height < 0 ? 0 : height);
    FillBackground(colour);
}

void TVTE::FillBackground(TColor colour) {
    Sprite *background = objects[0];
    if (!background || !background->picture)
        return;
    // Remembered so that Refresh can repaint the same colour later.
    background->fillColour = colour;
    TBitmap &work = *background->picture;
    TCanvas &canvas = *work.Canvas();
    canvas.Brush.Color = colour;
    canvas.Brush.Style = bsSolid;
    canvas.FillRect(Bounds(0, 0, work.Width(), work.Height()));
    if (TBitmap *image = BackgroundBitmap())
        BitBlt(*image->Canvas(), 0, 0, work.Width(), work.Height(), *work.Canvas(), 0, 0, SRCCOPY);
}

void TVTE::RestoreBackground() {
    Sprite *background = objects[0];
    TBitmap *image = BackgroundBitmap();
    if (!background || !background->sourcePicture || !image)
        return;
    TBitmap &saved = *background->sourcePicture;
    // Stretches because the image may have changed size since the copy was made. The working
    // picture is not touched.
    StretchBlt(*image->Canvas(), 0, 0, image->Width(), image->Height(), *saved.Canvas(), 0, 0,
               saved.Width(), saved.Height(), SRCCOPY);
}

// Does nothing and returns false while a Sync command is still waiting.
bool TVTE::Refresh() {
    if (!syncSatisfied)
        return false;
    if (Sprite *background = objects[0]) {
        if (background->HasNoPicture()) {
            if (background->picture) {
                TCanvas &canvas = *background->picture->Canvas();
                canvas.Brush.Color = background->fillColour;
                canvas.Brush.Style = bsSolid;
                canvas.FillRect(
                    Bounds(0, 0, background->picture->Width(), background->picture->Height()));
            }
        } else {
            background->Reload();
        }
    }
    // Follows the draw order list, not slot order; slots that are out of range or empty are passed
    // over.
    TArray<int> &order = *drawOrder[KIND_BMP];
    for (uint32_t i = 0; i < order.Count(); ++i) {
        const int slot = order.At(int32_t(i));
        if (slot >= 0 && slot < kSlotsPerKind)
            if (Sprite *o = objects[KIND_BMP * kSlotsPerKind + slot])
                o->Reload();
    }
    return true;
}

// Copies the sprite's picture into the working background as an opaque rectangle, without any
// mask. The copy is not tied to the sprite afterwards and lasts until the background is filled or
// reloaded.
void TVTE::FixSprite(Sprite *object) {
    Sprite *background = objects[0];
    if (!object || !object->picture || !background || !background->picture)
        return;
    BitBlt(*background->picture->Canvas(), object->x, object->y, object->w, object->h,
           *object->picture->Canvas(), 0, 0, SRCCOPY);
}
