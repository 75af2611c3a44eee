// Scene actions and the automatic mode.
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "app/sorbane.h"
#include "foundation/BFile.h"
#include "foundation/CommonCatalogue.h"
#include "foundation/Config.h"
#include "foundation/MessageMarkup.h"
#include "foundation/Messages.h"
#include "foundation/MsgBox.h"
#include "foundation/Product.h"
#include "foundation/ProgramFlags.h"
#include "foundation/TextUtil.h"
#include "scene/Engine.h"
#include "scene/Sprite.h"

namespace {

// Carries out the action chosen in a scene object's popup menu and, in automatic mode, makes the
// choices itself. A choice is a positive number in the Tag of the object's hit image: AutoDemoTick
// writes it and sends WM_SPRITE_ACTION, and SpriteActionChosen consumes it. That method reads the
// object's MSG file for the scene, cost and column of the action, lets LookupStepConfig name a
// substitute scene, and then starts a scene or scores an answer. Both entry points do nothing
// until the engine is at rest, so a choice waits for the running scene. The timer is one-shot:
// each tick disables it, and whatever ends the action must enable it again.
TMenuItem *MenuOf(Sprite *object) {
    if (!object || !object->hitImage || !object->hitImage->PopupMenu())
        return nullptr;
    return object->hitImage->PopupMenu()->Items();
}

// A missing menu or an index outside it gives an empty text, so callers can format the result
// unchecked.
const char *ItemCaption(TMenuItem *menu, int index) {
    return menu && index >= 0 && index < menu->Count() ? menu->Items(index)->Caption().c_str() : "";
}

// Copies at most room - 1 characters and terminates.
void CopyBounded(char *out, size_t room, const char *text, size_t length) {
    // room must be at least 1, because room - 1 is unsigned and would wrap at 0. A room of 21
    // keeps 20 characters.
    if (length > room - 1)
        length = room - 1;
    std::memcpy(out, text, length);
    out[length] = '\0';
}

// An empty text and "-" both mean that no value is set; the step's fields are preset to "-".
bool IsNone(const char *text) { return !*text || std::strcmp(text, "-") == 0; }

// Nothing runs in the scene engine: its scene has come to rest, or no scene was started since
// its reset (a step without a scene).
bool AtRest(const TVTE &engine) {
    return engine.IsIdle() || !engine.script || !engine.script->cursor;
}

} // namespace

int CountActionSeparators(Sprite *object) {
    TMenuItem *menu = MenuOf(object);
    if (!menu)
        return 0;
    int separators = 0;
    for (int i = 0; i < menu->Count(); ++i)
        if (menu->Items(i)->Caption() == "-")
            ++separators;
    return separators;
}

// Items 0 to 2 are not numbered actions: item 0 holds the file and object name, item 1 the caption
// for the history, and item 2 is returned for n = 0. Counting starts at item 3 and passes over
// separators. With "Open", "-", "Close" from item 3 on, n = 1 gives "Open", n = 2 gives "Close"
// and n = 3 gives an empty text.
const char *ActionName(Sprite *object, int n) {
    TMenuItem *menu = MenuOf(object);
    if (!menu)
        return "";
    if (n == 0)
        return ItemCaption(menu, 2);
    int counted = 0;
    for (int i = 3; i < menu->Count(); ++i) {
        if (menu->Items(i)->Caption() == "-")
            continue;
        if (++counted == n)
            return menu->Items(i)->Caption().c_str();
    }
    return "";
}

