// The interpreter step: waits, the implicit wait, dispatch, control keywords, calls and the
// end of a script.
#include <strings.h>

#include <cstdio>
#include <cstring>

#include "foundation/Config.h"
#include "foundation/Logerr.h"
#include "foundation/ProgramFlags.h"
#include "foundation/TextUtil.h"
#include "scene/Engine.h"
#include "scene/EngineSystem.h"
#include "scene/SystemVars.h"

namespace {

bool Tracing(const TLogerr *trace) { return (gProgramFlags & FLAG_TRACE) && trace; }

// Drive, directory, name and extension of a path, as the runtime splits them.
struct PathParts {
    std::string drive, dir, name, ext;
};

// The directory keeps its last separator, so drive + dir + name rebuilds the path without
// extension: "C:\a\b.x" splits into "C:", "\a\", "b" and ".x". Only the last dot behind the last
// separator counts.
PathParts SplitPath(const char *path) {
    PathParts parts;
    std::string p(path);
    size_t start = 0;
    if (p.size() >= 2 && p[1] == ':') {
        parts.drive = p.substr(0, 2);
        start = 2;
    }
    size_t last = std::string::npos;
    for (size_t i = start; i < p.size(); ++i)
        if (p[i] == '\\' || p[i] == '/')
            last = i;
    size_t nameStart = start;
    if (last != std::string::npos) {
        parts.dir = p.substr(start, last + 1 - start);
        nameStart = last + 1;
    }
    std::string file = p.substr(nameStart);
    const size_t dot = file.rfind('.');
    if (dot != std::string::npos) {
        parts.ext = file.substr(dot);
        file.resize(dot);
    }
    parts.name = file;
    return parts;
}

} // namespace

void TVTE::OpenScript(const char *name, int32_t offset) { OpenScriptAt(name, offset, false); }

// With resume set, name is a path saved in a call frame. It is used unsplit, since splitting would
// drop whatever follows a dot, and the caller's variables are kept. A failed load returns before
// the resets below.
bool TVTE::OpenScriptAt(const char *name, int32_t offset, bool resume) {
    if (!name)
        name = "";
    const size_t length = std::strlen(name);
    if (!resume && length > 0 && name[length - 1] == '-') {
        // No script: the scene is over at once. Marked finished, so that a timer still
        // running for the animations does not end the old script and tell the host again.
        finished = 1;
        NotifyHost(WM_SCENE_DONE);
        return false;
    }
    std::string path;
    if (resume) {
        path = name; // the caller's stored path, as it stands
    } else {
        const PathParts parts = SplitPath(name);
        if (!parts.dir.empty()) {
            path = parts.drive + parts.dir + parts.name;
        } else {
            // The configured directory and the name are joined with no separator between them, and
            // the extension is dropped.
            path = std::string(scene::sys::DataRoot()) + "\\LDE\\" + gConfig.Get(CFG_DIRECTORY) +
                   parts.name;
        }
    }
    if (!script->Load(path.c_str())) {
        ReportFileError(3, path.c_str());
        return false;
    }
    if (Tracing(trace))
        trace->Printf("LDE# open %s @ %ld", name, static_cast<long>(offset));
    if (offset != -1)
        script->Seek(offset, 0); // beyond the end: stays at the start
    syncSatisfied = 1;
    dialogOpen = 0;
    wakePending = false;
    wakeTick = 0;
    finished = 0;
    caseMatched = 0;
    if (!resume)
        FreeTexts(CurrentVariables());
    SetTimerEnabled(true);
    return true;
}

bool TVTE::IsIdle() const {
    return syncSatisfied == 1 && script && script->cursor && script->AtEnd();
}

bool TVTE::AllActiveEmpty() {
    for (int k = 0; k < kKindCount; ++k)
        if (active[k]->Count())
            return false;
    return true;
}

// Returns to the calling script, or ends the scene when no call is open. The timer stops only when
// no object is active, so animations can outlast the script; finished keeps the host from being
// told twice.
void TVTE::EndOfScript() {
    if (CallDepth() > 0) {
        const int32_t top = static_cast<int32_t>(callFrames->Count()) - 1;
        CallFrame *frame = callFrames->At(top);
        callFrames->Remove(top);
        // The path is copied because the frame is freed before the caller's script is reopened.
        CallFrame copy = *frame;
        delete frame;
        OpenScriptAt(copy.path, copy.position, true);
        return;
    }
    if (AllActiveEmpty())
        SetTimerEnabled(false);
    if (!finished) {
        finished = 1;
        NotifyHost(WM_SCENE_DONE);
    }
}

// A position equal to size is allowed and means the end, so the next read finishes the script.
// Targets are unsigned: a stored -1 means 65535.
void TVTE::Jump(uint32_t position) {
    // A position beyond the end is refused: the cursor stays behind the jump.
    if (position <= uint32_t(script->size))
        script->Seek(static_cast<int32_t>(position), 0);
}

