/*
 * Shows video clips for the scene engine, either in a window of their own or in the player the
 * engine passes in. InstallVideoWindows hands the engine two callbacks, and the first wraps a
 * TAVIview in an AviWindow. Playing through it opens the clip, then shows the form, whose show
 * handler fits the panels to the clip and starts it. The notification handler starts the clip
 * again while loop is 1. The form's owner may destroy it first, so AviWindow checks that it is
 * alive before using it.
 */
#include "app/forms/AVI.h"

#include <memory>
#include <string>

#include "foundation/ProgramFlags.h"
#include "platform/media/MediaPlayer.h"
#include "scene/Engine.h"
#include "scene/VideoWindow.h"

TAVIview *AVIview = nullptr;

TAVIview::TAVIview(TComponent *owner) : TForm(owner) {
    Name = "AVIview";
    SetCaption("AVIview");
    SetBorderStyle(bsSingle);
    BorderIcons = 0;
    FormStyle = fsStayOnTop;
    SetClientSize(202, 206);

    Panel1 = new TPanel(this);
    Panel1->Name = "Panel1";
    Panel1->SetParent(this);
    Panel1->SetBounds(8, 8, 185, 137);

    Panel2 = new TPanel(this);
    Panel2->Name = "Panel2";
    Panel2->SetParent(this);
    Panel2->SetBounds(8, 152, 185, 49);
    Panel2->SetBevelOuter(bvLowered);

    MediaPlayer = new TMediaPlayer(this);
    MediaPlayer->Name = "MediaPlayer";
    MediaPlayer->SetParent(Panel2);
    MediaPlayer->SetBounds(8, 8, 169, 30);
    MediaPlayer->SetVisibleButtons(MPButton(btPlay) | MPButton(btPause) | MPButton(btNext) |
                                   MPButton(btPrev) | MPButton(btStep) | MPButton(btBack));
    MediaPlayer->Display = Panel1;
    MediaPlayer->OnNotify = Method(this, &TAVIview::MediaPlayerNotify);
    // OnClipError is looked up when the error comes, since AviWindow sets it only after this
    // constructor has run.
    MediaPlayer->OnError = [this](TObject *) {
        if (OnClipError)
            OnClipError(MediaPlayer->FileName);
    };
    OnShow = Method(this, &TAVIview::FormShow);
}

bool TAVIview::Play(int left, int top, const char *path, int mode) {
    MediaPlayer->FileName = path ? path : "";
    if (!MediaPlayer->Open()) {
        if (OnClipError)
            OnClipError(MediaPlayer->FileName);
        return false;
    }
    MediaPlayer->Wait = false;
    SetTop(top);
    SetLeft(left);
    // loop has to be set before Show, which runs FormShow and so starts the clip.
    loop = mode == 8 ? 1 : 0;
    Show();
    return true;
}

// Sizes everything outward from the clip: 320 by 240 puts Panel2 at 240 + 15 = 255 and makes the
// window 340 wide and 240 + 49 + 50 = 339 high. The clip must be open by now, as its size comes
// from the player.
void TAVIview::FormShow(TObject *) {
    TRect r = MediaPlayer->DisplayRect();
    Panel1->SetWidth(r.Width());
    Panel1->SetHeight(r.Height());
    Panel2->SetTop(Panel1->Height() + 15);
    Panel2->SetWidth(Panel1->Width());
    SetWidth(Panel1->Width() + 20);
    SetHeight(Panel1->Height() + Panel2->Height() + 50);
    MediaPlayer->SetLeft((Panel2->Width() - MediaPlayer->Width()) / 2);
    MediaPlayer->Play();
    MediaPlayer->Notify = true;
}

void TAVIview::MediaPlayerNotify(TObject *) {
    if (loop == 1) {
        MediaPlayer->Play();
        MediaPlayer->Notify = true;
    }
}

namespace {

// The engine's view of a video window; the window goes with it.
class AviWindow : public scene::VideoWindow {
public:
    AviWindow(TComponent *owner, TVTE *engine) : view_(new TAVIview(owner)) {
        // Each window has a name of its own, as the form library gives a second instance.
        static int made = 0;
        view_->Name = "AVIview_" + std::to_string(++made);
        view_->Tag = -1;
        view_->OnClipError = [engine](const std::string &path) { engine->ReportFileError(2, path.c_str()); };
    }
    // The owner may have destroyed the form already; freeing it again would be a double delete.
    ~AviWindow() override {
        if (platform::IsAlive(view_))
            view_->Free();
    }
    bool Play(int left, int top, const std::string &path, int modeValue) override {
        if (!platform::IsAlive(view_))
            return false;
        view_->Tag = Tag;
        return view_->Play(left, top, path.c_str(), modeValue);
    }
    void SetVisible(bool visible) override {
        if (platform::IsAlive(view_))
            view_->SetVisible(visible);
    }
    bool Visible() const override { return platform::IsAlive(view_) && view_->Visible(); }

private:
    TAVIview *view_;
};

} // namespace

// engine is captured as a bare pointer, so it must outlive the callbacks and the windows made
// through them.
void InstallVideoWindows(TVTE *engine) {
    TMediaPlayer::SetMuted((gProgramFlags & FLAG_SILENT) != 0);
    if (!engine) {
        scene::SetVideoWindowFactory(nullptr);
        scene::SetHostPlayer(nullptr);
        return;
    }
    scene::SetVideoWindowFactory([engine](TComponent *owner) -> std::unique_ptr<scene::VideoWindow> {
        return std::make_unique<AviWindow>(owner, engine);
    });
    // The Avi command without a play mode: the clip plays in the host's player, at its own
    // size at (x, y); the main window hides the player when it has ended.
    scene::SetHostPlayer([engine](TMediaPlayer *player, const std::string &path, int x, int y) {
        if (!player)
            return false;
        player->FileName = path;
        player->Wait = false;
        if (!player->Open())
            return false; // the engine reports it
        // Set after a successful Open; it reads FileName when the error comes, so it names the
        // clip loaded at that time.
        player->OnError = [engine, player](TObject *) { engine->ReportFileError(2, player->FileName.c_str()); };
        TRect r = player->DisplayRect();
        player->SetBounds(x, y, r.Width(), r.Height());
        player->BringToFront();
        player->Show();
        player->Play();
        return true;
    });
}