// Looks through the bitmap objects for pending choices rather than being told which object was
// used, so a choice left from an earlier, refused call is picked up too.
void TSorWin::SpriteActionChosen() {
    if (!Engine || !AtRest(*Engine))
        return; // the choice stays in the object's control until the scene has ended
    const bool author = gProgramFlags & FLAG_DEBUG;
    const bool automatic = gProgramFlags & FLAG_AUTO;
    TArray<int> &ids = *Engine->ids[KIND_BMP];
    for (int slot = 0; slot < static_cast<int>(ids.Count()) && slot < kSlotsPerKind; ++slot) {
        Sprite *object = Engine->objects[KIND_BMP * kSlotsPerKind + slot];
        TMenuItem *menu = MenuOf(object);
        // A Tag of 0 or -1 means that no choice is pending.
        if (!menu || menu->Count() == 0 || object->hitImage->Tag <= 0)
            continue;
        TImage *control = object->hitImage;
        const std::string item0 = menu->Items(0)->Caption();
        // The part before the first colon names the MSG file: "room:lamp" gives "room". Without a
        // colon the whole caption is taken.
        const std::string fileName = item0.substr(0, item0.find(':'));

        char path[260];
        std::snprintf(path, sizeof path, "MSG\\%s\\%s%s.MSG", gConfig[CFG_LANGUAGE], gConfig[CFG_DIRECTORY],
                      fileName.c_str());
        TMessages actions(static_cast<int32_t>(0));
        actions.debug = author;
        actions.Open(path, 0);
        actions.conversionLine = 0;
        if (actions.state != TMessages::STATE_OPEN) {
            const std::string text = gMessages ? gMessages->GetText(79, path) : std::string(path);
            const std::string caption = gMessages ? gMessages->GetText(76) : std::string();
            WinBox->Execute(text.c_str(), caption.c_str(), 3, 16, 0, nullptr);
            continue; // the action stays pending
        }
        Label40->SetText(actions.GetText(3));
        RichEditApplyMarkup(*Label40, actions);

        TArray<char *> lines{10};
        SplitChar(lines, actions.GetText(2), '\n');
        const int tag = control->Tag;
        bool answer = false;
        // Lines count from 0 and actions from 1, so action 1 uses the second line of message 2. An
        // action past the last line changes neither the step nor the history.
        if (tag < static_cast<int>(lines.Count())) {
            std::strcpy(CurrentStep.Scene, "-");
            std::strcpy(CurrentStep.Column, "-");
            int cost = 0;
            if (const char *line = lines.At(tag); line && *line) {
                // Words are read whole, so that the cost and column after a long one still
                // count, and kept to the width of the step's fields.
                char scene[128] = "-", column[128] = "-";
                // "LDEhall TPS15 MTXcol2" gives scene "hall", cost 15 and column "col2". Reading
                // stops at the first part that does not match, and the parts after it keep their
                // presets of "-" and 0.
                std::sscanf(line, "LDE%127s TPS%d MTX%127s", scene, &cost, column);
                CopyBounded(CurrentStep.Scene, sizeof CurrentStep.Scene, scene, std::strlen(scene));
                CopyBounded(CurrentStep.Column, sizeof CurrentStep.Column, column, std::strlen(column));
            }
            // Costs add up over the step; EvaluateAnswer later books the total as the penalty.
            CurrentStep.CostTotal += cost;
            WriteHistory("%s : %s : %d\n", ItemCaption(menu, 1), ActionName(object, tag), cost);
            BitBtn3->SetEnabled(author);
            BitBtn4->SetEnabled(author);
            BitBtn7->SetEnabled(author);

            // A scene that begins with '#' is no scene but an answer: "#2" stands for choice 2.
            answer = CurrentStep.Scene[0] == '#';
            // An answer gives its choice number, also when a substitute scene plays for it.
            if (answer)
                std::sscanf(CurrentStep.Scene, "#%d", &CurrentStep.Answer[0]);
            char substitute[21] = "-";
            // The whole caption is passed, as the lookup needs the part behind the colon. The
            // preset "-" survives a lookup without a result, and then the action's own scene
            // plays. The 21 characters match the bound in LookupStepConfig.
            LookupStepConfig(item0.c_str(), substitute);
            if (!IsNone(substitute))
                Engine->OpenScript(substitute, -1);
            else if (!answer)
                Engine->OpenScript(CurrentStep.Scene, -1);
            else
                Label->SetCaption(actions.GetText(3));
        }
        FreeTexts(lines);
        // The choice is cleared before the answer is scored, because scoring shows a dialog and a
        // further call meanwhile would otherwise find the same choice again.
        control->Tag = -1;
        actions.Close();
        if (answer && StepOpenForAnswer()) {
            // An answer action carries no wager of its own: it counts as the least stake.
            CurrentStep.Stake = 1;
            EvaluateAnswer();
        }
        // The walk goes on when nothing plays: no line for the action, a scene that did not
        // start, or an answer on a step already closed.
        if (automatic && AtRest(*Engine))
            Timer->SetEnabled(true);
    }
}

