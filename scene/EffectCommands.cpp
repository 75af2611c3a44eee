// Commands on one object for masks and frames, number displays, zoom, gauges and action
// menus.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/Config.h"
#include "foundation/Logerr.h"
#include "foundation/Messages.h"
#include "foundation/ProgramFlags.h"
#include "foundation/TextUtil.h"
#include "platform/files/Clock.h"
#include "platform/files/FileSystem.h"
#include "platform/files/Random.h"
#include "platform/forms/TrackBar.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/forms/Menus.h"
#include "platform/graphics/Bitmap.h"
#include "scene/Engine.h"
#include "scene/SystemVars.h"
#include "scene/EngineSystem.h"
#include "scene/NumberText.h"

namespace {

// Also tests the pointer, so a caller may use trace straight after a true result.
bool Tracing(const TLogerr *trace) { return (gProgramFlags & FLAG_TRACE) && trace; }

// A real times a factor, truncated toward 0 and kept to the 32-bit range.
int32_t Scaled(int32_t value, float factor) {
    // Computed in double because a float cannot hold every 32-bit value. 101 times 1.5 gives 151,
    // and -101 gives -151.
    const double v = std::trunc(double(value) * double(factor));
    // Written as a negated range so that NaN fails it too. A result that does not fit becomes 0
    // instead of reaching a cast with no defined result.
    if (!(v > -2147483648.0 && v < 2147483648.0))
        return 0;
    return static_cast<int32_t>(v);
}

// The glyph pictures of a number display, when it has none yet.
void EnsureGlyphs(Sprite *object) {
    // The first frame stands for the whole set: an object that already has one keeps the pictures
    // it has.
    if (!object->frames[0])
        object->LoadGlyphs(object->loadPath, "0123456789#-");
}

} // namespace