// Codes from 400 up name script variables: 403 is variable 3, entry 2 of the list. Lower codes
// select a system variable, 205 giving number 5.
const char *TVTE::ConditionValue(int code) {
    if (code < 400)
        return SystemVar(static_cast<uint32_t>(code - 200));
    const char *value = scene::VariableText(CurrentVariables(), code - 400);
    return value ? value : "";
}

// Results count from 0 but references from 1, so result 0 is read back as variable 1. A negative
// number discards the value.
void TVTE::StoreResult(const char *text) {
    const int r = in_.resultVar;
    if (r <= -1)
        return;
    TArray<char *> &list = CurrentVariables();
    // Made before the old entry is freed, since text may point into that entry.
    char *copy = NewText(text);
    if (uint32_t(r) < list.Count()) {
        delete[] list.At(r);
        list.Set(r, copy);
    } else if (list.Insert(static_cast<int32_t>(list.Count()), copy) < 0) {
        delete[] copy;
    }
}

// Runs at most one instruction per call. The wake time is tested first, then sync, then dialog and
// finished; a step that is still waiting leaves the cursor where it is.
void TVTE::RunInstruction() {
    if (wakePending) {
        if (scene::sys::NowMs() <= wakeTick)
            return;
        wakePending = false;
        wakeTick = 0;
    }
    if (!syncSatisfied) {
        bool all = true;
        TArray<int> &list = *active[KIND_BMP];
        // Only active bitmaps are looked at. Daemons are passed over, so they can keep running
        // without blocking the script.
        for (uint32_t i = 0; i < list.Count(); ++i) {
            const Sprite *o = objects[KIND_BMP * kSlotsPerKind + list.At(int32_t(i))];
            if (o && !o->done && !o->daemon) {
                all = false;
                break;
            }
        }
        syncSatisfied = all ? 1 : 0;
    }
    if (!syncSatisfied || dialogOpen || finished)
        return;
    if (!script->cursor) {
        EndOfScript();
        return;
    }
    const int32_t start = script->Position();
    const bool tracing = Tracing(trace);
    if (tracing)
        trace->Printf("LDE# read %s @ %ld", script->Name(), static_cast<long>(start));
    if (!scene::ReadInstruction(script->cursor, script->End(), CurrentVariables(), in_, tracing)) {
        EndOfScript();
        return;
    }
    in_.start = start;
    // The cursor already stands behind the code, so the next step reads on from there.
    if (in_.unknown) {
        ReportScriptError(1, in_.code, "", 0);
        return;
    }
    Sprite *object = in_.hasObject ? FindObject(in_.objectKind, in_.objectId) : nullptr;
    // A command for a busy object is put back by rewinding the cursor, and later steps wait for
    // all non-daemon bitmaps, not just this object. It is then decoded afresh, so its references
    // take the values of that later moment.
    if (object && !object->done && !object->daemon) {
        syncSatisfied = 0;
        script->cursor = script->content + start;
        return;
    }
    if (tracing)
        TraceInstruction(object);
    if (scene::IsKeyword(in_.code))
        RunKeyword();
    else
        RunCommand(object);
}

void TVTE::TraceInstruction(Sprite *object) {
    const char *name = scene::CodeName(in_.code);
    if (scene::IsKeyword(in_.code))
        trace->Printf("LDE# ##%s (%s), param %d", name, in_.trace, in_.argCount);
    else if (!in_.hasObject)
        trace->Printf("LDE# %s (%s), param %d", name, in_.trace, in_.argCount);
    else if (object)
        trace->Printf("LDE# %d.%s (%s), param %d (sync %d, daemon %d)", in_.objectId, name,
                      in_.trace, in_.argCount, object->done ? 1 : 0, object->daemon ? 1 : 0);
    else
        trace->Printf("LDE# %d.%s (%s), param %d (new object)", in_.objectId, name, in_.trace,
                      in_.argCount);
}

