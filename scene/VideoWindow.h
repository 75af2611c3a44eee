#pragma once
#include <functional>
#include <memory>
#include <string>

class TComponent;
class TMediaPlayer;

// The video window of an Avi object, and the host's media player for the Avi command without
// a play mode. The application installs the real ones; until then a stand-in opens the clip
// (to know it can be read) and keeps what it was asked.
namespace scene {

class VideoWindow {
public:
    virtual ~VideoWindow() = default;
    // Opens the clip and shows the window at (left, top) of the screen; `modeValue` is the
    // play mode's value (8 loops). False when the clip cannot be opened.
    virtual bool Play(int left, int top, const std::string &path, int modeValue) = 0;
    virtual void SetVisible(bool visible) = 0;
    virtual bool Visible() const = 0;
    int Tag = -1;
};

using VideoWindowFactory = std::function<std::unique_ptr<VideoWindow>(TComponent *owner)>;
// Plays a clip in the host's media player at (x, y); false when it cannot be opened.
using HostPlayer = std::function<bool(TMediaPlayer *player, const std::string &path, int x, int y)>;

// Installs the application's own (an empty function goes back to the stand-ins).
void SetVideoWindowFactory(VideoWindowFactory factory);
void SetHostPlayer(HostPlayer player);

std::unique_ptr<VideoWindow> MakeVideoWindow(TComponent *owner);
bool PlayInHostPlayer(TMediaPlayer *player, const std::string &path, int x, int y);

// What the stand-ins were last asked (tests).
struct VideoRequest {
    std::string path;
    int left = 0, top = 0, modeValue = -1;
    bool opened = false;
};
const VideoRequest &LastVideoRequest();

} // namespace scene
