/*
 * Holds the picture, place and size of one scene object and applies each change to a bitmap, a
 * panel control or a video window, depending on kind. LoadBitmap sets position, size and mask
 * together; Place and the resizing methods change them afterwards. The prev and drawn fields take
 * the values from before a change, because the engine erases the old rectangle from them. Resizing
 * refills picture from sourcePicture, a copy kept at the loaded size, so the order of resizes
 * costs no pixels.
 */
#include "scene/Sprite.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/files/FileSystem.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/forms/Menus.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "scene/SystemVars.h"
#include "scene/VideoWindow.h"

TWinControl *gSpriteHost = nullptr;
TImage *gBackgroundImage = nullptr;

namespace {

// Pictures are kept to this many pixels on a side, whatever a script asks.
constexpr int kMaxSide = Sprite::kMaxSide;

int ClampSide(int n) { return n < 0 ? 0 : n > kMaxSide ? kMaxSide : n; }

void CopyText(char *field, size_t size, const char *text) {
    // Text longer than the field is cut and still ends with a null; a null pointer gives an empty
    // field.
    std::snprintf(field, size, "%s", text ? text : "");
}

// The file name of a path without folder and extension.
std::string BaseNameOf(const char *path) {
    const char *name = path;
    for (const char *p = path; *p; ++p)
        if (*p == '\\' || *p == '/' || *p == ':')
            name = p + 1;
    std::string base(name);
    // Only the last dot counts: BMP\tree.old.BMP gives tree.old, and a name without a dot stays
    // whole.
    const size_t dot = base.rfind('.');
    if (dot != std::string::npos)
        base.resize(dot);
    return base;
}

void Copy(TBitmap &dest, int x, int y, int w, int h, TBitmap &source, int sx, int sy,
          uint32_t rop) {
    BitBlt(*dest.Canvas(), x, y, w, h, *source.Canvas(), sx, sy, rop);
}

} // namespace

Sprite::~Sprite() { FreeResources(); }

// Sets each pointer to null after freeing it, since this runs from Init as well as from the
// destructor.
void Sprite::FreeResources() {
    delete videoWindow;
    videoWindow = nullptr;
    // The controls belong to the host: when it went first, they went with it.
    if (platform::IsAlive(zoomPanel))
        DestroyComponent(zoomPanel);
    zoomPanel = nullptr;
    if (platform::IsAlive(hitImage)) {
        // The menu is fetched and detached while the image still exists, because afterwards there
        // would be no way to reach it.
        TPopupMenu *menu = hitImage->PopupMenu();
        hitImage->SetPopupMenu(nullptr);
        DestroyComponent(hitImage);
        DestroyComponent(menu);
    }
    hitImage = nullptr;
    delete picture;
    delete sourcePicture;
    delete mask;
    picture = sourcePicture = mask = nullptr;
    for (auto &frame : frames) {
        delete frame;
        frame = nullptr;
    }
}

void Sprite::Init(int32_t newId) {
    FreeResources();
    // Puts the fields of the Data part back to their defaults. The assignment does not reach what
    // Sprite itself adds, hence the separate resets below.
    static_cast<Data &>(*this) = Data();
    id = newId;
    panelControl = nullptr;
    baseName[0] = '\0';
    loadPath[0] = '\0';
    noPictureShown = false;
}

void Sprite::SubstituteVars(char *path, size_t room) { scene::SubstituteSystemVars(path, room); }

// Keeps the path as given in picturePath and the one with variables replaced in loadPath, so that
// a reload replaces them afresh. Both are recorded even when the load fails; picture, position and
// size change only after the file has been read.
bool Sprite::LoadBitmap(const char *path, int newX, int newY) {
    CopyText(picturePath, sizeof picturePath, path);
    CopyText(loadPath, sizeof loadPath, picturePath);
    SubstituteVars(loadPath, sizeof loadPath);
    CopyText(baseName, sizeof baseName, BaseNameOf(loadPath).c_str());
    if (!platform::IsRegularFile(loadPath))
        return false;
    TBitmap *loaded = nullptr;
    if (kind == KIND_BACKGROUND || kind == KIND_BMP) {
        // Read first: a damaged picture counts as a missing one and changes nothing.
        loaded = new TBitmap;
        if (!loaded->LoadFromFile(loadPath) || loaded->Width() > kMaxSide ||
            loaded->Height() > kMaxSide) {
            delete loaded;
            return false;
        }
    }
    const bool hadPicture = picture != nullptr;
    // The old rectangle is kept because the next lines overwrite it, and the comparison further
    // down needs it.
    const int32_t oldLeft = drawnX, oldTop = drawnY, oldW = drawnW, oldH = drawnH;
    // The sign of a coordinate is a visibility switch: -30, 20 places the object at 30, 20 with
    // visible 0. Only two non-negative values show it.
    targetX = x = prevX = drawnX = newX < 0 ? -newX : newX;
    targetY = y = prevY = drawnY = newY < 0 ? -newY : newY;
    visible = newX >= 0 && newY >= 0 ? 1 : 0;
    // The other kinds have no bitmap of their own here and take just the position.
    if (!loaded)
        return true;
    delete picture;
    picture = loaded;
    if (kind == KIND_BACKGROUND) {
        if (gBackgroundImage)
            Copy(*gBackgroundImage->Picture()->Bitmap(), 0, 0, picture->Width(), picture->Height(),
                 *picture, 0, 0, SRCCOPY);
        return true;
    }
    drawnH = targetH = h = picture->Height();
    drawnW = targetW = w = picture->Width();
    if (hadPicture && drawnX == oldLeft && drawnY == oldTop) {
        // In place, the next tick erases what the old picture covered too: a smaller
        // picture leaves no part of the larger one on the screen.
        drawnW = std::max(drawnW, oldW);
        drawnH = std::max(drawnH, oldH);
    }
    if (!sourcePicture)
        sourcePicture = new TBitmap;
    // Later resizes copy from this one, so it must hold the picture at its full loaded size.
    sourcePicture->Assign(*picture);
    transparent = SetTransparent(true) ? 1 : 0;
    return true;
}

