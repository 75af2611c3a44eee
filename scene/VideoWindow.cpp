#include "scene/VideoWindow.h"

#include "platform/files/Stream.h"

namespace scene {

namespace {

VideoRequest gLast;

bool OpensForReading(const std::string &path) {
    auto stream = platform::Stream::Open(path, "rb");
    return stream != nullptr;
}

class StandInWindow : public VideoWindow {
public:
    bool Play(int left, int top, const std::string &path, int modeValue) override {
        gLast = {path, left, top, modeValue, OpensForReading(path)};
        // A clip that cannot be opened leaves the window hidden, even if it was visible before.
        visible_ = gLast.opened;
        return gLast.opened;
    }
    void SetVisible(bool visible) override { visible_ = visible; }
    bool Visible() const override { return visible_; }

private:
    bool visible_ = false;
};

VideoWindowFactory &Factory() {
    // Created on first use, so a factory can be installed even during static initialisation of
    // another file.
    static VideoWindowFactory factory;
    return factory;
}

HostPlayer &Player() {
    static HostPlayer player;
    return player;
}

} // namespace

void SetVideoWindowFactory(VideoWindowFactory factory) { Factory() = std::move(factory); }
void SetHostPlayer(HostPlayer player) { Player() = std::move(player); }

std::unique_ptr<VideoWindow> MakeVideoWindow(TComponent *owner) {
    if (Factory())
        return Factory()(owner);
    return std::make_unique<StandInWindow>();
}

bool PlayInHostPlayer(TMediaPlayer *player, const std::string &path, int x, int y) {
    if (Player())
        return Player()(player, path, x, y);
    // The host player has no play mode, so -1 is recorded in its place.
    gLast = {path, x, y, -1, OpensForReading(path)};
    return gLast.opened;
}

const VideoRequest &LastVideoRequest() { return gLast; }

} // namespace scene
