/*
 * Parses option letters, splits texts into lists and picks out single fields, with small number
 * and text helpers beside them. The two option parsers share NextOption, but each keeps its place
 * in its own OptState between calls, so a second scan needs ResetOptionParsers. The splitters
 * store copies made by Append, which FreeTexts deletes. GetField answers from one static buffer,
 * which SplitFields and FieldIndex overwrite too.
 */
#include "foundation/TextUtil.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/files/Errors.h"
#include "platform/files/SystemBox.h"

// Each points into the caller's own words, not at a copy, and is null when the last option had no
// argument.
char *gOptListArg = nullptr;
char *gOptArgvArg = nullptr;

namespace {

// The state of one option parser.
struct OptState {
    int index;
    char *position = nullptr;
    char switchChar = 0;
    const int first;
    explicit OptState(int start) : index(start), first(start) {}
    void Reset() {
        index = first;
        position = nullptr;
        switchChar = 0;
    }
};

OptState gListState(0);
OptState gArgvState(1);

char *WordAt(char *word, int start) {
    static char empty[1] = {'\0'};
    if (!word)
        return empty;
    const size_t length = std::strlen(word);
    return start > 0 && size_t(start) > length ? word + length : word + (start > 0 ? start : 0);
}

// One step of either parser; `words(i)` gives word i, `keepOnUnknown` is the command-line
// behaviour of staying inside a word after an unknown letter.
template <class Words>
int NextOption(OptState &st, int count, Words words, const char *letters, int start,
               bool keepOnUnknown, char *&argument) {
    argument = nullptr;
    if (!letters)
        letters = "";
    // The first option word fixes the switch character for the whole scan: after "-a", a word "/b"
    // ends the options.
    if (!st.switchChar) {
        if (st.index >= count)
            return -1;
        const char c = *WordAt(words(st.index), start);
        if (c != '-' && c != '/')
            return -1;
        st.switchChar = c;
    }
    if (st.index >= count)
        return -1;
    if (!st.position) {
        char *word = WordAt(words(st.index), start);
        if (word[0] != st.switchChar)
            return -1;
        // A doubled switch such as "--" ends the options and is itself skipped, so index stands on
        // the word after it.
        if (word[1] == st.switchChar) {
            ++st.index;
            return -1;
        }
        st.position = word + 1;
    }
    const char c = *st.position++;
    if (c == '\0') {
        ++st.index;
        st.position = nullptr;
        return -1;
    }
    const char *letter = c == ':' ? nullptr : std::strchr(letters, c);
    if (!letter) {
        if (!keepOnUnknown) {
            ++st.index;
            st.position = nullptr;
        }
        return '?';
    }
    // For "f:", both "-fname" and "-f name" give the argument "name"; "-f" as the last word gives
    // '?'.
    if (letter[1] == ':') {
        char *rest = st.position;
        ++st.index;
        st.position = nullptr;
        if (*rest) {
            argument = rest;
        } else {
            if (st.index >= count)
                return '?';
            argument = WordAt(words(st.index), start);
            ++st.index;
        }
        return static_cast<unsigned char>(c);
    }
    if (*st.position == '\0') {
        ++st.index;
        st.position = nullptr;
    }
    return static_cast<unsigned char>(c);
}

// The list takes the new text over and FreeTexts frees it later; when the list refuses it, it is
// deleted here.
int Append(TArray<char *> &list, const char *text, size_t length) {
    char *piece = new char[length + 1];
    std::memcpy(piece, text, length);
    piece[length] = '\0';
    if (list.Insert(static_cast<int32_t>(list.Count()), piece) < 0) {
        delete[] piece;
        return -1;
    }
    return 0;
}

char gField[FIELD_SIZE];

} // namespace

int GetOptList(TArray<char *> &words, const char *letters) {
    return NextOption(
        gListState, static_cast<int>(words.Count()), [&](int i) { return words.At(i); },
        letters, 0, false, gOptListArg);
}

int GetOptArgv(int argc, char **argv, const char *letters, int start) {
    return NextOption(
        gArgvState, argv ? argc : 0, [&](int i) { return argv[i]; }, letters, start, true,
        gOptArgvArg);
}

void ResetOptionParsers() {
    gListState.Reset();
    gArgvState.Reset();
    gOptListArg = gOptArgvArg = nullptr;
}

// Clear drops the pointers without freeing them, so a list still holding owned texts must go
// through FreeTexts first. Inner empty pieces are kept and a trailing one is not: "a;;b;" gives
// "a", "" and "b".
int SplitChar(TArray<char *> &list, const char *text, char separator) {
    list.Clear();
    if (!text || !*text)
        return 0;
    if (separator == '\0') {
        Append(list, text, std::strlen(text));
        return static_cast<int>(list.Count());
    }
    const char *rest = text;
    while (const char *hit = std::strchr(rest, separator)) {
        Append(list, rest, static_cast<size_t>(hit - rest));
        rest = hit + 1;
    }
    if (*rest)
        Append(list, rest, std::strlen(rest));
    return static_cast<int>(list.Count());
}

int SplitText(TArray<char *> &list, const char *text, const char *separator) {
    list.Clear();
    if (!text || !*text)
        return 0;
    if (!separator || !*separator) {
        Append(list, text, std::strlen(text));
        return static_cast<int>(list.Count());
    }
    const size_t step = std::strlen(separator);
    const char *rest = text;
    while (const char *hit = std::strstr(rest, separator)) {
        Append(list, rest, static_cast<size_t>(hit - rest));
        rest = hit + step;
    }
    if (*rest)
        Append(list, rest, std::strlen(rest));
    return static_cast<int>(list.Count());
}