void TVTE::RunKeyword() {
    using namespace scene;
    switch (in_.code) {
    case KW_IF: {
        const char *value = ConditionValue(in_.ints[0]);
        if (Tracing(trace))
            trace->Printf("LDE# sval:%s data:%s", in_.text, value);
        // The comparison is textual and ignores case, so 1 and 01 differ.
        if (strcasecmp(value, in_.text) != 0)
            Jump(in_.Target(1));
        break;
    }
    // Once caseMatched is set, a Case enters its body without comparing. GoTo, EndLoop,
    // EndSyncLoop and opening a script clear it.
    case KW_CASE:
        if (caseMatched)
            break;
        if (strcasecmp(ConditionValue(in_.ints[0]), in_.text) != 0)
            Jump(in_.Target(1));
        else
            caseMatched = 1;
        break;
    case KW_ENDCASE:
        Jump(in_.Target(0));
        caseMatched = 1;
        break;
    case KW_ENDLOOP:
    case KW_ENDSYNCLOOP:
    case KW_GOTO:
        Jump(in_.Target(0));
        caseMatched = 0;
        break;
    case KW_LOOP:
    case KW_SYNCLOOP: {
        // The exit position identifies a loop. With count 3, the first arrival stores 3, the next
        // two lower it to 2 and 1, and the fourth finds 1 and leaves, so the body runs three
        // times.
        const int exit = static_cast<int>(in_.Target(1));
        if (loopExits->Contains(exit)) {
            const int32_t last = static_cast<int32_t>(loopExits->Count()) - 1;
            int32_t &counter = loopCounters[last];
            if (counter == 0)
                break; // endless
            const int32_t was = counter;
            // A negative count never meets 1 and so keeps looping; this test prevents overflow at
            // INT32_MIN.
            if (counter != INT32_MIN)
                --counter;
            // The old value decides, and the entry goes, because a remaining 0 would mean endless.
            if (was == 1) {
                loopExits->Remove(last);
                Jump(uint32_t(exit));
            }
            break;
        }
        if (loopExits->Count() >= uint32_t(kMaxLoops)) {
            // No room for another loop: reported, and the loop is skipped.
            ReportScriptError(8, in_.code, "", kMaxLoops);
            Jump(uint32_t(exit));
            break;
        }
        loopExits->Insert(static_cast<int32_t>(loopExits->Count()), exit);
        // loopCounters runs parallel to loopExits, so this is the counter of the entry just added.
        loopCounters[loopExits->Count() - 1] = in_.ints[0];
        break;
    }
    case KW_NUMLINE:
        currentLine = in_.ints[0];
        break;
    case KW_TAGENTETE:
    case KW_TAGEPITETE:
        if (Tracing(trace))
            trace->Printf("LDE# ##%s", CodeName(in_.code));
        break;
    case KW_SYMBOL:
        // The next step finds no bytes left and ends the script.
        script->cursor = script->End();
        break;
    default:
        break; // EndIf, Then, Else, Switch, EndSwitch, NOP, Info
    }
}

// Path and position are saved before OpenScriptAt replaces the loaded script. The position is
// already behind the Call, so the caller does not repeat it on return.
void TVTE::CallScript() {
    if (CallDepth() >= kMaxCallFrames) {
        ReportScriptError(8, in_.code, in_.text, kMaxCallFrames);
        return;
    }
    const size_t length = std::strlen(in_.text);
    if (length > 0 && in_.text[length - 1] == '-') {
        // A name that names no script: the host is told, and the caller goes on after the
        // Call. The scene itself is not over, so it is not marked finished.
        NotifyHost(WM_SCENE_DONE);
        return;
    }
    auto *frame = new CallFrame;
    scene::CopyText(frame->path, sizeof frame->path, script->FullPath());
    frame->position = script->Position();
    // Pushed before opening, so that the variables freed there belong to the called depth and not
    // to the caller.
    callFrames->Insert(static_cast<int32_t>(callFrames->Count()), frame);
    if (!OpenScriptAt(in_.text, -1, false)) {
        // The script is missing: no frame stays, and the caller goes on after the Call.
        callFrames->Remove(static_cast<int32_t>(callFrames->Count()) - 1);
        delete frame;
    }
}

void TVTE::ReportFileError(int type, const char *path) {
    const char *text = "";
    if (type == 2 || type == 3)
        text = scene::sys::ErrorText(*this, type == 2 ? 2 : 1, {path});
    std::string copy(text);
    if (Tracing(trace))
        trace->Printf("LDE# **error** %s (errno %d)", copy.c_str(), type);
    ShowError(copy.c_str());
}

// The type selects the message and its arguments. An unknown code has no name, so type 1 passes
// the number. Type 8 reports a full loop or call stack, with the limit as id.
void TVTE::ReportScriptError(int type, int code, const char *text, int id) {
    const char *name = scene::CodeName(code);
    const char *scriptName = script->Name();
    const char *message = "";
    switch (type) {
    case 1:
        message = scene::sys::ErrorText(*this, 4, {"", code, scriptName, currentLine});
        break;
    case 8:
        message = scene::sys::ErrorText(*this, 7, {id, name, scriptName, currentLine});
        break;
    case 13:
        message = scene::sys::ErrorText(*this, 5, {text, id, name, scriptName, currentLine});
        break;
    case 15:
        message = scene::sys::ErrorText(*this, 6, {id, name, scriptName, currentLine});
        break;
    default:
        break;
    }
    std::string copy(message);
    if (Tracing(trace))
        trace->Printf("LDE# **error** %s (errno %d, function %d) @ %d (id %d/%s)", copy.c_str(),
                      type, code, currentLine, id, text ? text : "");
    ShowError(copy.c_str());
}