bool Sprite::Reload() {
    if (kind != KIND_BACKGROUND && kind != KIND_BMP)
        return false;
    char path[PATH_SIZE];
    // LoadBitmap writes into picturePath; passing that field itself would make the copy read and
    // write the same memory.
    CopyText(path, sizeof path, picturePath);
    return LoadBitmap(path, x, y);
}

bool Sprite::HasNoPicture() const {
    if (kind != KIND_BACKGROUND && kind != KIND_BMP)
        return false;
    // A failed load leaves its path here too, so this tells whether a picture was ever named, not
    // whether one is loaded.
    return picturePath[0] == '\0';
}

// Moves at once and marks the change as done. The old position goes to the prev and drawn fields
// first, so the place left behind can be erased. A clip gets only this bookkeeping, and a panel
// without its control stays where it is.
int Sprite::Place(int newX, int newY) {
    done = 1;
    drawnX = prevX = x;
    drawnY = prevY = y;
    if (kind == KIND_PANEL) {
        if (panelControl) {
            x = newX;
            panelControl->SetLeft(newX);
            y = newY;
            panelControl->SetTop(newY);
        }
    } else if (kind == KIND_BMP) {
        x = newX;
        y = newY;
        if (hitImage)
            hitImage->SetBounds(x, y, hitImage->Width(), hitImage->Height());
    }
    return 1;
}

// Changes the height alone and records no earlier value; SetHeight does that before calling here,
// and SetFlat leaves it to Place to record the position.
void Sprite::ResizeHeight(int n) {
    n = ClampSide(n);
    if (kind == KIND_PANEL) {
        if (panelControl) {
            h = n;
            panelControl->SetHeight(n);
        }
        return;
    }
    if (kind != KIND_BMP)
        return;
    // Without a picture the size still follows, so that a stepped resize comes to its end.
    h = n;
    if (picture)
        picture->SetHeight(n);
    if (hitImage)
        hitImage->SetHeight(h);
    // The copy does not scale. A picture of height 100 cut to 40 shows its top 40 rows, and set
    // back to 100 it has all its rows again, because sourcePicture was never cut.
    if (picture && sourcePicture)
        Copy(*picture, 0, 0, picture->Width(), picture->Height(), *sourcePicture, 0, 0, SRCCOPY);
}

void Sprite::ResizeWidth(int n) {
    n = ClampSide(n);
    if (kind == KIND_PANEL) {
        if (panelControl) {
            w = n;
            panelControl->SetWidth(n);
        }
        return;
    }
    if (kind != KIND_BMP)
        return;
    w = n;
    if (picture)
        picture->SetWidth(n);
    if (hitImage)
        hitImage->SetWidth(w);
    if (picture && sourcePicture)
        Copy(*picture, 0, 0, picture->Width(), picture->Height(), *sourcePicture, 0, 0, SRCCOPY);
}

// The old height is stored before the resize overwrites h. The result tells whether the target
// height has been reached.
bool Sprite::SetHeight(int n) {
    drawnH = prevH = h;
    ResizeHeight(n);
    return h == targetH;
}

bool Sprite::SetWidth(int n) {
    drawnW = prevW = w;
    ResizeWidth(n);
    return w == targetW;
}

bool Sprite::SetFlat(int n) {
    // Keeps the bottom edge: y 20, h 60 and n 25 give a top of 55, and 55 + 25 is again 80. It is
    // computed before h changes, and with the same clamp as ResizeHeight, or the edge would shift
    // for values out of range.
    const int top = y + h - ClampSide(n);
    ResizeHeight(n);
    Place(x, top);
    return h == targetH;
}

bool Sprite::SetNarrow(int n) {
    // The same for the right edge: x and w must still be the old ones here.
    const int left = x + w - ClampSide(n);
    ResizeWidth(n);
    Place(left, y);
    return w == targetW;
}

void Sprite::Show() {
    if (kind == KIND_PANEL) {
        if (panelControl)
            panelControl->SetVisible(true);
    } else if (kind == KIND_BMP) {
        visible = 1;
    } else if (videoWindow) {
        videoWindow->SetVisible(true);
    }
}