// Arguments come from in_ by position, in ints, reals and text, and their meaning changes with the
// code. The mask, number, zoom and tag commands work on object, which must not be null for them;
// the gauge commands go by slot alone, and CMD_READMETRIXVALUE looks up its two objects by number.
// Where an animation is started, Activate comes last, when the object's fields are complete.
void TVTE::RunEffectCommand(Sprite *object, int kind, int slot) {
    using namespace scene;
    switch (in_.code) {
    case CMD_MASK:
    case CMD_MASK_FRAMES: {
        const int period = in_.ints[0]; // the string takes no index
        if (in_.code == CMD_MASK_FRAMES) {
            // The frames lie beside the picture: its path with the file name replaced.
            std::string base(object->picturePath);
            // Finds where the file name starts, after the last separator or drive colon. With text
            // M, the picture BMP\A\B.BMP gives BMP\A\M.BMP. A dot before that point belongs to a
            // folder and is not taken for an extension.
            size_t nameStart = 0;
            for (size_t i = 0; i < base.size(); ++i)
                if (base[i] == '\\' || base[i] == '/' || base[i] == ':')
                    nameStart = i + 1;
            const size_t dot = base.rfind('.');
            const std::string ext =
                dot != std::string::npos && dot >= nameStart ? base.substr(dot) : "";
            base = base.substr(0, nameStart) + in_.text + ext;
            scene::CopyText(object->zoomPath, sizeof object->zoomPath, base.c_str());
            char path[Data::PATH_SIZE];
            // Variables are replaced in a copy, so zoomPath keeps the path as it was built, with
            // its variables.
            scene::CopyText(path, sizeof path, object->zoomPath);
            SubstituteVars(path, sizeof path);
            object->LoadGlyphs(path, "");
        }
        object->animation = in_.code;
        object->blinkPeriod = static_cast<int16_t>(period);
        object->blinkCounter = 0;
        // A period of 0 or less marks the object as finished and takes its daemon flag away; the
        // single StepBlink below then does all the work.
        object->done = period <= 0 ? 1 : 0;
        object->daemon = period > 0 ? 1 : 0;
        object->drawnX = object->x;
        object->drawnY = object->y;
        if (period <= 0)
            object->StepBlink(); // shown or hidden at once: nothing is left to animate
        Activate(object, kind, slot);
        break;
    }
    case CMD_METRIXLIN:
    case CMD_METRIXEXP: {
        const float from = in_.reals[0], to = in_.reals[1];
        const int decimals = in_.ints[2], steps = in_.ints[3], period = in_.ints[4];
        object->numberPeriod = static_cast<int16_t>(period);
        object->numberCounter = 0;
        object->done = 0;
        object->value = from;
        object->target = to;
        object->decimals = decimals;
        object->numberWidth = scene::FixedWidth(from, to, decimals);
        if (in_.code == CMD_METRIXLIN) {
            if (steps != 0) {
                // From 0 to 100 with 10 steps and period 3 this gives 100 * 3 / 30 = 10. Equal
                // ends or a period of 0 would give 0, so the increment then falls back to 1, or to
                // -1 when counting down.
                object->increment = (to - from) * float(period) / (3.0f * float(steps));
                if (object->increment == 0.0f)
                    object->increment = from > to ? -1.0f : 1.0f;
            } else {
                object->increment = 0.0f;
            }
        } else {
            object->frameIndex = 0;
            if (steps != 0) {
                // Here increment holds the whole span, widened by one away from zero, and the step
                // count goes to expSteps. From 0 to 100 gives 101, from 100 to 0 gives -101, and
                // equal ends give -1, so it is not 0 when steps are given.
                const float span = to - from;
                object->increment = span > 0 ? span + 1.0f : span - 1.0f;
                object->expSteps = float(steps);
            } else {
                object->increment = 0.0f;
            }
        }
        // Glyphs, animation code and number fields are all in place before the first UpdateNumber,
        // which works from the object's state.
        EnsureGlyphs(object);
        object->animation = in_.code;
        object->UpdateNumber();
        Activate(object, kind, slot);
        break;
    }
    case CMD_ALEA: {
        const float a = in_.reals[0], b = in_.reals[1];
        object->numberPeriod = static_cast<int16_t>(in_.ints[3]);
        object->numberCounter = 0;
        object->done = 0;
        object->daemon = 1;
        // The script may give the bounds in either order: 9 and 3 become minimum 3 and maximum 9,
        // which StepRandom relies on for its span.
        object->minimum = a < b ? a : b;
        object->maximum = a < b ? b : a;
        object->decimals = in_.ints[2];
        // A width set earlier, by a counting command for example, is kept; only a display without
        // one gets it from the bounds.
        if (object->numberWidth == 0)
            object->numberWidth =
                scene::FixedWidth(object->minimum, object->maximum, object->decimals);
        platform::SeedRandom(static_cast<uint32_t>(platform::WallTime()));
        EnsureGlyphs(object);
        object->animation = CMD_ALEA;
        Activate(object, kind, slot);
        break;
    }
    case CMD_ALEATERMINATE:
        // The loop needs no body: it repeats until nothing more is removed, so a slot entered
        // several times leaves the list completely.
        while (active[kind]->RemoveValue(slot)) {
        }
        break;
    case CMD_READMETRIXVALUE: {
        Sprite *first = FindObject(kind, in_.ints[0]);
        Sprite *second = FindObject(kind, in_.ints[1]);
        if (!first || !second) {
            // Reports the number that was not found; when both are missing, the first.
            ReportScriptError(15, in_.code, in_.text, first ? in_.ints[1] : in_.ints[0]);
            break;
        }
        // An ident of "-" on either side gives the result 0 without being read as a number.
        if (std::strcmp(first->ident, "-") == 0 || std::strcmp(second->ident, "-") == 0) {
            StoreResult("0");
            break;
        }
        // Widened to int before subtracting, so even -32768 and 32767 give 65535 without overflow.
        // Idents "12" and "30" store "18", in either order.
        const int difference = std::abs(int(scene::TextToInt16(first->ident)) -
                                        int(scene::TextToInt16(second->ident)));
        StoreResult(std::to_string(difference).c_str());
        break;
    }
    case CMD_ZOOM:
    case CMD_ZOOMBMP: {
        if (object->hitImage) {
            // The handlers keep a plain pointer to the object, so it must live as long as they can
            // be called from its hit image.
            object->hitImage->OnMouseDown = [object](TObject *s, TMouseButton b, TShiftState sh,
                                                     int mx, int my) {
                object->OnZoomMouseDown(s, b, sh, mx, my);
            };
            object->hitImage->OnMouseUp = [object](TObject *s, TMouseButton b, TShiftState sh,
                                                   int mx, int my) {
                object->OnZoomMouseUp(s, b, sh, mx, my);
            };
        }
        if (in_.code == CMD_ZOOM) {
            // CMD_ZOOM enlarges the object's own picture, so the size comes from the object: 200
            // by 150 with factor 2.5 gives 500 by 375.
            scene::CopyText(object->zoomPath, sizeof object->zoomPath, object->picturePath);
            object->zoomH = Scaled(object->h, in_.reals[0]);
            object->zoomW = Scaled(object->w, in_.reals[0]);
            break;
        }
        scene::CopyText(object->zoomPath, sizeof object->zoomPath,
                        (std::string("BMP\\") + in_.text + ".BMP").c_str());
        if (!platform::IsRegularFile(object->zoomPath))
            break;
        // Loaded only to learn the size of the picture; the bitmap is gone at the end of the case.
        TBitmap measure;
        if (!measure.LoadFromFile(object->zoomPath))
            break;
        object->zoomH = Scaled(measure.Height(), in_.reals[0]);
        object->zoomW = Scaled(measure.Width(), in_.reals[0]);
        break;
    }
    case CMD_GAUGECREATEH:
    case CMD_GAUGECREATEV: {
        // One gauge per slot: a second create for the same slot, or one beyond kMaxGauges, does
        // nothing.
        if (gaugeOwners->Contains(slot) || gaugeOwners->Count() >= uint32_t(kMaxGauges))
            break;
        // gaugeOwners and gauges run in parallel: the slot at a position owns the gauge at the
        // same index. Adding at the end leaves the existing pairs alone.
        const int position = static_cast<int>(gaugeOwners->Count());
        gaugeOwners->Insert(position, slot);
        auto *gauge = new TTrackBar(host);
        gauge->SetOrientation(in_.code == CMD_GAUGECREATEH ? trHorizontal : trVertical);
        gauge->SetBounds(in_.ints[0], in_.ints[1], in_.ints[2], 30);
        // Stays hidden until CMD_GAUGETRACKBAR has given it a range and a position.
        gauge->SetVisible(false);
        if (host)
            gauge->SetParent(host);
        gauges[position] = gauge;
        break;
    }
    case CMD_GAUGEDELETE: {
        const int position = gaugeOwners->Find(slot);
        if (position < 0)
            break;
        DestroyComponent(gauges[position]);
        // Closes the gap in step with the removal from gaugeOwners below. With owners 7, 9, 4,
        // deleting 9 moves the gauge of 4 to index 1, where its owner then also stands. The freed
        // last entry is cleared so that no pointer is left twice.
        for (int i = position; i + 1 < kMaxGauges; ++i)
            gauges[i] = gauges[i + 1];
        gauges[kMaxGauges - 1] = nullptr;
        gaugeOwners->Remove(position);
        break;
    }
    case CMD_GAUGETRACKBAR: {
        const int position = gaugeOwners->Find(slot);
        if (position < 0 || !gauges[position])
            break;
        // The range goes in before the position, so the position is set against the new limits,
        // and the gauge shows only once all three are set.
        gauges[position]->SetMin(in_.ints[0]);
        gauges[position]->SetMax(in_.ints[1]);
        gauges[position]->SetPosition(in_.ints[2]);
        gauges[position]->SetVisible(true);
        break;
    }
    case CMD_TAG:
        TagObject(object);
        break;
    default:
        break;
    }
}

