/*
 * Plays a clip against the monotonic clock, with a button bar, a picture surface on another
 * control and an SDL sound queue. Play sets baseUs_, the clock time that stands for the clip's
 * time 0; Tick shows the frames due since then, feeds the sound and lets Schedule arm the timer
 * again until EndPlay. While pending_ is set, the clip has decoded one frame beyond the shown one,
 * and ShowDecoded makes that the shown one. CancelPlay interrupts a play and changes serial_, by
 * which a waiting Play and notifications under way see that they are outdated.
 */
#include "platform/media/MediaPlayer.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <vector>

#include "platform/files/Clock.h"
#include "platform/forms/Backend.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/forms/Forms.h"
#include "platform/graphics/Bitmap.h"
#include "platform/media/Clip.h"

namespace {
// Shared by all players and looked at when Open creates the sound output, so a change does not
// touch a clip that is already open.
bool gMuted = false;
}

namespace platform::media {

// The sound of a playing clip: queued on an SDL audio device of its own, or only counted
// where there is no real display (the headless backend of the tests).
class AudioOut {
public:
    // If any step fails, device_ stays 0 and the object merely counts the sound, so a player works
    // without a sound device.
    AudioOut(int rate, int channels) : rate_(rate), channels_(channels) {
        bool headless = !HasBackend() || std::strcmp(CurrentBackend().Name(), "headless") == 0;
        if (headless || rate <= 0 || channels <= 0)
            return;
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
            return;
        // SDL counts the starts of a subsystem, so the destructor may quit it only if this start
        // succeeded.
        initialised_ = true;
        SDL_AudioSpec want{};
        want.freq = rate;
        want.format = AUDIO_S16SYS;
        want.channels = static_cast<Uint8>(channels);
        want.samples = 512; // the sound is read only a frame ahead
        // With no changes allowed, SDL converts to the wanted format itself. The device opens
        // paused and is silent until Run(true).
        device_ = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    }
    ~AudioOut() {
        if (device_)
            SDL_CloseAudioDevice(device_);
        if (initialised_)
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    // A copy would close the same device a second time.
    AudioOut(const AudioOut &) = delete;
    AudioOut &operator=(const AudioOut &) = delete;

    void Queue(const std::vector<int16_t> &samples) {
        if (samples.empty() || channels_ <= 0)
            return;
        // The vector holds the values of all channels, so 2048 stereo values are 1024 frames. They
        // are counted even without a device.
        frames_ += static_cast<int64_t>(samples.size()) / channels_;
        if (device_)
            SDL_QueueAudio(device_, samples.data(), static_cast<Uint32>(samples.size() * sizeof(int16_t)));
    }
    void Run(bool running) {
        if (device_)
            SDL_PauseAudioDevice(device_, running ? 0 : 1);
    }
    void Clear() {
        if (device_)
            SDL_ClearQueuedAudio(device_);
    }
    // The sound queued over the life of this object, not the part already heard; Clear leaves the
    // count alone. 22050 frames at 44100 Hz are 500 ms.
    int64_t Ms() const { return rate_ > 0 ? frames_ * 1000 / rate_ : 0; }

private:
    int rate_, channels_;
    bool initialised_ = false;
    SDL_AudioDeviceID device_ = 0;
    int64_t frames_ = 0;
};

// The picture of the player, placed at the display rectangle inside the display control.
class VideoSurface : public TGraphicControl {
public:
    VideoSurface(TMediaPlayer *player) : TGraphicControl(player), player_(player) {}
    const char *ClassName() const override { return "TVideoSurface"; }
    void Paint(TCanvas &canvas) override {
        // The picture is fetched at each paint, so after a new frame the surface needs only an
        // Invalidate.
        const TBitmap &picture = player_->Picture();
        if (picture.Empty())
            return;
        if (picture.Width() == Width() && picture.Height() == Height())
            canvas.Draw(0, 0, picture);
        else
            canvas.StretchDraw(ClientRect(), picture);
    }
    bool IsTransparentForMouse() const override { return true; }

private:
    TMediaPlayer *player_;
};

} // namespace platform::media

using platform::media::AudioOut;
using platform::media::Clip;
using platform::media::VideoSurface;

TMediaPlayer::TMediaPlayer(TComponent *owner)
    : TCustomControl(owner), picture_(std::make_unique<TBitmap>()) {
    SetBounds(Left(), Top(), 253, 30);
    timer_ = new TTimer(this);
    timer_->SetEnabled(false);
    timer_->OnTimer = [this](TObject *) { Tick(); };
}

TMediaPlayer::~TMediaPlayer() {
    // The surface sits inside another control and may already be gone, so its pointer is checked
    // before it is destroyed.
    if (surface_ && platform::IsAlive(surface_))
        DestroyComponent(surface_);
}

void TMediaPlayer::SetVisibleButtons(TButtonSet buttons) {
    // The mask drops bits that belong to no button.
    visibleButtons_ = buttons & MPAllButtons;
    Invalidate();
}

void TMediaPlayer::SetEnabledButtons(TButtonSet buttons) {
    enabledButtons_ = buttons & MPAllButtons;
    Invalidate();
}

TRect TMediaPlayer::DisplayRect() const {
    // A rectangle set by the caller wins, even an empty one; otherwise the clip is shown in its
    // own size at the corner.
    if (displayRectSet_)
        return displayRect_;
    if (clip_)
        return Bounds(0, 0, clip_->Info().width, clip_->Info().height);
    return {};
}

void TMediaPlayer::SetDisplayRect(const TRect &r) {
    displayRect_ = r;
    displayRectSet_ = true;
    PlaceSurface();
    Invalidate();
}

const TBitmap &TMediaPlayer::Picture() const { return *picture_; }
int64_t TMediaPlayer::AudioMs() const { return audio_ ? audio_->Ms() : 0; }

// The clock gives whole milliseconds, so the value moves in steps of 1000; microseconds match the
// clip's time stamps.
int64_t TMediaPlayer::NowUs() const { return static_cast<int64_t>(platform::MonotonicMs()) * 1000; }

// Only records the failure; calling OnError is left to Tick.
void TMediaPlayer::Fail(int code, std::string message) {
    error_ = code;
    errorMessage_ = std::move(message);
}

// Every command ends here: the wait flag holds for one command only.
void TMediaPlayer::Finish() { Wait = false; }

bool TMediaPlayer::Ready() {
    if (clip_)
        return true;
    // A refused command ends through Finish as well, so its wait flag cannot leak into the next
    // one.
    Fail(MCIERR_DEVICE_NOT_READY, "no clip is open");
    Finish();
    return false;
}

bool TMediaPlayer::Open() {
    // The old clip goes first, so a failed Open leaves the player empty and not ready.
    Close();
    std::string reason;
    clip_ = Clip::Open(FileName, reason);
    if (!clip_) {
        Fail(reason.rfind("cannot find", 0) == 0 ? MCIERR_FILE_NOT_FOUND : MCIERR_INVALID_FILE, reason);
        Finish();
        return false;
    }
    error_ = 0;
    errorMessage_.clear();
    reported_ = false;
    if (!gMuted && clip_->Info().hasAudio)
        audio_ = std::make_unique<AudioOut>(clip_->Info().audioRate, clip_->Info().audioChannels);
    // Clip::Open has already decoded the first frame, so it can be shown without calling Next.
    ShowDecoded();
    mode_ = mpStopped;
    PlaceSurface();
    Invalidate();
    Finish();
    return true;
}

// CancelPlay comes first because it still uses the sound output and may set the mode to stopped,
// which is overwritten below. With the clip gone, PlaceSurface hides the surface.
void TMediaPlayer::Close() {
    CancelPlay();
    clip_.reset();
    audio_.reset();
    picture_->Clear();
    shownIndex_ = -1;
    shownUs_ = 0;
    pending_ = false;
    atEnd_ = false;
    mode_ = mpNotReady;
    PlaceSurface();
    Invalidate();
    Finish();
}

// Stops the running play without its notification.
void TMediaPlayer::CancelPlay() {
    // A new number ends the loop of a waiting Play and makes Dispatch drop a notification posted
    // earlier.
    ++serial_;
    notifyArmed_ = false;
    timer_->SetEnabled(false);
    if (audio_) {
        audio_->Run(false);
        audio_->Clear();
    }
    // A paused player becomes stopped too, so Pause sets its mode after this call.
    if (mode_ == mpPlaying || mode_ == mpPaused)
        mode_ = mpStopped;
}

// Takes the frame the clip decoded last as the one shown.
void TMediaPlayer::ShowDecoded() {
    // Needs an open clip. Afterwards the shown and the decoded frame are the same, so nothing is
    // pending.
    clip_->ToBitmap(*picture_);
    shownIndex_ = clip_->FrameIndex();
    shownUs_ = clip_->FrameUs();
    pending_ = false;
    // Without a surface or a display control the player paints the picture itself and must be
    // redrawn instead.
    if (surface_ && platform::IsAlive(surface_))
        surface_->Invalidate();
    else if (!Display)
        Invalidate();
}

void TMediaPlayer::PlaceSurface() {
    // A surface that was destroyed elsewhere is forgotten here, so that a new one can be made
    // below.
    if (surface_ && !platform::IsAlive(surface_))
        surface_ = nullptr;
    TWinControl *display = Display && platform::IsAlive(Display) ? Display : nullptr;
    // The surface is only hidden when there is nothing to show or nowhere to show it, and is used
    // again later.
    if (!display || !clip_) {
        if (surface_)
            surface_->SetVisible(false);
        return;
    }
    if (!surface_)
        surface_ = new VideoSurface(this);
    // Display may have been changed since the last call; the surface then moves to the new
    // control.
    if (surface_->Parent() != display)
        surface_->SetParent(display);
    TRect r = DisplayRect();
    surface_->SetBounds(r.Left, r.Top, r.Width(), r.Height());
    surface_->SetVisible(true);
    surface_->BringToFront();
    surface_->Invalidate();
}

// The clip's time now is NowUs() - baseUs_, and the sound is read 250 ms beyond it: after 1 s of
// play, up to 1.25 s.
void TMediaPlayer::FeedAudio() {
    if (!clip_)
        return;
    // The sound runs a little ahead of the pictures, so that the device never waits for it.
    if (audio_ && mode_ == mpPlaying)
        clip_->ReadSoundAhead(NowUs() - baseUs_ + 250000);
    // The samples are taken even when nothing plays them, so that a muted clip does not pile them
    // up.
    std::vector<int16_t> samples;
    clip_->TakeAudio(samples);
    if (audio_ && mode_ == mpPlaying)
        audio_->Queue(samples);
}

// The shown frame stays for its full length: one stamped 960000 that lasts 40000 ends at 1000000.
int64_t TMediaPlayer::EndUs() const { return shownUs_ + clip_->Info().frameUs; }

void TMediaPlayer::Play() {
    if (!Ready())
        return;
    // Copied now, because Finish clears the flag before the waiting begins.
    const bool wait = Wait;
    CancelPlay();
    if (atEnd_) {
        // Played through: start again from the first frame.
        if (!clip_->Seek(0)) {
            Fail(MCIERR_INVALID_FILE, FileName + ": " + clip_->Error());
            Finish();
            return;
        }
        ShowDecoded();
        atEnd_ = false;
    }
    // The next frame is decoded early because Schedule needs its stamp. After a pause one may
    // still be waiting, and decoding another would skip it.
    if (!pending_ && !clip_->AtEnd())
        pending_ = clip_->Next();
    // Puts the clip's time 0 so far back that the shown frame is due now: shown at 2 s with the
    // clock at 10 s gives 8 s. That is how play goes on after a pause or a step.
    baseUs_ = NowUs() - shownUs_;
    mode_ = mpPlaying;
    // Set after CancelPlay, which has just disarmed it.
    notifyArmed_ = Notify;
    if (audio_)
        audio_->Run(true);
    // Works only once the base and the mode are set, as it reads both.
    FeedAudio();
    Invalidate();
    Finish();
    Schedule();
    if (wait) {
        const uintptr_t serial = serial_;
        // Does the timer's work by hand. A command given by a handler meanwhile changes serial_
        // and ends the wait, even if that command started a new play.
        while (mode_ == mpPlaying && serial == serial_) {
            int64_t due = pending_ ? clip_->FrameUs() : EndUs();
            // Rounded up, so that the sleep does not end before the frame is due: 1500
            // microseconds become 2 ms. At least 1 ms keeps the loop from spinning.
            int64_t ms = std::max<int64_t>(1, (baseUs_ + due - NowUs() + 999) / 1000);
            // Tick arms the timer again through Schedule, so it has to be switched off in each
            // round.
            timer_->SetEnabled(false);
            platform::CurrentClock().Sleep(static_cast<uint32_t>(ms));
            Tick();
        }
    }
}

void TMediaPlayer::Schedule() {
    if (mode_ != mpPlaying || !clip_) {
        timer_->SetEnabled(false);
        return;
    }
    int64_t due = baseUs_ + (pending_ ? clip_->FrameUs() : EndUs());
    int64_t ms = std::max<int64_t>(1, (due - NowUs() + 999) / 1000);
    // Waits at most a second at a time; a tick that comes before the frame is due shows nothing
    // and schedules again.
    timer_->SetInterval(static_cast<unsigned>(std::min<int64_t>(ms, 1000)));
    timer_->SetEnabled(true);
}

// One timer tick: shows the frames that are due by their stamps, ends the play at the end of
// the last one. Nothing leaves it by an exception.
void TMediaPlayer::Tick() {
    try {
        if (mode_ != mpPlaying || !clip_) {
            timer_->SetEnabled(false);
            return;
        }
        const int64_t t = NowUs() - baseUs_;
        // Catches up after a late tick: at 130000 the frames due at 40000, 80000 and 120000 are
        // taken in turn, and the last one stays in the picture.
        while (pending_ && clip_->FrameUs() <= t) {
            ShowDecoded();
            pending_ = clip_->Next();
        }
        FeedAudio();
        // A failure is told only after the frames decoded before it have been shown, and once for
        // each opened clip.
        if (!pending_ && !clip_->Error().empty() && !reported_) {
            reported_ = true;
            Fail(MCIERR_INVALID_FILE, FileName + ": " + clip_->Error());
            if (OnError)
                OnError(this);
            if (!platform::IsAlive(this) || mode_ != mpPlaying || !clip_)
                return; // the handler stopped, closed or freed the player
        }
        // The last frame has no successor to end it, so the play runs on until its own length is
        // over.
        if (!pending_ && t >= EndUs()) {
            EndPlay(true);
            return;
        }
        Schedule();
    } catch (const std::exception &e) {
        // Cancelling also disarms the notification, so a play that broke off this way does not
        // report success.
        CancelPlay();
        Fail(MCIERR_INVALID_FILE, FileName + ": " + e.what());
    } catch (...) {
        CancelPlay();
        Fail(MCIERR_INVALID_FILE, FileName);
    }
}

void TMediaPlayer::EndPlay(bool notify) {
    // Read before CancelPlay clears it. The message below in turn carries the number CancelPlay
    // has just set, so Dispatch accepts it unless another command comes first.
    const bool armed = notifyArmed_ && notify;
    CancelPlay();
    atEnd_ = true;
    mode_ = mpStopped;
    Invalidate();
    if (armed)
        PostMessage(Handle(), MM_MCINOTIFY, MCI_NOTIFY_SUCCESSFUL, static_cast<intptr_t>(serial_));
}

void TMediaPlayer::Dispatch(TMessage &message) {
    if (message.Msg != MM_MCINOTIFY) {
        TCustomControl::Dispatch(message);
        return;
    }
    // A notification that a later command has overtaken is dropped.
    if (static_cast<uintptr_t>(message.LParam) != serial_)
        return;
    // The player itself posts only MCI_NOTIFY_SUCCESSFUL, which the default branch handles.
    switch (message.WParam) {
    case MCI_NOTIFY_SUPERSEDED:
        notifyValue_ = nvSuperseded;
        break;
    case MCI_NOTIFY_ABORTED:
        notifyValue_ = nvAborted;
        break;
    case MCI_NOTIFY_FAILURE:
        notifyValue_ = nvFailure;
        break;
    default:
        notifyValue_ = nvSuccessful;
        break;
    }
    if (OnNotify)
        OnNotify(this);
}

void TMediaPlayer::Pause() {
    if (!Ready())
        return;
    // A second Pause resumes the play.
    if (mode_ == mpPaused) {
        Resume();
        return;
    }
    if (mode_ == mpPlaying) {
        // The shown and the pending frame both survive this, so Resume continues where the play
        // stopped.
        CancelPlay();
        mode_ = mpPaused;
        Invalidate();
    }
    Finish();
}

void TMediaPlayer::Resume() {
    if (!Ready())
        return;
    // Play reads the wait flag and calls Finish itself, so the flag must not be cleared here
    // first.
    if (mode_ == mpPaused)
        Play();
    else
        Finish();
}

void TMediaPlayer::Stop() {
    if (!Ready())
        return;
    // The shown frame stays, and a later Play goes on from it and not from the start.
    CancelPlay();
    Invalidate();
    Finish();
}

void TMediaPlayer::Step() {
    if (!Ready())
        return;
    CancelPlay();
    // A frame left pending by an interrupted play is the next one, so it is used before another is
    // decoded.
    if (!pending_ && !clip_->AtEnd())
        pending_ = clip_->Next();
    if (pending_) {
        ShowDecoded();
        atEnd_ = false;
    } else {
        atEnd_ = true;
    }
    // The sound that came with the step is thrown away, or the next Play would queue it late.
    std::vector<int16_t> drop;
    clip_->TakeAudio(drop);
    Finish();
}

void TMediaPlayer::Back() {
    if (!Ready())
        return;
    CancelPlay();
    // On the first frame there is nothing to go back to, and the picture stays.
    if (shownIndex_ > 0 && clip_->Seek(shownIndex_ - 1))
        ShowDecoded();
    // Otherwise the next Play would take the clip as played through and start over.
    atEnd_ = false;
    Finish();
}

void TMediaPlayer::Previous() {
    if (!Ready())
        return;
    CancelPlay();
    if (clip_->Seek(0))
        ShowDecoded();
    atEnd_ = false;
    Finish();
}

void TMediaPlayer::Next() {
    if (!Ready())
        return;
    CancelPlay();
    // To the last frame: straight there when the header names the count, else read on.
    const int frames = clip_->Info().frames;
    // With 100 frames named, this goes to number 99. It is skipped when that frame is already
    // shown, and a failed seek falls through to reading on.
    if (frames > 0 && shownIndex_ < frames - 1 && clip_->Seek(frames - 1))
        ShowDecoded();
    else if (!pending_ && !clip_->AtEnd())
        pending_ = clip_->Next();
    // Each frame is shown before the next is decoded, so the picture ends up holding the last one
    // that could be decoded.
    while (pending_) {
        ShowDecoded();
        pending_ = clip_->Next();
    }
    std::vector<int16_t> drop;
    clip_->TakeAudio(drop);
    // Position now gives the end of the clip, and Play starts from the first frame.
    atEnd_ = true;
    Finish();
}

int64_t TMediaPlayer::Position() const {
    if (!clip_)
        return 0;
    // While playing, the clock gives the position; the clamp keeps a late tick from carrying it
    // past the end of the shown frame. Otherwise it is the shown frame's stamp, or its end once
    // the clip is played through.
    if (mode_ == mpPlaying)
        return std::clamp<int64_t>(NowUs() - baseUs_, 0, EndUs()) / 1000;
    return (atEnd_ ? EndUs() : shownUs_) / 1000;
}

int64_t TMediaPlayer::Length() const {
    if (!clip_)
        return 0;
    return clip_->Info().lengthUs / 1000;
}

int TMediaPlayer::Frames() const { return clip_ ? clip_->Info().frames : 0; }
int TMediaPlayer::CurrentFrame() const { return shownIndex_; }

void TMediaPlayer::SetMuted(bool muted) { gMuted = muted; }
bool TMediaPlayer::Muted() { return gMuted; }

// The bar: the visible buttons side by side over the whole width, in their fixed order.
TRect TMediaPlayer::ButtonRect(TMPBtnType button) const {
    int count = 0, index = -1;
    for (int b = btPlay; b <= btEject; ++b) {
        if (!(visibleButtons_ & MPButton(static_cast<TMPBtnType>(b))))
            continue;
        if (b == button)
            index = count;
        ++count;
    }
    // A hidden button gets an empty rectangle. Past this point count is at least 1, so the
    // division below is sound.
    if (index < 0)
        return {};
    const int w = Width() / count;
    // The last button takes the pixels the division leaves over: nine buttons on 253 pixels are 28
    // wide, and the last runs from 224 to 253.
    const int right = index == count - 1 ? Width() : (index + 1) * w;
    return Rect(index * w, 0, right, Height());
}

int TMediaPlayer::ButtonAt(int x, int y) const {
    // Hidden buttons have empty rectangles, which contain no point, so they cannot be hit.
    for (int b = btPlay; b <= btEject; ++b)
        if (ButtonRect(static_cast<TMPBtnType>(b)).Contains(x, y))
            return b;
    return -1;
}

namespace {

// A triangle pointing right (dir 1) or left (-1) with its flat side at x, over rows y0..y1.
void Triangle(TCanvas &c, int x, int y0, int y1, int depth, int dir) {
    // Rows shrink evenly away from the middle: over rows 0 to 8 with depth 6, row 4 is 6 long, row
    // 2 is 3 and row 0 is left out. A half of at least 1 avoids dividing by zero.
    const int mid = (y0 + y1) / 2, half = std::max(1, (y1 - y0) / 2);
    for (int y = y0; y <= y1; ++y) {
        int len = depth * (half - std::abs(y - mid)) / half;
        if (len <= 0)
            continue;
        if (dir > 0)
            c.FillRect(Rect(x, y, x + len, y + 1));
        else
            c.FillRect(Rect(x - len, y, x, y + 1));
    }
}

void Glyph(TCanvas &c, TMPBtnType b, const TRect &r, TColor colour) {
    const int cx = (r.Left + r.Right) / 2, cy = (r.Top + r.Bottom) / 2;
    // Half the height of the sign, a quarter of the button's shorter side: 7 on a button of 28 by
    // 30.
    const int h = std::max(2, std::min(r.Width(), r.Height()) / 4);
    c.Brush.Color = colour;
    c.Brush.Style = bsSolid;
    switch (b) {
    case btPlay:
        Triangle(c, cx - h / 2, cy - h, cy + h, h + h / 2, 1);
        break;
    case btPause:
        c.FillRect(Rect(cx - h, cy - h, cx - h / 3, cy + h + 1));
        c.FillRect(Rect(cx + h / 3, cy - h, cx + h, cy + h + 1));
        break;
    case btStop:
        c.FillRect(Rect(cx - h, cy - h, cx + h, cy + h));
        break;
    case btNext:
        Triangle(c, cx - h, cy - h, cy + h, h + h / 2, 1);
        c.FillRect(Rect(cx + h / 2, cy - h, cx + h, cy + h + 1));
        break;
    case btPrev:
        c.FillRect(Rect(cx - h, cy - h, cx - h / 2, cy + h + 1));
        Triangle(c, cx + h, cy - h, cy + h, h + h / 2, -1);
        break;
    case btStep:
        Triangle(c, cx - h, cy - h, cy + h, h, 1);
        Triangle(c, cx, cy - h, cy + h, h, 1);
        break;
    case btBack:
        Triangle(c, cx, cy - h, cy + h, h, -1);
        Triangle(c, cx + h, cy - h, cy + h, h, -1);
        break;
    case btRecord:
        for (int y = -h; y <= h; ++y) {
            // Finds the widest row that fits in a circle of radius h: with h = 4 the middle row
            // reaches 4 pixels to each side and the row at y = 3 reaches 2.
            int w = 0;
            while ((w + 1) * (w + 1) + y * y <= h * h)
                ++w;
            c.FillRect(Rect(cx - w, cy + y, cx + w + 1, cy + y + 1));
        }
        break;
    case btEject:
        // Each row is two pixels wider than the one above, which makes a triangle pointing up over
        // the bar drawn next.
        for (int y = 0; y < h; ++y)
            c.FillRect(Rect(cx - y, cy - h + y, cx + y + 1, cy - h + y + 1));
        c.FillRect(Rect(cx - h, cy + h / 2, cx + h + 1, cy + h));
        break;
    }
}

} // namespace

void TMediaPlayer::Paint(TCanvas &canvas) {
    // Without a display control the picture takes the player's own area.
    if (clip_ && (!Display || !platform::IsAlive(Display)) && !picture_->Empty()) {
        // The picture covers the whole area, so the button bar is not drawn at all in this case.
        canvas.StretchDraw(ClientRect(), *picture_);
        return;
    }
    // Indexed by the button's value, so the order must follow TMPBtnType.
    static const TColor kColours[] = {clGreen, clOlive, clMaroon, clNavy, clNavy,
                                      clNavy,  clNavy,  clRed,    clNavy};
    for (int b = btPlay; b <= btEject; ++b) {
        const auto button = static_cast<TMPBtnType>(b);
        TRect r = ButtonRect(button);
        if (r.IsEmpty())
            continue;
        // A pressed button swaps its light and dark edges, and its sign moves one pixel down and
        // to the right.
        const bool down = pressed_ == b;
        canvas.Brush.Color = clBtnFace;
        canvas.Brush.Style = bsSolid;
        canvas.FillRect(r);
        canvas.Pen.Color = down ? clBtnShadow : clBtnHighlight;
        canvas.MoveTo(r.Left, r.Bottom - 1);
        canvas.LineTo(r.Left, r.Top);
        canvas.LineTo(r.Right - 1, r.Top);
        canvas.Pen.Color = down ? clBtnHighlight : clBtnShadow;
        canvas.LineTo(r.Right - 1, r.Bottom - 1);
        canvas.LineTo(r.Left, r.Bottom - 1);
        const bool enabled = clip_ && EffectivelyEnabled() && (enabledButtons_ & MPButton(button));
        Glyph(canvas, button, down ? r.Offset(1, 1) : r, enabled ? kColours[b] : clGray);
    }
}

void TMediaPlayer::RunButton(TMPBtnType button) {
    switch (button) {
    case btPlay:
        Play();
        break;
    case btPause:
        Pause();
        break;
    case btStop:
        Stop();
        break;
    case btNext:
        Next();
        break;
    case btPrev:
        Previous();
        break;
    case btStep:
        Step();
        break;
    case btBack:
        Back();
        break;
    case btRecord:
    case btEject:
        break; // a clip can be neither recorded nor ejected
    }
}

void TMediaPlayer::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    TCustomControl::MouseDown(button, shift, x, y);
    if (button != mbLeft)
        return;
    // Only remembers the button, or -1 beside them all; the command waits for the release.
    pressed_ = ButtonAt(x, y);
    Invalidate();
}

void TMediaPlayer::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    // Copied and cleared before the inherited call, so the button is already up when that runs.
    const int pressed = pressed_;
    pressed_ = -1;
    Invalidate();
    TCustomControl::MouseUp(button, shift, x, y);
    // The command runs only if the mouse is released over the button it was pressed on, so sliding
    // off cancels the click.
    if (button != mbLeft || pressed < 0 || ButtonAt(x, y) != pressed || !clip_ ||
        !(enabledButtons_ & MPButton(static_cast<TMPBtnType>(pressed))))
        return;
    RunButton(static_cast<TMPBtnType>(pressed));
}

void TMediaPlayer::Describe(TControlDescription &out) const {
    TCustomControl::Describe(out);
    // Indexed by mode_, so the names must keep the order of the mode values.
    static const char *const kModes[] = {"not ready", "stopped", "playing", "recording",
                                         "seeking",   "paused",  "open"};
    out.Add("FileName", FileName);
    out.Add("Mode", kModes[mode_]);
    out.Add("Frame", std::to_string(shownIndex_));
    out.Add("Position", std::to_string(Position()));
}
