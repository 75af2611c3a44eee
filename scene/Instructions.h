#pragma once
#include <cstddef>
#include <cstdint>

#include "foundation/TArray.h"

// The compiled form of scene scripts: the instruction table (names, argument signatures,
// which codes take no object, which are keywords) and the reader that decodes one
// instruction from the script content.
//
// An instruction, little-endian and byte-packed:
//   code i16; for commands (0..87) a result variable i16 (-1 none); the arguments; for
//   commands that are not global, the object id i16 and the object kind i16.
//   Command arguments are tagged: i16 tag, then 4 = variable reference (i16 number),
//   5 = integer (i16), 6 = real (f32), 7 = string (bytes up to and including a NUL); any
//   other tag has no payload. Keyword arguments (1000..1018) are bare payloads: N and M an
//   i16, R an f32, S a NUL-terminated string.

namespace scene {

constexpr int kCommandCount = 88;     // codes 0 to 87
constexpr int kKeywordFirst = 1000;   // keyword codes 1000 to 1018
constexpr int kKeywordCount = 19;
constexpr int kSignatureCount = kCommandCount + kKeywordCount; // 107
constexpr int kKeywordSignatureBase = 912; // a keyword's signature is number code - 912
constexpr int kGlobalCodeCount = 28;

constexpr int kMaxNumericArgs = 5;    // the largest signature has five numeric arguments
constexpr int kStringRoom = 515;      // characters of the string argument, NUL not counted
constexpr int kTraceRoom = 2048;

enum ArgumentTag : int16_t {
    TAG_REFERENCE = 4,
    TAG_INTEGER = 5,
    TAG_REAL = 6,
    TAG_STRING = 7,
};

// Command and keyword codes.
enum SceneCode : int16_t {
    CMD_BMP = 0, CMD_IDENT = 1, CMD_CLEAR = 2, CMD_MOVETO = 3, CMD_MOVEY = 4, CMD_MOVEX = 5,
    CMD_FIX = 6, CMD_STEP = 7, CMD_SHOW = 8, CMD_HIDE = 9, CMD_HEIGHT = 10, CMD_WIDTH = 11,
    CMD_FLAT = 12, CMD_NARROW = 13, CMD_SETHEIGHT = 14, CMD_SETWIDTH = 15, CMD_SETFLAT = 16,
    CMD_SETNARROW = 17, CMD_SIZE = 18, CMD_TRUNC = 19, CMD_RESTORE = 20, CMD_SLEEP = 21,
    CMD_AWAKE = 22, CMD_RANDOM = 23, CMD_RANDOM_N = 24, CMD_SETCURSOR = 25, CMD_SHOWHINT = 26,
    CMD_HIDEHINT = 27, CMD_HINT = 28, CMD_BRINGFRONT = 29, CMD_SENDBACK = 30, CMD_INSERT = 31,
    CMD_SETPOS = 32, CMD_SETPOSX = 33, CMD_SETPOSY = 34, CMD_METRIXLIN = 35,
    CMD_METRIXEXP = 36, CMD_TAG = 37, CMD_ALEA = 38, CMD_ALEATERMINATE = 39, CMD_ZOOM = 40,
    CMD_ZOOMBMP = 41, CMD_LOAD = 42, CMD_LOAD_AT = 43, CMD_COLOR = 44, CMD_UPDATE = 45,
    CMD_SAVETOFILE = 46, CMD_SETOPAQUE = 47, CMD_SETTRANSPARENT = 48, CMD_FADETO = 49,
    CMD_FADEBACK = 50, CMD_MASK = 51, CMD_MASK_FRAMES = 52, CMD_GAUGECREATEH = 53,
    CMD_GAUGECREATEV = 54, CMD_GAUGEDELETE = 55, CMD_GAUGETRACKBAR = 56, CMD_DISPLAY = 57,
    CMD_DISPLAYSTRETCH = 58, CMD_DISPLAYZOOM = 59, CMD_SHOWMASK = 60, CMD_HIDEMASK = 61,
    CMD_CLEARALLAVI = 62, CMD_CLEARALLBMP = 63, CMD_CLEARALLMASK = 64, CMD_SUSPEND = 65,
    CMD_CURSOR = 66, CMD_HIDECURSOR = 67, CMD_SHOWCURSOR = 68, CMD_CLIPCURSOR = 69,
    CMD_CLIPCURSOR_OFF = 70, CMD_CURSORPOS = 71, CMD_PLAY = 72, CMD_SYNC = 73, CMD_EXIT = 74,
    CMD_DIALOGBOX = 75, CMD_DIALOGBOX_AT = 76, CMD_READMESSAGE = 77, CMD_READMESSAGE_IN = 78,
    CMD_CALL = 79, CMD_CALLBACK = 80, CMD_AVI = 81, CMD_AVI_MODE = 82, CMD_TIMER = 83,
    CMD_REFRESH = 84, CMD_SWAP = 85, CMD_READMETRIXVALUE = 86, CMD_BMPEXIST = 87,

