// The display mode check of the start-up: the window's fixed size and a display that holds it.
#include <cstdio>
#include <string>

#include "app/sorbane.h"
#include "foundation/CommonCatalogue.h"
#include "foundation/Config.h"
#include "foundation/Messages.h"
#include "foundation/MsgBox.h"
#include "platform/forms/Display.h"

bool TSorWin::SetupDisplayMode() {
    int W = 1008, H = 749;
    std::sscanf(gConfig.Get(CFG_RESOLUTION), "%dx%d", &W, &H);

    // W by H is the outer size of the window: frame, caption and menu bar included, by the
    // classic metrics of its border style. So the client area is W - 2 * FrameWidth() by
    // H - 2 * FrameWidth() - CaptionHeight() - MenuHeight() (1000 by 702 for the default size
    // with the main menu), and the scene's background that much less the status bar.
    Constraints.MaxHeight = H;
    Constraints.MaxWidth = W;
    Constraints.MinHeight = H;
    Constraints.MinWidth = W;
    SetBounds(Left(), Top(), W, H);

    const int width = Screen->Width(), height = Screen->Height(), bits = Screen->BitsPerPixel();
    if (width >= W && height >= H && bits >= 8)
        return true;

    auto *mode = new DEVMODEA{};
    mode->dmSize = 156;
    mode->dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
    mode->dmBitsPerPel = static_cast<uint32_t>(bits >= 8 ? bits : 16);
    mode->dmPelsWidth = static_cast<uint32_t>(width > W ? width : W);
    mode->dmPelsHeight = static_cast<uint32_t>(height > H ? height : H);
    const char *captionText = gMessages ? gMessages->GetText(84) : "";
    const std::string caption = captionText ? captionText : "";
    auto *box = new TWinBox(this);
    box->DoCreate();

    auto show = [&](uint32_t n, int buttons) {
        const char *text = gMessages ? gMessages->GetText(n) : "";
        const std::string copy = text ? text : "";
        return box->Execute(copy.c_str(), caption.c_str(), buttons, 16, 0, nullptr);
    };
    // Ends the program: the application terminates; nothing of the check is kept.
    auto end = [&] {
        Application->Terminate();
        delete mode;
        DestroyComponent(box);
        return false;
    };

    switch (ChangeDisplaySettingsA(mode, CDS_TEST)) {
    case DISP_CHANGE_BADFLAGS:
        show(91, 3);
        return end();
    case DISP_CHANGE_BADMODE:
        show(85, 3);
        return end();
    case DISP_CHANGE_FAILED:
        show(88, 3);
        return end();
    case DISP_CHANGE_RESTART:
        if (show(87, 8) != mrYes)
            return end();
        break;
    default:
        break;
    }

    bool goOn = true;
    switch (ChangeDisplaySettingsA(mode, 0)) {
    case DISP_CHANGE_SUCCESSFUL:
        show(86, 3);
        ChangeDisplaySettingsA(mode, CDS_UPDATEREGISTRY);
        break;
    case DISP_CHANGE_RESTART:
        if (ChangeDisplaySettingsA(mode, CDS_UPDATEREGISTRY) == DISP_CHANGE_NOTUPDATED) {
            show(90, 3);
            return end();
        }
        // Start-up goes on while the system would shut down; the layer only notes the request.
        ExitWindowsEx(EWX_REBOOT, 0);
        break;
    default:
        show(89, 3);
        goOn = false;
        break;
    }
    if (!goOn)
        return end();
    delete mode;
    DestroyComponent(box);
    return true;
}