void Sprite::Hide() {
    if (kind == KIND_PANEL) {
        if (panelControl)
            panelControl->SetVisible(false);
    } else if (kind == KIND_BMP) {
        visible = 0;
    } else if (videoWindow) {
        videoWindow->SetVisible(false);
    }
}

bool Sprite::SetCursor(int n) {
    cursor = n;
    if (kind == KIND_PANEL && panelControl)
        panelControl->Cursor = n;
    else if (kind == KIND_BMP && hitImage)
        hitImage->Cursor = n;
    return true;
}

bool Sprite::SetCursorByName(const char *name) {
    static const char *const kNames[] = {"DEFAULT", "ARROW", "HOURGLASS", "CROSS", "NODROP"};
    static const int kCursors[] = {0, -2, -11, -3, -13};
    if (!name)
        return false;
    // Both tables are read with one index, so a new name needs its cursor at the same position and
    // a higher bound here.
    for (int i = 0; i < 5; ++i)
        if (std::strcmp(name, kNames[i]) == 0)
            return SetCursor(kCursors[i]);
    // "curs" and a number of one or two digits, up to 50: the custom cursors.
    if (std::strncmp(name, "curs", 4) != 0)
        return false;
    const char *digits = name + 4;
    const size_t n = std::strlen(digits);
    if (n < 1 || n > 2 || digits[0] < '0' || digits[0] > '9' ||
        (n == 2 && (digits[1] < '0' || digits[1] > '9')))
        return false;
    // One or two digits are accepted, so curs7 and curs07 both give 7, which becomes cursor 36;
    // curs50 gives 79, the highest.
    const int number = n == 1 ? digits[0] - '0' : (digits[0] - '0') * 10 + (digits[1] - '0');
    if (number > 50)
        return false;
    return SetCursor(number + 29);
}

void Sprite::SetHint(const char *text) {
    CopyText(hint, sizeof hint, text);
    // Giving a hint also switches it on, even after an earlier CMD_HIDEHINT.
    ShowHint(true);
    if (kind == KIND_PANEL && panelControl)
        panelControl->Hint = text ? text : "";
    else if (kind == KIND_BMP && hitImage)
        hitImage->Hint = text ? text : "";
}

void Sprite::ShowHint(bool on) {
    hintOn = on ? 1 : 0;
    if (kind == KIND_PANEL && panelControl)
        panelControl->SetShowHint(on);
    else if (kind == KIND_BMP && hitImage)
        hitImage->SetShowHint(on);
}

// Switching on depends on a mask picture with the same base name in BMP\MASK. If it is missing or
// unreadable the result is false, and picture and the old mask stay as they are. Switching off
// keeps the loaded mask.
bool Sprite::SetTransparent(bool on) {
    if (on) {
        const std::string path = std::string("BMP\\MASK\\") + baseName + ".BMP";
        if (!platform::IsRegularFile(path))
            return false;
        auto *loaded = new TBitmap;
        if (!loaded->LoadFromFile(path)) {
            delete loaded;
            return false;
        }
        delete mask;
        mask = loaded;
    }
    if (picture) {
        picture->Transparent = on;
        picture->TransparentMode = tmFixed;
    }
    return on;
}

bool Sprite::SaveBitmap(const char *name) {
    if ((kind != KIND_BACKGROUND && kind != KIND_BMP) || !picture)
        return false;
    // Without a name the picture goes back to the file it was loaded from.
    return picture->SaveToFile(name && *name ? name : loadPath);
}

// Fills frames from a row of files named after basePath. With characters "AB" and base F.BMP it
// reads FA.BMP, FB.BMP and finally F.BMP, three frames in that order; without characters it reads
// F#00.BMP, F#01.BMP and so on. The first missing or unusable file ends the row.
int Sprite::LoadGlyphs(const char *basePath, const char *characters) {
    const std::string base = basePath ? basePath : "";
    const size_t dot = base.find('.');
    const size_t at = dot == std::string::npos ? 0 : dot;
    const size_t letters = characters ? std::strlen(characters) : 0;
    int count = 0;
    for (int i = 0; i < kMaxFrames; ++i) {
        std::string piece;
        bool last = false;
        if (letters) {
            if (size_t(i) > letters)
                break;
            if (size_t(i) < letters)
                piece = std::string(1, characters[i]);
            else
                last = true; // the base picture itself, and no further
        } else {
            char number[8];
            std::snprintf(number, sizeof number, "#%02d", i);
            piece = number;
        }
        std::string name = base;
        name.insert(at, piece);
        if (!platform::IsRegularFile(name))
            break;
        if (!frames[i])
            frames[i] = new TBitmap;
        if (!frames[i]->LoadFromFile(name) || frames[i]->Width() > kMaxSide ||
            frames[i]->Height() > kMaxSide) {
            // This frame is not counted, so the loop at the end deletes it.
            frames[i]->Clear();
            break;
        }
        ++count;
        if (last)
            break;
    }
    // Drops what a longer earlier set has left, so that exactly the first count frames are
    // non-null.
    for (int i = count; i < kMaxFrames; ++i) {
        delete frames[i];
        frames[i] = nullptr;
    }
    return count;
}