// Makes one step of a random number display. It draws a random increment, lends the object its
// bounds as value and target while UpdateNumber runs, and then puts the real ones back.
void TVTE::StepRandom(Sprite *o) {
    // Held to 0 to 9, so the power of ten stays between 1 and 1000000000.
    const int decimals = o->decimals < 0 ? 0 : o->decimals > 9 ? 9 : o->decimals;
    const double p = std::pow(10.0, decimals);
    // Counts the bounds in units of the last decimal. From 0 to 2.5 with one decimal the span is
    // 25 and r is 26, so k runs from 1 to 26 and the increment from 0.1 to 2.6.
    const double span = std::trunc(double(o->maximum) * p - double(o->minimum) * p);
    // A span too large for the cast, or NaN, falls back to a single possible value.
    int64_t r = span > -1e15 && span < 1e15 ? int64_t(span) + 1 : 1;
    if (r > INT32_MAX)
        r = INT32_MAX;
    int64_t k = 1;
    // The test keeps the remainder from dividing by 0, which a span of -1 would lead to; k then
    // stays 1.
    if (r > 0)
        k = int64_t(platform::RandomNumber()) % r + 1;
    o->increment = float(double(k) / p);
    const float value = o->value, target = o->target;
    o->value = o->minimum;
    o->target = o->maximum;
    // The number changes on the call that finds the counter at the period, so with period 2 on
    // every third call and with period 0 on each one.
    if (o->numberCounter == o->numberPeriod) {
        o->numberCounter = 0;
        o->UpdateNumber();
    } else {
        ++o->numberCounter;
    }
    o->value = value;
    o->target = target;
    // Cleared whatever UpdateNumber did, so a random display goes on until it is stopped from
    // outside.
    o->done = 0;
}

