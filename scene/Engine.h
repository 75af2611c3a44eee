#pragma once
#include <cstdint>

#include "foundation/TArray.h"
#include "platform/graphics/Color.h"
#include "scene/Instructions.h"
#include "scene/ScriptFile.h"
#include "scene/Sprite.h"

class TBitmap;
class TControl;
class TImage;
class TLogerr;
class TMediaPlayer;
class TMessages;
class TObject;
class TTimer;
class TTrackBar;
class TWinControl;

// Window message to the host: the scene has ended.
constexpr uint32_t WM_SCENE_DONE = WM_USER + 1;

// A caller's place on the call stack.
struct CallFrame {
    char path[260];   // the caller's full script path, reopened as it stands
    int32_t position; // script position to resume at
};

// The scene engine: runs compiled scene scripts on its own timer, one instruction per tick,
// and draws their objects on the host's background image.
class TVTE {
public:
    static constexpr int kMaxCallFrames = 4; // depths 0 to 4
    static constexpr int kMaxLoops = 5;
    static constexpr int kMaxGauges = 5;

    TVTE();
    ~TVTE();
    TVTE(const TVTE &) = delete;
    TVTE &operator=(const TVTE &) = delete;

    // Host binding: the main form, its side panel, its media player, its background image.
    void SetHosts(TWinControl *newHost, TControl *newPanelHost, TMediaPlayer *newPlayer,
                  TImage *newImage);
    void SetHost(TWinControl *newHost) { host = newHost; }
    void SetPanelHost(TControl *newPanelHost) { panelHost = newPanelHost; }
    void SetMediaPlayer(TMediaPlayer *newPlayer) { mediaPlayer = newPlayer; }
    void SetImage(TImage *newImage) { backgroundImage = newImage; }

    // A fresh scene: timer stopped at 50 ms, lists and objects freed, script closed, the
    // built-in Background and Panel made on the first call after binding.
    void Reset();
    void FreeObjects();

    // Starts the scene `name` at a script position (-1: the beginning).
    void OpenScript(const char *name, int32_t offset);
    // The scene has come to rest: no wait for objects, and the script's cursor at its end.
    bool IsIdle() const;

    // The timer tick: one interpreter step, then animation and drawing.
    void OnTimer(TObject *sender);
    // One interpreter step.
    void RunInstruction();

    const char *SystemVar(uint32_t i) const;
    char *SubstituteVars(char *text, size_t room) const;
    static char *RemoveChar(char *text, char c);

    // Background operations of the host.
    void ResizeBackground(int width, int height, TColor colour);
    void FillBackground(TColor colour);
    void RestoreBackground();
    bool Refresh();
    void FixSprite(Sprite *object);

    void ReportFileError(int type, const char *path);
    void ReportScriptError(int type, int code, const char *text, int id);
    void ShowError(const char *text);

    // The object of a kind with an id; null when there is none.
    Sprite *FindObject(int kind, int id);
    // The slot of an id in a kind's ids, -1 when absent.
    int FindSlot(int kind, int id);
    // The id of the built-in object of a kind: the check hash of its name, modulus 4001.
    static int16_t BuiltInId(int kind);
    int CallDepth() const { return static_cast<int>(callFrames->Count()); }
    TArray<char *> &CurrentVariables() { return *variables[CallDepth()]; }

    // Host controls.
    TWinControl *host = nullptr;
    TControl *panelHost = nullptr;
    TImage *backgroundImage = nullptr;
    TMediaPlayer *mediaPlayer = nullptr;

    TMessages *vteMessages = nullptr;
    TMFile *script = nullptr;
    TLogerr *trace = nullptr; // set by the host under FLAG_TRACE; not owned
    TArray<const char *> *signatures = nullptr;
    TArray<int> *globalCodes = nullptr;
    TArray<int> *keywordCodes = nullptr;
    TTimer *timer = nullptr;

    // Run state of the interpreter. wakeTick is a monotonic millisecond time, valid while
    // wakePending is set (a 64-bit clock never wraps).
    uint64_t wakeTick = 0;
    bool wakePending = false;
    uint8_t syncSatisfied = 1;
    uint8_t dialogOpen = 0;
    uint8_t finished = 0;
    uint8_t caseMatched = 0;
    TArray<int> *loopExits = nullptr;
    int32_t loopCounters[kMaxLoops] = {};
    TArray<char *> *variables[kMaxCallFrames + 1] = {};
    TArray<CallFrame *> *callFrames = nullptr;
    TArray<int> *active[kKindCount] = {};
    TTrackBar *gauges[kMaxGauges] = {};
    TArray<int> *gaugeOwners = nullptr;
    int32_t currentLine = 0;
    TArray<int> *drawOrder[kKindCount] = {};
    TArray<int> *ids[kKindCount] = {};
    Sprite *objects[kKindCount * kSlotsPerKind] = {};

private:
    bool OpenScriptAt(const char *name, int32_t offset, bool resume);
    void EndOfScript();
    void Jump(uint32_t position);
    const char *ConditionValue(int code);
    void StoreResult(const char *text);
    void RunKeyword();
    void RunCommand(Sprite *object);
    void RunObjectCommand(Sprite *object);
    void RunEffectCommand(Sprite *object, int kind, int slot);
    void RunPictureCommand();
    void TraceInstruction(Sprite *object);
    bool AllActiveEmpty();

    // Objects and drawing.
    void Activate(Sprite *object, int kind, int slot);
    void EraseDrawn(Sprite *object);
    void CreateObject();
    void MakeHitImage(Sprite *object);
    void PlayInHostPlayer();
    void ClearObject(int kind, int slot);
    void ClearKind(int kind);
    void EndMasks(int16_t period);
    void ClearMasks();
    void TagObject(Sprite *object);
    bool Animate(Sprite *object);
    void StepRandom(Sprite *object);
    void NoMaskNotice(Sprite *object);
    TBitmap *BackgroundBitmap();

    // Control commands.
    void CallScript();
    void Suspend(int count);
    void DialogBox(bool placed);
    void ReadMessage(bool named);
    void Play(int mode);
    void SetScreenCursor(const char *name);
    void RestoreCursor();

    // Construction parts and platform glue.
    void OpenCatalogue();
    void CloseCatalogue();
    void LoadCursors();
    void CreateTimer();
    void DestroyTimer();
    void ConfigureTimer();
    void FreeGauges();
    void MakeBuiltInObjects();

    // Host and timer.
    void NotifyHost(uint32_t message);
    void SetTimerEnabled(bool on);
    bool TimerEnabled() const;
    uint32_t TimerInterval() const;
    void SetTimerInterval(uint32_t ms);

    scene::SceneInstruction in_;
    int cursorHidden_ = 0;     // the scene's net hides of the mouse cursor
    bool cursorClipped_ = false;
    bool screenCursorSet_ = false;
};