// Unlike the two splitters above, this adds to what the list holds and drops empty pieces: "a;;b"
// gives "a" and "b". Long pieces are cut to FIELD_SIZE - 1 characters.
int SplitAt(TArray<char *> &list, const char *text, char separator) {
    if (text) {
        const char *p = text;
        while (*p) {
            const char *end = p;
            while (*end && *end != separator)
                ++end;
            if (end > p) {
                const size_t length = static_cast<size_t>(end - p);
                Append(list, p, length < FIELD_SIZE ? length : FIELD_SIZE - 1);
            }
            p = *end ? end + 1 : end;
        }
    }
    return static_cast<int>(list.Count());
}

// Counts from 0: in "[a][b]" with '[' field 0 starts at 0, field 1 at 1 and field 2 at 4. Fewer
// separators than asked for give -1.
int FieldOffset(const char *text, int n, char separator) {
    if (!text || n < 0)
        return -1;
    int position = 0;
    for (int i = 0; i < n; ++i) {
        const char *hit = separator ? std::strchr(text + position, separator) : nullptr;
        if (!hit)
            return -1;
        position = static_cast<int>(hit - text) + 1;
    }
    return position;
}

// The field runs to the stop character, not to the next separator: with '[' and ']' field 2 of
// "[a][b]" is "b". The result lives in gField until the next call, and a missing field looks the
// same as an empty one.
const char *GetField(const char *text, int n, char separator, char stop) {
    gField[0] = '\0';
    const int position = FieldOffset(text, n, separator);
    if (position < 0)
        return gField;
    const char *p = text + position;
    size_t length = 0;
    while (p[length] && p[length] != stop && length < FIELD_SIZE - 1)
        ++length;
    std::memcpy(gField, p, length);
    gField[length] = '\0';
    return gField;
}

// Starts at 1 because field 0 is what stands before the first separator. The first empty field
// ends the list, so "[a][][b]" adds just "a".
int SplitFields(TArray<char *> &list, const char *text, char separator) {
    for (int n = 1;; ++n) {
        const char *field = GetField(text, n, separator, ']');
        if (!*field)
            break;
        Append(list, field, std::strlen(field));
    }
    return static_cast<int>(list.Count());
}

int FieldIndex(const char *text, const char *value, char separator, int exact) {
    if (!value)
        value = "";
    for (int n = 1;; ++n) {
        const char *field = GetField(text, n, separator, ']');
        // The comparison comes before the test for the end, so an empty value finds the first
        // empty or absent field: 3 in "[a][b]".
        const bool equal =
            exact ? std::strcmp(field, value) == 0 : strcasecmp(field, value) == 0;
        if (equal)
            return n;
        if (!*field)
            return -1;
    }
}

int32_t HexToInt(const char *text, int length) {
    if (!text)
        return 0;
    if (length <= 0)
        length = static_cast<int>(std::strlen(text));
    if (std::strlen(text) >= 3 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text += 2;
        length -= 2;
    }
    // Unsigned sums wrap, so "FFFFFFFF" becomes -1. The remaining length sets each digit's weight:
    // "1F" with length 2 is 16 + 15 = 31, with length 4 it is 4096 + 3840 = 7936.
    uint32_t value = 0;
    for (; *text && length != 0; ++text) {
        const char c = *text;
        uint32_t digit;
        if (c >= '0' && c <= '9')
            digit = static_cast<uint32_t>(c - '0');
        else if (c >= 'a' && c <= 'f')
            digit = static_cast<uint32_t>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            digit = static_cast<uint32_t>(c - 'A' + 10);
        else
            return 0;
        --length;
        value += digit * static_cast<uint32_t>(IntPower(16, length));
    }
    return static_cast<int32_t>(value);
}

int32_t IntPower(int32_t base, int exponent) {
    uint32_t value = 1;
    for (int i = 0; i < exponent; ++i)
        value *= static_cast<uint32_t>(base);
    return static_cast<int32_t>(value);
}

char *ReverseText(char *text) {
    if (!text)
        return text;
    // j is one past the last character still to swap, which keeps the test right for an empty
    // text, where j - 1 would wrap.
    for (size_t i = 0, j = std::strlen(text); i + 1 < j; ++i, --j) {
        const char c = text[i];
        text[i] = text[j - 1];
        text[j - 1] = c;
    }
    return text;
}

void ShowSystemError(const char *text, int code) {
    // A negative code asks for the system's last error, which is read first because later calls
    // may change it.
    const uint32_t error = code < 0 ? platform::GetLastError() : static_cast<uint32_t>(code);
    std::string caption = platform::ErrorText(error);
    if (caption.empty())
        caption = "Error " + std::to_string(error);
    platform::ShowSystemBox(text ? text : "", caption.c_str(), platform::BOX_ICON_ERROR,
                            platform::BOX_OK);
}

char *NewText(const char *text) {
    if (!text)
        text = "";
    const size_t length = std::strlen(text);
    char *copy = new char[length + 1];
    std::memcpy(copy, text, length + 1);
    return copy;
}

// The texts must come from new char[], as those of NewText and Append do; a null entry is no
// problem for delete[].
void FreeTexts(TArray<char *> &list) {
    for (uint32_t i = 0; i < list.Count(); ++i)
        delete[] list.At(static_cast<int32_t>(i));
    list.Clear();
}