void TVTE::TagObject(Sprite *object) {
    scene::CopyText(object->tagName, sizeof object->tagName, in_.text);
    // No separator is added between the configured directory and the tag name, so a directory in
    // CFG_DIRECTORY has to end with its own.
    const std::string path = std::string("MSG\\") + gConfig.Get(CFG_LANGUAGE) + "\\" +
                             gConfig.Get(CFG_DIRECTORY) + object->tagName + ".MSG";
    TMessages file(nullptr, 0);
    // Without the message file the error is shown and, when tracing, logged; the hint and the menu
    // stay as they were.
    if (!file.Open(path.c_str(), 0) || file.state != TMessages::STATE_OPEN) {
        const std::string text = scene::sys::ErrorText(*this, 3, {path});
        ShowSystemError(text.c_str(), -1);
        if (Tracing(trace))
            trace->Printf("LDE# **error** %s not found @ %d (idx %d, Tag %s, id %d, type %d)",
                          path.c_str(), currentLine, in_.code, in_.text, in_.objectId,
                          in_.objectKind);
        return;
    }
    const std::string title = file.GetText(0);
    const size_t colon = title.find(':');
    // The hint is the title up to its first colon: "Door:Opens" gives "Door". A title without a
    // colon is used whole, and an empty one leaves the old hint.
    if (!title.empty())
        object->SetHint(title.substr(0, colon).c_str());
    if (object->hitImage && object->hitImage->PopupMenu()) {
        TPopupMenu *menu = object->hitImage->PopupMenu();
        TMenuItem *root = menu->Items();
        // Each entry is created with the menu as owner and sends its click to the same object, so
        // OnMenuClick has to tell entries apart by the sender. The item is returned so that a
        // picture can be added.
        auto add = [&](const std::string &caption) {
            auto *item = new TMenuItem(menu);
            item->SetCaption(caption);
            item->OnClick = [object](TObject *sender) { object->OnMenuClick(sender); };
            root->Add(item);
            return item;
        };
        // Puts the tag name in place of the title's first part: tag T1 and title "Door:Opens" give
        // "T1:Opens". In a menu that was empty this is item 0, which is hidden unless FLAG_DEBUG
        // is set.
        add(std::string(in_.text) + (colon == std::string::npos ? "" : title.substr(colon)));
        if (!(gProgramFlags & FLAG_DEBUG) && root->Count() > 0)
            root->Items(0)->SetVisible(false);
        add(object->hint);
        // In a menu that was empty, item 1 is the hint entry just added, so it becomes the default
        // item.
        if (root->Count() > 1)
            root->Items(1)->SetDefault(true);
        add("-");
        const std::string lines = file.GetText(1);
        // Starts at the first line feed, so the first line of the text makes no entry.
        // "Actions\nOpen:KEY\nClose" adds "Open" with the picture BMP\KEY.BMP and "Close" without
        // one.
        size_t start = lines.find('\n');
        while (start != std::string::npos) {
            ++start;
            size_t end = lines.find('\n', start);
            const std::string line =
                lines.substr(start, end == std::string::npos ? std::string::npos : end - start);
            // Splits at the last colon, so a caption may hold colons itself: "Say: yes:YES" gives
            // the caption "Say: yes" and the picture YES.
            const size_t last = line.rfind(':');
            TMenuItem *item = add(last == std::string::npos ? line : line.substr(0, last));
            if (last != std::string::npos && last + 1 < line.size()) {
                const std::string picture = "BMP\\" + line.substr(last + 1) + ".BMP";
                TBitmap bitmap;
                // A picture that is missing or cannot be loaded is no error; the entry simply
                // shows its caption alone.
                if (platform::IsRegularFile(picture) && bitmap.LoadFromFile(picture))
                    item->SetBitmap(&bitmap);
            }
            // After the last line end is npos, which ends the loop.
            start = end;
        }
    }
    file.Close();
}
