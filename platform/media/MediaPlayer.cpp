#include "platform/media/MediaPlayer.h"

namespace platform::media {
class Clip {};
} // namespace platform::media

namespace {
bool gMuted = false;
}

TMediaPlayer::TMediaPlayer(TComponent *owner) : TCustomControl(owner) {}
TMediaPlayer::~TMediaPlayer() = default;

void TMediaPlayer::SetVisibleButtons(TButtonSet buttons) {
    visibleButtons_ = buttons;
    Invalidate();
}
void TMediaPlayer::SetEnabledButtons(TButtonSet buttons) {
    enabledButtons_ = buttons;
    Invalidate();
}

TRect TMediaPlayer::DisplayRect() const { return displayRectSet_ ? displayRect_ : TRect{}; }
void TMediaPlayer::SetDisplayRect(const TRect &r) {
    displayRect_ = r;
    displayRectSet_ = true;
}

bool TMediaPlayer::Open() {
    error_ = 1;
    errorMessage_ = "no player yet: " + FileName;
    return false;
}
void TMediaPlayer::Close() { mode_ = mpNotReady; }
void TMediaPlayer::Play() {}
void TMediaPlayer::Pause() {}
void TMediaPlayer::Resume() {}
void TMediaPlayer::Stop() {}
void TMediaPlayer::Next() {}
void TMediaPlayer::Previous() {}
void TMediaPlayer::Step() {}
void TMediaPlayer::Back() {}
int64_t TMediaPlayer::Position() const { return 0; }
int64_t TMediaPlayer::Length() const { return 0; }
int TMediaPlayer::Frames() const { return 0; }
int TMediaPlayer::CurrentFrame() const { return -1; }

void TMediaPlayer::SetMuted(bool muted) { gMuted = muted; }
bool TMediaPlayer::Muted() { return gMuted; }

void TMediaPlayer::Paint(TCanvas &canvas) { TCustomControl::Paint(canvas); }
void TMediaPlayer::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    TCustomControl::MouseDown(button, shift, x, y);
}
void TMediaPlayer::Describe(TControlDescription &out) const { TCustomControl::Describe(out); }