// Retry state 0 is the first try, open while the log still holds -1. A wrong answer logs 90 but
// sets the state to 1, which keeps the step open for one more try; a second wrong one sets 2 and
// closes it. A step without a log slot counts as unanswered.
bool TSorWin::StepOpenForAnswer() const {
    const int i = StepSlot();
    const bool unanswered = i < 0 || CurrentUser.TrainingLog->Result[i] == -1;
    const int retry = CurrentUser.RetryState();
    return (retry == 0 && unanswered) || retry == 1;
}

// Reads one cell of the level's table: the row is the object's name, the column is the heading in
// CurrentStep.Column. result must hold 21 characters and stays untouched when nothing is found.
void TSorWin::LookupStepConfig(const char *item0Caption, char *result) {
    const char *colon = std::strrchr(item0Caption, ':');
    const char *name = colon ? colon + 1 : item0Caption;
    if (!*name || IsNone(CurrentStep.Column))
        return;
    char path[260];
    std::snprintf(path, sizeof path, "%s\\CFG\\%sLEVEL%02d.CFG", gProduct ? gProduct->DataRoot() : "",
                  gConfig[CFG_DIRECTORY], CurrentUser.LevelNo());
    TBFile file;
    if (!file.Open(path, BF_READ | BF_EXISTING, 64)) { // a text file: CR LF reads as '\n'
        ShowSystemError(path, -1);
        return;
    }
    char stepField[16];
    std::snprintf(stepField, sizeof stepField, "##%02d", CurrentUser.StepNo());
    char line[128];
    int column = -1;
    bool inStep = false;
    while (file.ReadLine(line, sizeof line, '\n') > 0) {
        if (!*line || *line == ';')
            continue;
        const char *first = GetField(line, 1, '[', ']');
        if (!inStep) {
            // The heading row of step 3 starts with "##03". Its other fields are column headings,
            // so the position of the wanted heading is the field number to read in the object's
            // row.
            if (strcasecmp(first, stepField) == 0) {
                inStep = true;
                column = FieldIndex(line, CurrentStep.Column, '[', 0);
                // Without the heading no row can give a value, so reading ends here.
                if (column <= 0)
                    break;
            }
        } else if (strcasecmp(first, name) == 0) {
            const char *field = GetField(line, column, '[', ']');
            CopyBounded(result, 21, field, std::strlen(field));
            break;
        }
    }
    file.Close();
}

// Takes one action per tick. The form's Tag is the object slot being visited and ActionCursor the
// number of that object's actions already taken.
void TSorWin::AutoDemoTick(TObject *) {
    Timer->SetEnabled(false);
    if (!Engine || !AtRest(*Engine))
        return; // the scene's end (or the answer) enables the timer again
    TArray<int> &ids = *Engine->ids[KIND_BMP];
    // After the last object the walk starts over at slot 0 with the next step. The timer stays off
    // here.
    if (Tag >= static_cast<int>(ids.Count()) || Tag >= kSlotsPerKind) {
        Tag = 0;
        NextStep();
        return;
    }
    Sprite *object = Engine->objects[KIND_BMP * kSlotsPerKind + Tag];
    TMenuItem *menu = MenuOf(object);
    if (!object) {
        ++Tag;
        Timer->SetEnabled(true);
        return;
    }
    if (menu && CountActionSeparators(object) + ActionCursor + 2 < menu->Count()) {
        if (StatusBar->PanelCount() > 0) {
            const std::string text = gMessages->GetText(56, ItemCaption(menu, 1), ItemCaption(menu, 0),
                                                        ActionCursor + 1, ActionName(object, ActionCursor + 1));
            StatusBar->SetPanelText(StatusBar->PanelCount() - 1, text);
        }
        // Stepped before use, so the first action is sent as 1; a 0 would not count as pending. It
        // must also happen before Perform, which runs the handler at once.
        ++ActionCursor;
        object->hitImage->Tag = ActionCursor;
        Perform(WM_SPRITE_ACTION, 0, 0);
        // The timer stays off: SpriteActionChosen enables it when nothing plays.
        return;
    }
    ++Tag;
    ActionCursor = 0;
    Timer->SetEnabled(true);
}
