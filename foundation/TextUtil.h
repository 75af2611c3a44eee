#pragma once
#include <cstdint>

#include "foundation/TArray.h"

// Text, field and option helpers. Pieces stored in lists are new texts (new[]) that the
// list does not free: FreeTexts frees them and empties the list.

// Option parsers over a list of words (Flag=) and over the command line. Each keeps its
// place for the whole run; the argument of the last option is in gOptListArg / gOptArgvArg
// (null when it has none).
int GetOptList(TArray<char *> &words, const char *letters);
int GetOptArgv(int argc, char **argv, const char *letters, int start);
extern char *gOptListArg;
extern char *gOptArgvArg;
// Puts both parsers back at their start (tests only: the program runs each pass once).
void ResetOptionParsers();

int SplitChar(TArray<char *> &list, const char *text, char separator);
int SplitText(TArray<char *> &list, const char *text, const char *separator);
int SplitAt(TArray<char *> &list, const char *text, char separator);
int SplitFields(TArray<char *> &list, const char *text, char separator);

constexpr int FIELD_SIZE = 128; // the field buffer of GetField, terminator included
const char *GetField(const char *text, int n, char separator, char stop);
int FieldOffset(const char *text, int n, char separator);
int FieldIndex(const char *text, const char *value, char separator, int exact);

int32_t HexToInt(const char *text, int length);
int32_t IntPower(int32_t base, int exponent);
char *ReverseText(char *text);

// The system error box: the text, with the system's text for the code as its caption
// (a negative code stands for the last system error).
void ShowSystemError(const char *text, int code);

// A new copy of a text (new[]); FreeTexts deletes every element of a list and empties it.
char *NewText(const char *text);
void FreeTexts(TArray<char *> &list);