    KW_IF = 1000, KW_ENDIF = 1001, KW_THEN = 1002, KW_ELSE = 1003, KW_SWITCH = 1004,
    KW_ENDSWITCH = 1005, KW_CASE = 1006, KW_ENDCASE = 1007, KW_LOOP = 1008, KW_ENDLOOP = 1009,
    KW_SYNCLOOP = 1010, KW_ENDSYNCLOOP = 1011, KW_GOTO = 1012, KW_NOP = 1013,
    KW_TAGENTETE = 1014, KW_TAGEPITETE = 1015, KW_SYMBOL = 1016, KW_INFO = 1017,
    KW_NUMLINE = 1018,
};

// The static command tables, in code order: signature i belongs to command i (0..87) or to
// keyword 912 + i (88..106). Signatures are letters separated by commas, empty for none.
extern const char *const kSignatures[kSignatureCount];
extern const char *const kCodeNames[kSignatureCount];
extern const int kGlobalCodes[kGlobalCodeCount];
extern const int kKeywordCodes[kKeywordCount];

bool IsCommand(int code);
bool IsKeyword(int code);
bool IsGlobal(int code); // a command that carries no object id and kind
// Position in the signature table, -1 for an unknown code.
int SignatureIndex(int code);
const char *CodeName(int code);      // "" for an unknown code
const char *CodeSignature(int code); // "" for an unknown code
// 0 for an empty signature, else 1 plus the commas before its end or a ')'.
int ArgumentCount(const char *signature);

// What a reference resolves against: the variables of the current call depth.
using VariableList = TArray<char *>;

// Text of variable n (from 1) of a list; null when there is no such variable.
const char *VariableText(VariableList &list, int n);

// A text as a decimal integer the way references read it: leading blanks and a sign, digits
// up to the first non-digit, no digits give 0; the result truncated to 16 bits.
int16_t TextToInt16(const char *text);
float TextToReal(const char *text);

// One decoded instruction.
struct SceneInstruction {
    int32_t start = 0;        // script position of its first byte
    int16_t code = 0;
    int16_t resultVar = -1;
    int16_t ints[kMaxNumericArgs] = {};
    float reals[kMaxNumericArgs] = {};
    char text[kStringRoom + 1] = {};
    int16_t objectId = 0;
    int16_t objectKind = 0;
    bool hasObject = false;
    bool unknown = false;     // code outside the table, or cut short to one byte
    int argCount = 0;
    char trace[kTraceRoom] = {}; // the literal arguments, each followed by a blank
    int traceLength = 0;

    // Integer slot i as the unsigned 16-bit script position it names (jump targets).
    uint32_t Target(int i) const { return static_cast<uint16_t>(ints[i]); }
};

// Reads one instruction from [*cursor, end). False when no byte is left (the end of the
// script). Every field is limited by `end`: a field cut short takes only the bytes that are
// there. On return *cursor stands behind what was read. Trace text is built only when asked.
bool ReadInstruction(const uint8_t *&cursor, const uint8_t *end, VariableList &variables,
                     SceneInstruction &out, bool wantTrace);

} // namespace scene
