#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "platform/forms/Controls.h"

// The buttons of the player's bar.
enum TMPBtnType { btPlay, btPause, btStop, btNext, btPrev, btStep, btBack, btRecord, btEject };
using TButtonSet = uint16_t;
constexpr TButtonSet MPButton(TMPBtnType b) { return static_cast<TButtonSet>(1u << b); }
constexpr TButtonSet MPAllButtons = 0x1FF;

enum TMPModes { mpNotReady, mpStopped, mpPlaying, mpRecording, mpSeeking, mpPaused, mpOpen };
// How the last command ended, as the notification reports it.
enum TMPNotifyValues { nvSuccessful, nvSuperseded, nvAborted, nvFailure };

// The player's notification message and its values (posted to the player's window).
constexpr uint32_t MM_MCINOTIFY = 0x3B9;
constexpr uintptr_t MCI_NOTIFY_SUCCESSFUL = 1, MCI_NOTIFY_SUPERSEDED = 2, MCI_NOTIFY_ABORTED = 4,
                    MCI_NOTIFY_FAILURE = 8;
// The player's error numbers.
constexpr int MCIERR_FILE_NOT_FOUND = 275, MCIERR_INVALID_FILE = 296, MCIERR_DEVICE_NOT_READY = 276;

class TBitmap;
class TTimer;

namespace platform::media {
class Clip;
class AudioOut;
class VideoSurface;
} // namespace platform::media

// A video player: its bar of buttons is the control itself; the pictures go to the display
// control (or to the player's own area when there is none). Decoding runs on the timer ticks
// of the GUI thread, frames paced by their time stamps on the application's clock.
class TMediaPlayer : public TCustomControl {
public:
    explicit TMediaPlayer(TComponent *owner);
    ~TMediaPlayer() override;
    const char *ClassName() const override { return "TMediaPlayer"; }

    // The clip to open.
    std::string FileName;
    // Where the pictures are shown; null shows them in the player itself.
    TWinControl *Display = nullptr;
    // The next command waits for its end (Play plays the clip to its end on the clock); the
    // flag goes back to false after each command.
    bool Wait = false;
    // A Play started while true reports its end through OnNotify, delivered by the
    // application's loop. A later command cancels the report of a Play that has not ended.
    bool Notify = true;
    TNotifyEvent OnNotify;
    TMPNotifyValues NotifyValue() const { return notifyValue_; }
    // Called on the GUI thread when the clip turns out to be damaged while it plays (the
    // play then ends at the last good frame); ErrorMessage() says what and where.
    TNotifyEvent OnError;

    TButtonSet VisibleButtons() const { return visibleButtons_; }
    void SetVisibleButtons(TButtonSet buttons);
    TButtonSet EnabledButtons() const { return enabledButtons_; }
    void SetEnabledButtons(TButtonSet buttons);

    // The part of the display that shows the picture: the clip's own size at (0, 0) until set.
    TRect DisplayRect() const;
    void SetDisplayRect(const TRect &r);

    // Opens FileName; false (with Error and ErrorMessage set) when it cannot be opened or
    // decoded. Nothing here throws.
    bool Open();
    void Close();
    void Play();
    void Pause();
    void Resume();
    void Stop();
    // To the end and to the start.
    void Next();
    void Previous();
    void Rewind() { Previous(); }
    // One frame on and one frame back.
    void Step();
    void Back();

    TMPModes Mode() const { return mode_; }
    // Milliseconds from the start: where the clip stands and how long it is.
    int64_t Position() const;
    int64_t Length() const;
    int Frames() const;
    // The frame shown now, from 0 (-1 before the first).
    int CurrentFrame() const;
    int Error() const { return error_; }
    const std::string &ErrorMessage() const { return errorMessage_; }
    // The picture of the frame shown now (empty when no clip is open).
    const TBitmap &Picture() const;
    // Milliseconds of sound handed to the audio output since the clip was opened.
    int64_t AudioMs() const;

    // Mutes the sound of every player (the program's silent option).
    static void SetMuted(bool muted);
    static bool Muted();

    void Paint(TCanvas &canvas) override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void Dispatch(TMessage &message) override;
    void Describe(TControlDescription &out) const override;
    // The button under a point of the bar, -1 for none.
    int ButtonAt(int x, int y) const;
    // Where a visible button lies in the bar.
    TRect ButtonRect(TMPBtnType button) const;

private:
    friend class platform::media::VideoSurface;
    void Tick();
    void Schedule();
    void ShowDecoded();
    void EndPlay(bool notify);
    void CancelPlay();
    void Fail(int code, std::string message);
    void PlaceSurface();
    void FeedAudio();
    void RunButton(TMPBtnType button);
    bool Ready();
    void Finish();
    int64_t NowUs() const;
    int64_t EndUs() const;

    TButtonSet visibleButtons_ = MPAllButtons;
    TButtonSet enabledButtons_ = MPAllButtons;
    TRect displayRect_{};
    bool displayRectSet_ = false;
    TMPModes mode_ = mpNotReady;
    TMPNotifyValues notifyValue_ = nvSuccessful;
    int error_ = 0;
    std::string errorMessage_;
    std::unique_ptr<platform::media::Clip> clip_;
    std::unique_ptr<TBitmap> picture_;
    std::unique_ptr<platform::media::AudioOut> audio_;
    TTimer *timer_ = nullptr;
    platform::media::VideoSurface *surface_ = nullptr;
    int shownIndex_ = -1;
    int64_t shownUs_ = 0;
    bool pending_ = false;      // the clip holds a decoded frame not shown yet
    bool atEnd_ = false;        // played through: the next Play starts again
    int64_t baseUs_ = 0;        // clock time of the clip's time 0 while playing
    bool notifyArmed_ = false;
    uintptr_t serial_ = 0;      // the play a posted notification belongs to
    int pressed_ = -1;
    bool reported_ = false;
};
