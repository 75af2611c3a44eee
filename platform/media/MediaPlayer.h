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

namespace platform::media {
class Clip;
}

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
    // Commands wait for their end (a playing clip plays to its end) while true; the flag
    // goes back to false after each command.
    bool Wait = false;
    // The next command that ends reports it through OnNotify; the flag goes back to false.
    bool Notify = false;
    TNotifyEvent OnNotify;
    TMPNotifyValues NotifyValue() const { return notifyValue_; }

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

    // Mutes the sound of every player (the program's silent option).
    static void SetMuted(bool muted);
    static bool Muted();

    void Paint(TCanvas &canvas) override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void Describe(TControlDescription &out) const override;

private:
    TButtonSet visibleButtons_ = MPAllButtons;
    TButtonSet enabledButtons_ = MPAllButtons;
    TRect displayRect_{};
    bool displayRectSet_ = false;
    TMPModes mode_ = mpNotReady;
    TMPNotifyValues notifyValue_ = nvSuccessful;
    int error_ = 0;
    std::string errorMessage_;
    std::unique_ptr<platform::media::Clip> clip_;
};
