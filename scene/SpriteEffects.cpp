// Number displays, blinking and frames, and the menu and zoom handlers of scene objects.
#include <cmath>
#include <string>

#include "platform/files/FileSystem.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/forms/Menus.h"
#include "platform/forms/Messages.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "scene/NumberText.h"
#include "scene/Sprite.h"

namespace {

int GlyphOf(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c == '.')
        return 10;
    if (c == '-')
        return 11;
    if (c == ' ')
        return 12;
    return -1;
}

} // namespace

void Sprite::UpdateNumber() {
    if (increment == 0.0f) {
        value = target;
    } else {
        const float before = value;
        if (animation == 36) {
            const int k = frameIndex++;
            value += (1.0f - std::exp(-float(k) / expSteps)) * increment;
        } else {
            value += increment;
        }
        if ((increment > 0 && value >= target) || (increment < 0 && value <= target))
            value = target;
        // A linear increment too small to change a large value would hold the display
        // short of its target for ever: it ends there instead. (The exponential display's
        // additions grow from nothing, so it moves on by itself.)
        else if (value == before && animation != 36)
            value = target;
    }
    // The whole text is formatted; its first numberWidth characters are drawn.
    const std::string text = scene::FormatNumber(value, numberWidth, decimals);
    if (!picture)
        return;
    int left = 0;
    const size_t count = numberWidth > 0 ? size_t(numberWidth) : 0;
    for (size_t i = 0; i < count && i < text.size(); ++i) {
        const int g = GlyphOf(text[i]);
        if (g < 0 || !frames[g])
            continue;
        TBitmap &glyph = *frames[g];
        const int width = left + glyph.Width();
        if (width > kMaxSide)
            break;
        picture->SetWidth(width);
        BitBlt(*picture->Canvas(), left, 0, glyph.Width(), glyph.Height(), *glyph.Canvas(), 0, 0,
               SRCCOPY);
        left = width;
    }
    targetX = left;
    // The drawn rectangle stays the one last drawn: the tick erases it before drawing anew.
    w = picture->Width();
}

uint8_t Sprite::StepBlink() {
    if (blinkPeriod == 0) {
        Hide();
        done = 1;
    } else if (blinkPeriod < 0) {
        Show();
        done = 1;
    } else if (blinkCounter == blinkPeriod) {
        blinkCounter = 0;
        if (!frames[0]) {
            visible = visible ? 0 : 1;
        } else {
            if (frameIndex < 0 || frameIndex >= kMaxFrames || !frames[frameIndex])
                frameIndex = 0;
            TBitmap &frame = *frames[frameIndex];
            if (picture)
                BitBlt(*picture->Canvas(), 0, 0, frame.Width(), frame.Height(), *frame.Canvas(), 0,
                       0, SRCCOPY);
            ++frameIndex;
        }
    } else {
        ++blinkCounter;
    }
    return done;
}

void Sprite::OnMenuClick(TObject *sender) {
    if (!hitImage || !hitImage->PopupMenu())
        return;
    TMenuItem *root = hitImage->PopupMenu()->Items();
    int separators = 0;
    for (int i = 0; i < root->Count(); ++i) {
        TMenuItem *item = root->Items(i);
        if (item->Caption() == "-")
            ++separators;
        if (item == sender) {
            hitImage->Tag = i - separators - 1;
            if (gSpriteHost)
                SendNotifyMessageA(gSpriteHost->Handle(), WM_SPRITE_ACTION, 0, 0);
            return;
        }
    }
}

void Sprite::OnZoomMouseDown(TObject *, TMouseButton button, TShiftState, int mx, int my) {
    if (button != mbLeft || !gSpriteHost)
        return;
    if (platform::IsAlive(zoomPanel))
        DestroyComponent(zoomPanel); // a press without its release: the old panel goes
    zoomPanel = nullptr;
    zoomPanel = new TPanel(gSpriteHost);
    zoomPanel->SetParent(gSpriteHost);
    zoomPanel->SetBounds(mx, my, zoomW, zoomH);
    zoomPanel->SetEnabled(true);
    zoomPanel->SetVisible(true);
    if (platform::IsRegularFile(zoomPath)) {
        auto *image = new TImage(zoomPanel);
        image->SetParent(zoomPanel);
        image->SetAlign(alClient);
        image->SetStretch(true);
        image->SetAutoSize(false);
        image->Picture()->LoadFromFile(zoomPath);
    }
}

void Sprite::OnZoomMouseUp(TObject *, TMouseButton button, TShiftState, int, int) {
    if (button != mbLeft || !zoomPanel)
        return;
    if (platform::IsAlive(zoomPanel))
        DestroyComponent(zoomPanel); // its image with it
    zoomPanel = nullptr;
}
