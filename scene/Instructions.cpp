/*
 * Decodes script bytes one instruction at a time, guided by static tables that give each code a
 * name and argument letters. ReadInstruction turns the code into a table position, then walks the
 * signature: the letter picks the destination slot, while in commands a tag in the stream picks
 * the payload format, so the Store functions convert between the two. Keywords have no tags; their
 * letters fix the format as well. References are resolved during decoding, so a decoded
 * instruction holds the variable values of that moment.
 */
#include "scene/Instructions.h"

#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <cstring>

namespace scene {

// Entries are found by position, so an insertion shifts the signatures behind it. Code 1000 uses
// entry 1000 - 912 = 88. Decoding tells only S and R apart; other letters fill an integer slot.
const char *const kSignatures[kSignatureCount] = {
    // 0 - 9
    "S,N,N", "S", "", "N,N,N", "N,N", "N,N", "", "N", "", "",
    // 10 - 19
    "N,N", "N,N", "N,N", "N,N", "N", "N", "N", "N", "N,N", "N,N",
    // 20 - 29
    "", "", "", "", "N", "S", "", "", "S", "",
    // 30 - 39
    "", "N", "N,N", "N", "N", "R,R,N,N,N", "R,R,N,N,N", "S", "R,R,N,N", "",
    // 40 - 49
    "R", "S,R", "S", "S,N,N", "M", "", "S", "", "", "",
    // 50 - 59
    "", "N", "S,N", "N,N,N,M", "N,N,N,M", "", "N,N,N", "S", "S,N,N", "S,R",
    // 60 - 69
    "", "", "", "", "", "N", "S", "", "", "N,N,N,N",
    // 70 - 79
    "N", "N,N", "S,M", "", "", "S,M", "S,M,N,N", "N", "N,S", "S",
    // 80 - 87
    "S", "S,N,N", "S,N,N,M", "N", "", "O,O", "O,O", "O",
    // keywords 1000 - 1009
    "N,S,N", "", "", "", "", "", "N,S,N", "N", "N,N", "N",
    // keywords 1010 - 1018
    "N,N", "N", "N", "", "", "", "", "N,N,N,N", "N",
};

const char *const kCodeNames[kSignatureCount] = {
    "Bmp", "Ident", "Clear", "MoveTo", "MoveY", "MoveX", "Fix", "Step", "Show", "Hide",
    "Height", "Width", "Flat", "Narrow", "SetHeight", "SetWidth", "SetFlat", "SetNarrow",
    "Size", "Trunc", "Restore", "Sleep", "Awake", "Random", "Random", "SetCursor", "ShowHint",
    "HideHint", "Hint", "BringFront", "SendBack", "Insert", "SetPos", "SetPosX", "SetPosY",
    "MetrixLin", "MetrixExp", "Tag", "Alea", "AleaTerminate", "Zoom", "ZoomBmp", "Load",
    "Load", "Color", "Update", "SaveToFile", "SetOpaque", "SetTransparent", "FadeTo",
    "FadeBack", "Mask", "Mask", "GaugeCreateH", "GaugeCreateV", "GaugeDelete",
    "GaugeTrackBar", "Display", "DisplayStretch", "DisplayZoom", "ShowMask", "HideMask",
    "ClearAllAvi", "ClearAllBmp", "ClearAllMask", "Suspend", "Cursor", "HideCursor",
    "ShowCursor", "ClipCursor", "ClipCursor", "CursorPos", "Play", "Sync", "Exit",
    "DialogBox", "DialogBox", "ReadMessage", "ReadMessage", "Call", "CallBack", "Avi", "Avi",
    "Timer", "Refresh", "Swap", "ReadMetrixValue", "BmpExist",
    "If", "EndIf", "Then", "Else", "Switch", "EndSwitch", "Case", "EndCase", "Loop",
    "EndLoop", "SyncLoop", "EndSyncLoop", "GoTo", "NOP", "TagEntete", "TagEpitete", "Symbol",
    "Info", "Numline",
};

// Must agree with IsGlobal, which tests ranges instead of reading this table: 57 to 80 are 24
// codes, and 83, 84, 85 and 87 make 28.
const int kGlobalCodes[kGlobalCodeCount] = {57, 58, 59, 60, 61, 62, 63, 64, 65, 66,
                                            67, 68, 69, 70, 71, 72, 73, 74, 75, 76,
                                            77, 78, 79, 80, 83, 84, 85, 87};

const int kKeywordCodes[kKeywordCount] = {1000, 1001, 1002, 1003, 1004, 1005, 1006,
                                          1007, 1008, 1009, 1010, 1011, 1012, 1013,
                                          1014, 1015, 1016, 1017, 1018};

bool IsCommand(int code) { return code >= 0 && code < kCommandCount; }

bool IsKeyword(int code) { return code >= kKeywordFirst && code < kKeywordFirst + kKeywordCount; }

// A wrong answer here shifts reading by the four bytes of object id and kind. Codes 81, 82 and 86
// lie among the global ones but do carry an object.
bool IsGlobal(int code) {
    return (code >= CMD_DISPLAY && code <= CMD_CALLBACK) || code == CMD_TIMER ||
           code == CMD_REFRESH || code == CMD_SWAP || code == CMD_BMPEXIST;
}

// Keywords follow the 88 commands without a gap, so 1018 gives 106, the last entry, while 88 to
// 999 give -1.
int SignatureIndex(int code) {
    if (IsCommand(code))
        return code;
    if (IsKeyword(code))
        return code - kKeywordSignatureBase;
    return -1;
}

const char *CodeName(int code) {
    const int i = SignatureIndex(code);
    return i < 0 ? "" : kCodeNames[i];
}

const char *CodeSignature(int code) {
    const int i = SignatureIndex(code);
    return i < 0 ? "" : kSignatures[i];
}

int ArgumentCount(const char *signature) {
    if (!signature || !*signature)
        return 0;
    int count = 1;
    for (const char *p = signature; *p && *p != ')'; ++p)
        if (*p == ',')
            ++count;
    return count;
}

// Number 3 is entry 2. The test for n < 1 is needed for 0, which would pass the count test and ask
// for entry -1.
const char *VariableText(VariableList &list, int n) {
    if (n < 1 || uint32_t(n) > list.Count())
        return nullptr;
    return list.At(n - 1);
}

// Overflow wraps instead of saturating: "70000" gives 70000 - 65536 = 4464 and "40000" gives
// -25536. Unsigned arithmetic keeps long digit runs well defined.
int16_t TextToInt16(const char *text) {
    if (!text)
        return 0;
    const char *p = text;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f')
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    uint32_t value = 0; // modulo 2^32: its low 16 bits are those of the true value
    while (*p >= '0' && *p <= '9')
        value = value * 10u + uint32_t(*p++ - '0');
    if (negative)
        value = 0u - value;
    return static_cast<int16_t>(static_cast<uint16_t>(value & 0xFFFFu));
}

float TextToReal(const char *text) {
    if (!text)
        return 0.0f;
    // strtod stops at the first character that does not fit, so "2.5x" gives 2.5. It also accepts
    // "inf" and "nan", hence the finite test.
    const float value = static_cast<float>(std::strtod(text, nullptr));
    return std::isfinite(value) ? value : 0.0f; // a value no step can reach reads as 0
}

namespace {

// Little-endian reads limited by the end; a cut-short field takes the bytes that are there.
int16_t ReadI16(const uint8_t *&p, const uint8_t *end) {
    uint16_t value = 0;
    if (p < end)
        value = *p++;
    if (p < end)
        value = static_cast<uint16_t>(value | (uint16_t(*p++) << 8));
    return static_cast<int16_t>(value);
}

float ReadF32(const uint8_t *&p, const uint8_t *end) {
    uint8_t bytes[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4 && p < end; ++i)
        bytes[i] = *p++;
    const uint32_t bits = uint32_t(bytes[0]) | (uint32_t(bytes[1]) << 8) |
                          (uint32_t(bytes[2]) << 16) | (uint32_t(bytes[3]) << 24);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return std::isfinite(value) ? value : 0.0f; // damaged bytes: no step could ever reach it
}

// Copies a NUL-terminated payload into `out` (at most kStringRoom characters, the rest of a
// longer text skipped) and moves behind its NUL, or to the end when it has none.
void ReadString(const uint8_t *&p, const uint8_t *end, char *out) {
    size_t n = 0;
    while (p < end && *p) {
        if (n < size_t(kStringRoom))
            out[n++] = static_cast<char>(*p);
        ++p;
    }
    if (p < end)
        ++p; // the NUL
    out[n] = '\0';
}

// Collects literal values in the instruction's own buffer. The constructor empties it even when
// tracing is off, so a reused instruction shows no old text. What does not fit is cut.
class Trace {
public:
    Trace(SceneInstruction &in, bool on) : in_(in), on_(on) {
        in_.traceLength = 0;
        in_.trace[0] = '\0';
    }
    void Int(int value) {
        if (on_)
            Append("%d ", value);
    }
    void Real(float value) {
        if (on_)
            Append("%g ", static_cast<double>(value));
    }
    void Text(const char *text) {
        if (on_)
            Append("%s ", text);
    }

private:
    template <typename... A>
    void Append(const char *format, A... args) {
        const int room = kTraceRoom - in_.traceLength;
        if (room <= 1)
            return;
        const int n = std::snprintf(in_.trace + in_.traceLength, size_t(room), format, args...);
        // snprintf returns the length the full text would need. With room 10 and n 14 only 9
        // characters were stored, so the length grows by 9.
        if (n > 0)
            in_.traceLength += n < room ? n : room - 1;
    }
    SceneInstruction &in_;
    bool on_;
};

// Stores a value in the slot its letter names. `index` is the running numeric index.
void StoreInt(SceneInstruction &in, char letter, int &index, int16_t value) {
    if (letter == 'S') {
        std::snprintf(in.text, sizeof in.text, "%d", value);
        return;
    }
    if (index < kMaxNumericArgs) {
        if (letter == 'R')
            in.reals[index] = static_cast<float>(value);
        else
            in.ints[index] = value;
    }
    ++index;
}

void StoreReal(SceneInstruction &in, char letter, int &index, float value) {
    if (letter == 'S') {
        std::snprintf(in.text, sizeof in.text, "%g", static_cast<double>(value));
        return;
    }
    if (index < kMaxNumericArgs) {
        if (letter == 'R') {
            in.reals[index] = value;
        } else {
            // Out-of-range reals have no defined integer: they give 0.
            const bool fits = value > -32769.0f && value < 32768.0f;
            // The cast cuts toward zero, so -32768.5 still fits as -32768 and 32767.9 as 32767.
            in.ints[index] = fits ? static_cast<int16_t>(value) : 0;
        }
    }
    ++index;
}

// Serves string payloads and variable texts alike, so numbers held as text are parsed here: "12"
// in an N slot becomes 12.
void StoreText(SceneInstruction &in, char letter, int &index, const char *text) {
    if (letter == 'S') {
        // Copying the buffer onto itself would be an overlapping strncpy, which is undefined.
        // strncpy also omits the NUL when the source fills the room.
        if (text != in.text) {
            std::strncpy(in.text, text, kStringRoom);
            in.text[kStringRoom] = '\0';
        }
        return;
    }
    if (index < kMaxNumericArgs) {
        if (letter == 'R')
            in.reals[index] = TextToReal(text);
        else
            in.ints[index] = TextToInt16(text);
    }
    ++index;
}

} // namespace

// Leaves in.start for the caller to set. An unknown code still returns true with only its one or
// two bytes consumed, so the caller decides how to go on.
bool ReadInstruction(const uint8_t *&cursor, const uint8_t *end, VariableList &variables,
                     SceneInstruction &in, bool wantTrace) {
    if (cursor >= end)
        return false;
    // Taken before the read moves the cursor. A single leftover byte 3 would otherwise pass as
    // code 3, a valid command.
    const bool wholeCode = end - cursor >= 2;
    in.code = ReadI16(cursor, end);
    in.resultVar = -1;
    in.hasObject = false;
    in.objectId = 0;
    in.objectKind = 0;
    in.argCount = 0;
    in.text[0] = '\0';
    for (int i = 0; i < kMaxNumericArgs; ++i) {
        in.ints[i] = 0;
        in.reals[i] = 0.0f;
    }
    Trace trace(in, wantTrace);
    const int sigIndex = wholeCode ? SignatureIndex(in.code) : -1;
    in.unknown = sigIndex < 0;
    if (in.unknown)
        return true;

    const bool command = IsCommand(in.code);
    if (command)
        in.resultVar = ReadI16(cursor, end);
    const char *signature = kSignatures[sigIndex];
    in.argCount = ArgumentCount(signature);

    int index = 0;
    const char *letter = signature;
    char scratch[kStringRoom + 1];
    for (int a = 0; a < in.argCount; ++a) {
        while (*letter == ',' || *letter == ' ' || *letter == '(')
            ++letter;
        const char kind = *letter ? *letter : 'N';
        if (*letter)
            ++letter;
        if (!command) {
            // Keywords: bare payloads by letter.
            if (kind == 'S') {
                ReadString(cursor, end, in.text);
                trace.Text(in.text);
            } else if (kind == 'R') {
                const float value = ReadF32(cursor, end);
                StoreReal(in, kind, index, value);
                trace.Real(value);
            } else {
                const int16_t value = ReadI16(cursor, end);
                StoreInt(in, kind, index, value);
                trace.Int(value);
            }
            continue;
        }
        const int16_t tag = ReadI16(cursor, end);
        switch (tag) {
        case TAG_REFERENCE: {
            const int16_t number = ReadI16(cursor, end);
            const char *value = VariableText(variables, number);
            // A missing variable counts as empty text, which gives 0 in a numeric slot.
            StoreText(in, kind, index, value ? value : "");
            break;
        }
        case TAG_INTEGER: {
            const int16_t value = ReadI16(cursor, end);
            StoreInt(in, kind, index, value);
            trace.Int(value);
            break;
        }
        case TAG_REAL: {
            const float value = ReadF32(cursor, end);
            StoreReal(in, kind, index, value);
            trace.Real(value);
            break;
        }
        case TAG_STRING:
            // Goes through scratch because the slot may be numeric, and then in.text must stay
            // untouched.
            ReadString(cursor, end, scratch);
            StoreText(in, kind, index, scratch);
            trace.Text(scratch);
            break;
        default:
            // Later numbers move down a slot: in "N,N" an unknown tag followed by integer 9 puts 9
            // in ints[0] and leaves ints[1] at 0.
            break; // no payload, no value, no index
        }
    }
    if (command && !IsGlobal(in.code)) {
        in.objectId = ReadI16(cursor, end);
        in.objectKind = ReadI16(cursor, end);
        in.hasObject = true;
    }
    return true;
}

} // namespace scene
