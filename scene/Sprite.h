#pragma once
#include <cstdint>

#include "platform/forms/Controls.h"

class TBitmap;
class TImage;
class TPanel;
class TWinControl;

namespace scene {
class VideoWindow;
}

// One scene object: its Data (the state scripts change) and the resources that show it.

// Object kinds, used in every instruction and list.
enum ObjectKind : int {
    KIND_BACKGROUND = 0,
    KIND_PANEL = 1,
    KIND_BMP = 2,
    KIND_AVI = 3,
    KIND_VAR = 4,
};
constexpr int kKindCount = 5;
constexpr int kSlotsPerKind = 100; // ObjectSlot 0 to 99

using ObjectSlot = int;

// Window message to the host: an action was picked in an object's menu.
constexpr uint32_t WM_SPRITE_ACTION = WM_USER;

struct Data {
    static constexpr int NAME_SIZE = 21;
    static constexpr int PATH_SIZE = 260;

    int32_t id = 0;
    int32_t kind = 0;
    char ident[NAME_SIZE] = {};
    char tagName[NAME_SIZE] = {};
    char scriptName[NAME_SIZE] = {};
    char picturePath[PATH_SIZE] = {};
    char zoomPath[PATH_SIZE] = {};
    int32_t animation = -1;
    int16_t blinkPeriod = 0;
    int16_t numberPeriod = 0;
    int16_t blinkCounter = 0;
    int16_t numberCounter = 0;
    int32_t frameIndex = 0;
    int32_t targetX = 0, targetY = 0;
    int32_t x = 0, y = 0;
    int32_t prevX = 0, prevY = 0;
    int32_t drawnX = 0, drawnY = 0;
    int32_t stepX = 5, stepY = 5;
    int32_t targetH = 0, targetW = 0;
    int32_t h = 0, w = 0;
    int32_t prevH = 0, prevW = 0;
    int32_t drawnH = 0, drawnW = 0;
    int32_t stepH = 5, stepW = 5;
    int32_t zoomH = 0, zoomW = 0;
    uint8_t asleep = 0;
    uint8_t visible = 1;
    uint8_t transparent = 1;
    int32_t cursor = 0;
    uint8_t hintOn = 0;
    char hint[NAME_SIZE] = {};
    float value = 0;
    float target = 0;
    float minimum = 0, maximum = 0;
    float expSteps = 0;
    float increment = 0;
    int32_t numberWidth = 0;
    int32_t decimals = 0;
    uint8_t done = 1;
    uint8_t daemon = 0;
    int32_t fillColour = 0;
};

class Sprite : public Data {
public:
    static constexpr int kMaxFrames = 15;
    static constexpr int BASE_NAME_SIZE = 256;
    static constexpr int kMaxSide = 8192; // pictures are kept to this many pixels a side

    Sprite() = default;
    ~Sprite();
    Sprite(const Sprite &) = delete;
    Sprite &operator=(const Sprite &) = delete;

    // Every field to its initial value, with the given id (pictures, frames and controls
    // none).
    void Init(int32_t newId);

    // The picture "path" (variables substituted) at (|x|, |y|); hidden when a coordinate is
    // negative. False, with the path fields set and nothing else changed, when it is missing.
    bool LoadBitmap(const char *path, int newX, int newY);
    bool Reload();
    bool HasNoPicture() const;
    int Place(int newX, int newY);
    bool SetHeight(int n);
    bool SetWidth(int n);
    bool SetFlat(int n);
    bool SetNarrow(int n);
    void Show();
    void Hide();
    bool SetCursor(int n);
    bool SetCursorByName(const char *name);
    void SetHint(const char *text);
    void ShowHint(bool on);
    bool SetTransparent(bool on);
    bool SaveBitmap(const char *name);
    // Up to 15 pictures named after the base path into frames; how many were loaded.
    int LoadGlyphs(const char *basePath, const char *characters);
    // The first occurrence of each "%NAME%" replaced by its configuration value.
    static void SubstituteVars(char *path, size_t room);

    // Menu and zoom handlers of the hit image.
    void OnMenuClick(TObject *sender);
    void OnZoomMouseDown(TObject *sender, TMouseButton button, TShiftState shift, int mx, int my);
    void OnZoomMouseUp(TObject *sender, TMouseButton button, TShiftState shift, int mx, int my);

    // One update of a number display; one step of blinking or frames (returns done).
    void UpdateNumber();
    uint8_t StepBlink();

    TControl *panelControl = nullptr;
    TPanel *zoomPanel = nullptr;
    char baseName[BASE_NAME_SIZE] = {};
    char loadPath[PATH_SIZE] = {};
    scene::VideoWindow *videoWindow = nullptr;
    TImage *hitImage = nullptr;
    TBitmap *picture = nullptr;
    TBitmap *sourcePicture = nullptr;
    TBitmap *mask = nullptr;
    TBitmap *frames[kMaxFrames] = {};
    bool noPictureShown = false; // the author-mode box for a missing mask showed once

private:
    void ResizeHeight(int n);
    void ResizeWidth(int n);
    void FreeResources();
};

// The host window as the scene objects know it (set when the first Bmp object is made) and
// the background image as picture loading knows it.
extern TWinControl *gSpriteHost;
extern TImage *gBackgroundImage;
