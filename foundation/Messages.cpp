/*
 * Reads numbered messages from a catalogue file and builds finished texts from them. Opening
 * checks the offset table against the file size before any entry is used, and follows a
 * one-message catalogue to the one it names. A text then passes from GetRaw (read or cached,
 * unscrambled, checked) through Expand (references to other messages) to GetTextArgs (arguments,
 * conversion lines, markup). These steps share textBuffer, so a returned text lasts until the next
 * call that fills it. otherText holds what was last fetched from another file.
 */
#include "foundation/Messages.h"

#include "foundation/BFile.h"
#include "foundation/Crypt.h"
#include "foundation/TextUtil.h"
#include "platform/files/Errors.h"
#include "platform/files/FileSystem.h"
#include "platform/files/Path.h"
#include "platform/files/SystemBox.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

using catalogue::GetU32;

namespace {

constexpr int kFileMode = BF_EXISTING | BF_BINARY; // 160: an existing file, no translation
constexpr int kShare = 64;
// Catalogues that name each other would otherwise be opened in turn without end.
constexpr int kMaxRedirects = 8;

// Copies at most size - 1 characters and terminates; false when the text did not fit.
bool CopyText(char *dst, size_t size, const char *src)
{
    size_t n = std::strlen(src);
    bool fits = n < size;
    if (!fits)
        n = size - 1;
    std::memcpy(dst, src, n);
    dst[n] = '\0';
    return fits;
}

// The caller frees the copy with delete[]. The source needs no terminator, since the length is
// given.
char *NewCopy(const char *text, size_t length)
{
    char *copy = new char[length + 1];
    std::memcpy(copy, text, length);
    copy[length] = '\0';
    return copy;
}

bool IsSeparator(char c) { return platform::IsPathSeparator(c); }

// isspace is undefined for negative values, which a plain char from 0x80 up can have.
bool IsBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// A decimal number as scanf's "%d" reads it (white space, a sign, digits), saturated to 32 bits.
bool ScanNumber(const char *&p, int32_t &value)
{
    // Works on a copy of the pointer, so p stays where it was when no number is found.
    const char *q = p;
    while (IsBlank(*q))
        ++q;
    bool negative = false;
    if (*q == '+' || *q == '-')
        negative = *q++ == '-';
    if (*q < '0' || *q > '9')
        return false;
    int64_t v = 0;
    while (*q >= '0' && *q <= '9') {
        // Growth stops beyond INT32_MAX, which keeps v far inside 64 bits; the remaining digits
        // are still skipped. "99999999999" ends as 2147483647.
        if (v <= INT32_MAX)
            v = v * 10 + (*q - '0');
        ++q;
    }
    if (negative)
        v = -v;
    value = static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
    p = q;
    return true;
}

// What follows "%@[" or "%#[": a word and, after white space, a number (the named form), else
// a number alone. The word keeps at most size - 1 characters.
struct Reference {
    bool named = false;
    bool hasNumber = false;
    int32_t number = -1;
};

Reference ScanReference(const char *p, char *name, size_t size)
{
    Reference r;
    name[0] = '\0';
    const char *q = p;
    while (IsBlank(*q))
        ++q;
    if (*q) {
        const char *word = q;
        // The word runs to the next blank, even across a ']'. "help 12]" is the named form with
        // number 12. In "12]" no number follows the word, so the second attempt below reads 12
        // from the start.
        while (*q && !IsBlank(*q))
            ++q;
        size_t n = std::min(static_cast<size_t>(q - word), size - 1);
        std::memcpy(name, word, n);
        name[n] = '\0';
        int32_t number;
        if (q != word && ScanNumber(q, number)) {
            r.named = true;
            r.hasNumber = true;
            r.number = number;
            return r;
        }
    }
    // The word was not a name after all, so callers must not find it in the buffer.
    name[0] = '\0';
    q = p;
    int32_t number;
    if (ScanNumber(q, number)) {
        r.hasNumber = true;
        r.number = number;
    }
    return r;
}

// A path with "." and ".." components taken out as the system's path rules do.
std::string NormalizePath(const std::string &path)
{
    bool absolute = !path.empty() && path[0] == '/';
    std::vector<std::string> parts;
    size_t i = 0;
    while (i <= path.size()) {
        size_t end = i;
        while (end < path.size() && !IsSeparator(path[end]))
            ++end;
        std::string part = path.substr(i, end - i);
        i = end + 1;
        if (part.empty() || part == ".")
            continue;
        // ".." removes the part before it. With nothing left to remove, a relative path keeps it
        // and an absolute one drops it: "/a/../../b" gives "/b", while "../b" stays.
        if (part == ".." && !parts.empty() && parts.back() != "..")
            parts.pop_back();
        else if (part != ".." || !absolute)
            parts.push_back(part);
    }
    char sep = absolute ? '/' : '\\';
    std::string out = absolute ? "/" : "";
    for (size_t k = 0; k < parts.size(); ++k) {
        if (k)
            out += sep;
        out += parts[k];
    }
    return out;
}

// The program path with its file name's extension replaced (a '.' in a folder does not count).
std::string ProgramPathWithExtension(const char *extension)
{
    const std::string &self = platform::ProgramPath();
    if (self.empty())
        return "";
    size_t nameStart = 0;
    for (size_t i = 0; i < self.size(); ++i)
        if (IsSeparator(self[i]))
            nameStart = i + 1;
    size_t dot = self.rfind('.');
    std::string base = self;
    if (dot != std::string::npos && dot >= nameStart)
        base.resize(dot);
    return base + extension;
}

// Completes a relative catalogue path from the program's own path: its folder before the
// path's folder, its name for a missing name, ".MSG" for a missing extension.
bool CompletePath(const std::string &given, std::string &full)
{
    // An absolute path is taken as it stands, without a default name or extension.
    if (!given.empty() && given[0] == '/') {
        full = given;
        return true;
    }
    const std::string &self = platform::ProgramPath();
    if (self.empty())
        return false;
    size_t selfSep = std::string::npos;
    for (size_t i = 0; i < self.size(); ++i)
        if (IsSeparator(self[i]))
            selfSep = i;
    std::string selfFolder = selfSep == std::string::npos ? "" : self.substr(0, selfSep);
    std::string selfName = selfSep == std::string::npos ? self : self.substr(selfSep + 1);
    size_t selfDot = selfName.rfind('.');
    if (selfDot != std::string::npos)
        selfName.resize(selfDot);

    size_t sep = std::string::npos;
    for (size_t i = 0; i < given.size(); ++i)
        if (IsSeparator(given[i]))
            sep = i;
    std::string folder = sep == std::string::npos ? "" : given.substr(0, sep + 1);
    std::string name = sep == std::string::npos ? given : given.substr(sep + 1);
    size_t dot = name.rfind('.');
    std::string base = dot == std::string::npos ? name : name.substr(0, dot);
    std::string ext = dot == std::string::npos ? "" : name.substr(dot);
    if (base.empty())
        base = selfName;
    if (ext.empty())
        ext = ".MSG";
    // For the program "/opt/app/tool" the path "de/" becomes "/opt/app/de/tool.MSG", and
    // "de/x.dat" becomes "/opt/app/de/x.dat".
    full = selfFolder + "/" + folder + base + ext;
    return true;
}

} // namespace

// The buffer must hold NAME_SIZE characters. A name without a '.' gives the empty text.
char *FileBaseName(const char *name, char *buffer)
{
    buffer[0] = '\0';
    const char *dot = name ? std::strrchr(name, '.') : nullptr;
    if (dot) {
        size_t n = std::min(static_cast<size_t>(dot - name), TMessages::NAME_SIZE - 1);
        std::memcpy(buffer, name, n);
        buffer[n] = '\0';
    }
    return buffer;
}

TMessages::TMessages(const char *path, int32_t modulus) { Open(path, modulus); }

TMessages::TMessages(int32_t modulus)
{
    std::string self = ProgramPathWithExtension(".MSG");
    if (self.empty()) {
        state = STATE_NO_PROGRAM_PATH;
        return;
    }
    Open(self.c_str(), modulus);
}

// Close leaves the argument formats and the span fonts alone, so they are freed here.
TMessages::~TMessages()
{
    Close();
    delete cacheKeys;
    cacheKeys = nullptr;
    FreeTrailerFormats();
    FreeSpanFonts();
}

bool TMessages::Open(const char *path, int32_t modulus) { return OpenChain(path, modulus, 0); }

// Starts from a closed reader and resets options, formats, font and redirect name, so settings
// made before opening are lost. Depth counts the redirects followed so far. The early returns for
// a missing or unopenable file leave the state at the STATE_CLOSED that Close set.
bool TMessages::OpenChain(const char *path, int32_t modulus, int depth)
{
    // The path may be this reader's own redirect name, which the reset below empties.
    const std::string given = path ? path : "";
    Close();
    bufferSize = BUFFER_SIZE;
    checkModulus = modulus;
    options = 0;
    FreeTrailerFormats();
    formatTable = nullptr;
    formatCount = 0;
    longestEntry = 0;
    messageCount = 0;
    std::memset(header, 0, sizeof header);
    redirectName[0] = '\0';
    conversionLine = 0;
    textBuffer = new char[bufferSize + 1]();
    SetFont(0, 0, 8, "MS Sans Serif");

    if (given.empty() || !platform::FileExists(given)) {
        // ReportError with code -1 shows the last error, so that has to be set first.
        platform::SetLastError(platform::ERROR_FILE_NOT_FOUND);
        ReportError(given.c_str(), -1);
        return false;
    }
    std::string full;
    if (!CompletePath(given, full)) {
        state = STATE_NO_PROGRAM_PATH;
        return false;
    }
    file = new TBFile();
    if (!file->Open(full.c_str(), kFileMode, kShare)) {
        delete file;
        file = nullptr;
        return false;
    }
    if (!ReadIndex()) {
        // The file stays open but the index goes. With a message count of 0, GetRaw then answers
        // every number with the empty text.
        state = STATE_CORRUPT;
        messageCount = 0;
        delete[] offsets;
        offsets = nullptr;
        longestEntry = 0;
    }
    if (longestEntry >= BUFFER_SIZE)
        GrowBuffer(longestEntry);
    cacheKeys = new TArray<unsigned int>(TArray<unsigned int>::UNIQUE, messageCount);
    cachedTexts.Init(std::max<uint32_t>(messageCount, 10));
    // -1 marks a message that is not cached.
    cachePosition_.assign(messageCount, -1);

    // A one-message catalogue may name the catalogue that stands in its place.
    if (messageCount == 1 && depth < kMaxRedirects) {
        // Run for its side effect: a reference with a name and a negative number stores a path in
        // redirectName. The text itself is thrown away.
        delete[] Expand(0);
        if (redirectName[0] != '\0') {
            const std::string target = redirectName;
            return OpenChain(target.c_str(), 0, depth + 1);
        }
    }
    if (state == STATE_OPEN)
        LoadArgFormats();
    return state == STATE_OPEN;
}

// Header, offset table and check values; false when they do not describe the file.
bool TMessages::ReadIndex()
{
    state = STATE_OPEN;
    fileSize_ = file->Size();
    unsigned char head[catalogue::kHeaderSize];
    if (fileSize_ < static_cast<int64_t>(catalogue::kHeaderSize) ||
        file->ReadAt(head, catalogue::kHeaderSize, 1, 0, 0) != static_cast<int32_t>(catalogue::kHeaderSize))
        return false;
    for (int i = 0; i < 6; ++i)
        header[i] = GetU32(head + 4 * i);
    const uint64_t size = static_cast<uint64_t>(fileSize_);
    // The upper half of the first header word is the position of the offset table; the lower half
    // holds the version that CheckVersion reads.
    const uint64_t table = header[0] >> 16;
    unsigned char word[4];
    if (table < catalogue::kHeaderSize || table + 4 > size ||
        file->ReadAt(word, 4, 1, static_cast<int32_t>(table), 0) != 4)
        return false;
    const uint64_t first = GetU32(word);
    // The first message starts where the table ends, so its offset also gives the table's size. A
    // table at 32 with first offset 48 has 4 offsets and thus 3 messages, the last offset marking
    // the end of the last message. At least one offset is required, or the count minus 1 would
    // wrap.
    if (first < table + 4 || (first - table) % 4 != 0 || first > size)
        return false;
    const uint32_t entries = static_cast<uint32_t>((first - table) / 4);
    offsets = new uint32_t[entries];
    const int32_t tableBytes = static_cast<int32_t>(entries * 4);
    if (file->ReadAt(offsets, tableBytes, 1, static_cast<int32_t>(table), 0) != tableBytes)
        return false;
    for (uint32_t i = 0; i < entries; ++i)
        offsets[i] = GetU32(reinterpret_cast<unsigned char *>(offsets + i));
    const uint32_t n = entries - 1;
    for (uint32_t i = 0; i < n; ++i) {
        // The order is tested first, because the unsigned difference would wrap for a falling
        // pair. The minimum length lets GetRaw subtract the fixed part without a check of its own.
        if (offsets[i] > offsets[i + 1] || offsets[i + 1] - offsets[i] < catalogue::kEntryFixedPart ||
            offsets[i + 1] > size)
            return false;
        longestEntry = std::max(longestEntry, offsets[i + 1] - offsets[i]);
    }
    const uint64_t end = offsets[n];
    if (end > size)
        return false;
    if (size > end && size - end < catalogue::kTrailerHeadSize)
        return false; // a trailer head cut short
    // A trailer with the known id must fit into the file. Other bytes after the messages are
    // accepted as they are.
    if (end + catalogue::kTrailerHeadSize <= size) {
        unsigned char trailer[catalogue::kTrailerHeadSize];
        if (file->ReadAt(trailer, sizeof trailer, 1, static_cast<int32_t>(end), 0) == sizeof trailer &&
            GetU32(trailer) == catalogue::kTrailerId &&
            GetU32(trailer + 4) > size - end - catalogue::kTrailerHeadSize)
            return false;
    }
    messageCount = n;
    return true;
}

void TMessages::Close()
{
    delete file;
    file = nullptr;
    delete[] textBuffer;
    textBuffer = nullptr;
    bufferSize = 0;
    delete[] otherText;
    otherText = nullptr;
    delete[] offsets;
    offsets = nullptr;
    // UncacheAll works through cacheKeys and cachePosition_, so it has to run before either of
    // them goes.
    if (cacheKeys) {
        UncacheAll();
        delete cacheKeys;
        cacheKeys = nullptr;
    }
    cachePosition_.clear();
    messageCount = 0;
    longestEntry = 0;
    fileSize_ = 0;
    state = STATE_CLOSED;
}

// Makes a buffer when there is none, so it also works on a closed reader.
void TMessages::SetText(const char *text, size_t length)
{
    if (textBuffer == nullptr || length + 1 > bufferSize) {
        if (textBuffer == nullptr) {
            bufferSize = BUFFER_SIZE;
            textBuffer = new char[bufferSize + 1]();
        }
        if (length + 1 > bufferSize)
            GrowBuffer(static_cast<uint32_t>(length));
    }
    // memmove, because the text may be part of the buffer itself.
    std::memmove(textBuffer, text, length);
    textBuffer[length] = '\0';
}

// Leaves the message in textBuffer and returns that, overwriting the previous text. Callers that
// need two messages at once must copy the first, as Expand does. A number out of range gives the
// empty text, not null.
const char *TMessages::GetRaw(uint32_t n)
{
    if (n >= messageCount || offsets == nullptr) {
        SetText("", 0);
        return textBuffer;
    }
    int32_t cached = cachePosition_[n];
    // Cached texts were unscrambled and checked when they were stored, so neither is repeated.
    if (cached >= 0) {
        const char *text = cachedTexts.At(cached);
        SetText(text, std::strlen(text));
    } else {
        const uint32_t length = offsets[n + 1] - offsets[n];
        const uint32_t textLength = length - catalogue::kEntryFixedPart;
        if (textBuffer == nullptr || length + 1 > bufferSize) {
            // Empties the buffer first, so that GrowBuffer does not carry over the old text.
            SetText("", 0);
            GrowBuffer(length);
        }
        std::memset(textBuffer, 0, length + 1);
        file->ReadAt(textBuffer, static_cast<int32_t>(length), 1, static_cast<int32_t>(offsets[n]), 0);
        // The check value is the last four bytes of the entry. It is read before the terminator is
        // written into the fixed part behind the text.
        const uint32_t check = GetU32(reinterpret_cast<unsigned char *>(textBuffer) + length - 4);
        textBuffer[textLength] = '\0';
        const int32_t key = ScrambleKey();
        if (key != 0) {
            TCrypt crypt(key);
            const char *plain = crypt.Unscramble(textBuffer, textLength);
            // The plain text lives in crypt's buffer and must be copied out before crypt goes out
            // of scope.
            std::memcpy(textBuffer, plain, textLength);
        }
        if (checkModulus != 0 &&
            HashText(textBuffer, static_cast<uint32_t>(checkModulus)) != check)
            std::memset(textBuffer, 0xFF, std::strlen(textBuffer));
    }
    if (!(options & OPT_KEEP_CR))
        RemoveCR(textBuffer);
    return textBuffer;
}

uint32_t TMessages::EntryLength(uint32_t n) const
{
    return n < messageCount && offsets ? offsets[n + 1] - offsets[n] : 0;
}

// cachedTexts and cacheKeys run in parallel: index i holds a text and its message number, and
// cachePosition_ leads from the number back to i. If the second insertion fails, the first is
// undone to keep them in step.
void TMessages::Cache(uint32_t n)
{
    if (cacheKeys == nullptr || n >= messageCount || cachePosition_[n] >= 0)
        return;
    const char *raw = GetRaw(n);
    // The copy is taken after GetRaw's CR removal, so a later change of OPT_KEEP_CR does not bring
    // the CRs back.
    char *copy = NewCopy(raw, std::strlen(raw));
    const int32_t at = static_cast<int32_t>(cachedTexts.Count());
    if (cachedTexts.Insert(at, copy) < 0) {
        delete[] copy;
        return;
    }
    if (cacheKeys->Insert(at, n) < 0) {
        cachedTexts.Remove(at);
        delete[] copy;
        return;
    }
    cachePosition_[n] = at;
}

void TMessages::CacheAll()
{
    for (uint32_t i = 0; i < messageCount; ++i)
        Cache(i);
}

void TMessages::Uncache(uint32_t n)
{
    if (cacheKeys == nullptr || n >= cachePosition_.size() || cachePosition_[n] < 0)
        return;
    const int32_t at = cachePosition_[n];
    delete[] cachedTexts.At(at);
    cachedTexts.Remove(at);
    cacheKeys->Remove(at);
    cachePosition_[n] = -1;
    // Removal moves the later entries down by one, so their positions are written anew. With keys
    // 5, 8, 2, removing 5 gives 8 position 0 and 2 position 1.
    for (uint32_t j = static_cast<uint32_t>(at); j < cacheKeys->Count(); ++j)
        cachePosition_[cacheKeys->At(static_cast<int32_t>(j))] = static_cast<int32_t>(j);
}

void TMessages::UncacheAll()
{
    // Goes from the last entry back, so that nothing has to be moved.
    while (cacheKeys && cacheKeys->Count() > 0)
        Uncache(cacheKeys->At(static_cast<int32_t>(cacheKeys->Count() - 1)));
}

// The table must end with a null pointer, which is how its length is found. The pointer alone is
// kept, so the table has to outlive its use here.
void TMessages::SetArgFormats(const char *const *table)
{
    formatTable = table;
    formatCount = 0;
    if (table)
        while (table[formatCount])
            ++formatCount;
}

void TMessages::FreeTrailerFormats()
{
    // The formats point into trailerBlock_, so they are cleared together with it.
    for (char *&f : trailerFormats)
        f = nullptr;
    delete[] trailerBlock_;
    trailerBlock_ = nullptr;
}

// The trailer begins where the last message ends. Id and length are stored even when the id is not
// the one asked for, so the return value decides whether they may be used.
bool TMessages::FindTrailer(int32_t id)
{
    trailerId = 0;
    trailerLength = 0;
    if (file == nullptr || offsets == nullptr)
        return false;
    unsigned char head[catalogue::kTrailerHeadSize];
    if (file->ReadAt(head, sizeof head, 1, static_cast<int32_t>(offsets[messageCount]), 0) != sizeof head)
        return false;
    trailerId = static_cast<int32_t>(GetU32(head));
    trailerLength = GetU32(head + 4);
    return trailerId == id;
}

void TMessages::LoadArgFormats()
{
    FreeTrailerFormats();
    formatCount = 0;
    if (FindTrailer(static_cast<int32_t>(catalogue::kTrailerId))) {
        const uint64_t start = uint64_t(offsets[messageCount]) + catalogue::kTrailerHeadSize;
        // The length stated in the trailer is cut to what the file has left, which also bounds the
        // allocation.
        const uint64_t room = static_cast<uint64_t>(fileSize_) > start ? static_cast<uint64_t>(fileSize_) - start : 0;
        const uint32_t length = static_cast<uint32_t>(std::min<uint64_t>(trailerLength, room));
        char *block = new char[length + 1];
        const int32_t got = file->ReadAt(block, static_cast<int32_t>(length), 1, static_cast<int32_t>(start), 0);
        // Zeroes whatever was not read, including everything when ReadAt reports a negative count,
        // and ends the block with a NUL.
        std::memset(block + std::max<int32_t>(got, 0), 0, length + 1 - std::max<int32_t>(got, 0));
        // Unscrambling has to come before the split, since the separators show in the plain text.
        if (ScrambleKey() != 0 && length != 0) {
            TCrypt crypt(ScrambleKey());
            std::memcpy(block, crypt.Unscramble(block, length), length);
        }
        // Pieces end at NUL or '#' (empty pieces count, an empty rest does not); every piece
        // but the last is a format, and only the first 1024 are kept. The formats stay in the
        // block, each ended by a NUL.
        uint32_t pieces = 0;
        uint32_t from = 0;
        char *starts[catalogue::kMaxFormats + 1];
        // Goes one piece beyond the maximum, because the last piece does not count as a format and
        // the last allowed one needs a successor.
        for (uint32_t i = 0; i < length && pieces <= catalogue::kMaxFormats; ++i) {
            if (block[i] == '\0' || block[i] == '#') {
                block[i] = '\0';
                starts[pieces++] = block + from;
                from = i + 1;
            }
        }
        if (pieces <= catalogue::kMaxFormats && from < length)
            starts[pieces++] = block + from; // a non-empty rest is the last piece
        // "%s#%d#x" has three pieces and gives the formats "%s" and "%d". "%s#%d#" has two and
        // gives "%s" alone.
        const uint32_t formats = pieces > 0 ? std::min(pieces - 1, catalogue::kMaxFormats) : 0;
        for (uint32_t i = 0; i < formats; ++i)
            trailerFormats[i] = starts[i];
        trailerBlock_ = block;
    }
    // Done without a trailer too. The table is then empty, and ArgKind falls back to "%s".
    SetArgFormats(trailerFormats);
}

bool TMessages::CheckVersion(int major, int minor)
{
    // A low half of 0x0102 means version 1.2.
    const int fileMajor = static_cast<int>((header[0] >> 8) & 0xFF);
    const int fileMinor = static_cast<int>(header[0] & 0xFF);
    if (fileMajor == major && fileMinor == minor)
        return true;
    char caption[_File<ioBFile>::NAME_SIZE + 32];
    std::snprintf(caption, sizeof caption, "%s %d.%d", file ? file->Name() : "", fileMajor, fileMinor);
    ReportError(caption, platform::ERROR_INVALID_DATA);
    return false;
}

// A negative code stands for the platform's last error. Nothing is shown unless debug is set.
void TMessages::ReportError(const char *caption, int code)
{
    if (!debug)
        return;
    const uint32_t error = code < 0 ? platform::GetLastError() : static_cast<uint32_t>(code);
    const std::string text = platform::ErrorText(error);
    platform::ShowSystemBox(text.c_str(), caption ? caption : "", platform::BOX_ICON_INFORMATION, platform::BOX_OK);
}

// Drops a CR directly before a newline and keeps any other. Looking one character ahead stays
// within the text, because the terminator follows the last character.
void TMessages::RemoveCR(char *text)
{
    if (text == nullptr)
        return;
    char *out = text;
    for (const char *in = text; *in; ++in)
        if (!(in[0] == '\r' && in[1] == '\n'))
            *out++ = *in;
    *out = '\0';
}

// Adds BUFFER_SIZE as reserve, so that slightly longer texts do not reallocate each time. The old
// text is kept up to its first NUL, and pointers to the old buffer become invalid.
void TMessages::GrowBuffer(uint32_t length)
{
    const uint32_t size = length + BUFFER_SIZE;
    char *fresh = new char[static_cast<size_t>(size) + 1]();
    if (textBuffer) {
        std::memcpy(fresh, textBuffer, std::min<size_t>(std::strlen(textBuffer), size));
        delete[] textBuffer;
    }
    textBuffer = fresh;
    bufferSize = size;
}

// Takes over the given text and frees it, so the caller must go on with the returned array.
char *TMessages::GrowText(char *text, uint32_t length)
{
    char *fresh = new char[static_cast<size_t>(length) + 1]();
    if (text) {
        std::memcpy(fresh, text, std::min<size_t>(std::strlen(text), length));
        delete[] text;
    }
    return fresh;
}

void TMessages::SetFont(int32_t style, int32_t colour, int32_t size, const char *name)
{
    defaultStyle = style;
    defaultColour = colour;
    defaultSize = size;
    // The detour through a local copy allows the name to be defaultFont itself.
    char font[FONT_CHARS + 1];
    CopyText(font, sizeof font, name ? name : "");
    CopyText(defaultFont, sizeof defaultFont, font);
}

const char *TMessages::BaseName(char *buffer) const
{
    buffer[0] = '\0';
    if (file)
        FileBaseName(file->Name(), buffer);
    return buffer;
}

// Returns a new array that the caller frees. Inserted texts are not searched again, so a reference
// inside one of them stays as written.
char *TMessages::Expand(uint32_t n)
{
    const char *raw = GetRaw(n);
    if (options & OPT_SHOW_NUMBERS) {
        char number[32];
        // With this option, message 12 gives "#12", or "#12@" when it contains a reference.
        int len = std::snprintf(number, sizeof number, "#%u%s", n, std::strstr(raw, "%@[") ? "@" : "");
        return NewCopy(number, static_cast<size_t>(len));
    }
    if (std::strstr(raw, "%@[") == nullptr)
        return NewCopy(raw, std::strlen(raw));

    const std::string text = raw; // GetRaw below reuses the buffer
    const char *folder = file ? file->Folder() : "";
    std::string result;
    size_t at = 0;
    for (;;) {
        size_t ref = text.find("%@[", at);
        if (ref == std::string::npos) {
            result.append(text, at, std::string::npos);
            break;
        }
        result.append(text, at, ref - at);
        const char *args = text.c_str() + ref + 3;
        Reference r = ScanReference(args, nameScratch, sizeof nameScratch);
        if (r.named) {
            const char *name = nameScratch;
            // The name "?" stands for the stored redirect path, once there is one.
            if (std::strcmp(nameScratch, "?") == 0 && redirectName[0] != '\0')
                name = redirectName;
            // A named reference with a number from 0 up inserts that message of the other file. A
            // negative number inserts nothing and stores the path of a catalogue instead, which
            // OpenChain follows.
            if (r.number >= 0) {
                std::string path = std::string(folder) + "\\" + name + ".MSG";
                if (ReadForeign(path.c_str(), r.number) != 0)
                    result += otherText;
            } else {
                char base[NAME_SIZE];
                BaseName(base);
                std::string target;
                // A name starting with '.' is resolved against this catalogue's full path. The
                // file name is this catalogue's own in either case.
                if (name[0] == '.')
                    target = NormalizePath(std::string(file ? file->FullPath() : "") + "\\" + name + "\\" + base + ".MSG");
                else
                    target = std::string(name) + "\\" + base + ".MSG";
                if (!CopyText(redirectName, sizeof redirectName, target.c_str()))
                    redirectName[0] = '\0'; // a cut path would name another file
            }
        } else if (r.number >= 0) {
            // GetRaw overwrites textBuffer here, which is why the loop reads from its own copy.
            result += GetRaw(static_cast<uint32_t>(r.number));
        }
        size_t close = text.find(']', ref + 3);
        // Without a closing ']' the rest of the text is dropped.
        if (close == std::string::npos)
            break;
        at = close + 1;
    }
    char *out = NewCopy(result.c_str(), std::strlen(result.c_str()));
    if (!(options & OPT_KEEP_CR))
        RemoveCR(out);
    return out;
}

// Fetches one message from another catalogue into otherText without building an index: it reads
// the header, two offsets and the entry. Returns the text's length, 0 on failure or for an empty
// text, and callers use otherText when the result is not 0. CRs are left in.
uint32_t TMessages::ReadForeign(const char *path, int32_t n)
{
    delete[] otherText;
    otherText = nullptr;
    TBFile other;
    if (!other.Open(path, kFileMode, kShare)) {
        if (!platform::FileExists(path ? path : "")) {
            platform::SetLastError(platform::ERROR_FILE_NOT_FOUND);
            ReportError(path, -1);
        }
        return 0;
    }
    const int64_t size = other.Size();
    unsigned char head[catalogue::kHeaderSize];
    if (n < 0 || size < static_cast<int64_t>(catalogue::kHeaderSize) ||
        other.ReadAt(head, catalogue::kHeaderSize, 1, 0, 0) != static_cast<int32_t>(catalogue::kHeaderSize))
        return 0;
    const int32_t fileKey = static_cast<int32_t>(GetU32(head + 4));
    const uint64_t table = GetU32(head) >> 16;
    unsigned char word[8];
    if (table < catalogue::kHeaderSize || table + 4 > static_cast<uint64_t>(size) ||
        other.ReadAt(word, 4, 1, static_cast<int32_t>(table), 0) != 4)
        return 0;
    const uint64_t first = GetU32(word);
    if (first < table + 4 || (first - table) % 4 != 0 || first > static_cast<uint64_t>(size))
        return 0;
    const uint64_t entries = (first - table) / 4;
    // Message n needs the offsets n and n + 1, so with 4 offsets the numbers 0 to 2 are allowed.
    if (static_cast<uint64_t>(n) + 1 >= entries)
        return 0;
    if (other.ReadAt(word, 8, 1, static_cast<int32_t>(table + 4 * static_cast<uint64_t>(n)), 0) != 8)
        return 0;
    const uint32_t from = GetU32(word), to = GetU32(word + 4);
    if (from > to || to - from < catalogue::kEntryFixedPart || to > static_cast<uint64_t>(size))
        return 0;
    const uint32_t length = to - from;
    const uint32_t textLength = length - catalogue::kEntryFixedPart;
    otherText = new char[length + 1]();
    if (other.ReadAt(otherText, static_cast<int32_t>(length), 1, static_cast<int32_t>(from), 0) !=
        static_cast<int32_t>(length)) {
        delete[] otherText;
        otherText = nullptr;
        return 0;
    }
    const uint32_t check = GetU32(reinterpret_cast<unsigned char *>(otherText) + length - 4);
    // The other file's own key comes first; this reader's serves when that is 0.
    const int32_t key = fileKey != 0 ? fileKey : ScrambleKey();
    if (key != 0) {
        TCrypt crypt(key);
        const char *plain = crypt.Unscramble(otherText, textLength);
        std::memcpy(otherText, plain, textLength);
    }
    otherText[textLength] = '\0';
    if (checkModulus != 0) {
        // The modulus follows the same choice as the key, but whether to check at all depends on
        // this reader's checkModulus.
        const uint32_t m = fileKey != 0 ? static_cast<uint32_t>(fileKey) : static_cast<uint32_t>(checkModulus);
        if (HashText(otherText, m) != check)
            std::memset(otherText, 0xFF, std::strlen(otherText));
    }
    return static_cast<uint32_t>(std::strlen(otherText));
}

// Leaves one line of a ".CNV" message in otherText and returns its length, where 0 means there is
// nothing to insert.
uint32_t TMessages::Convert(const char *text)
{
    const char *p = text;
    // Stops at the end of the text, so a shortened "%#" is not read past its terminator.
    for (int i = 0; i < 3 && *p; ++i) // past "%#["
        ++p;
    Reference r = ScanReference(p, nameScratch, sizeof nameScratch);
    char base[NAME_SIZE];
    const char *name = nameScratch;
    if (r.named) {
        if (std::strcmp(nameScratch, "?") == 0 && redirectName[0] != '\0')
            name = redirectName;
    } else {
        // A number without a name refers to the conversion file that shares this catalogue's base
        // name.
        if (!r.hasNumber)
            return 0;
        name = BaseName(base);
    }
    std::string path = std::string(file ? file->Folder() : "") + "\\" + name + ".CNV";
    if (ReadForeign(path.c_str(), r.number) == 0)
        return 0;
    TArray<char *> lines(10);
    const int count = SplitChar(lines, otherText, '\n');
    uint32_t length = 0;
    // conversionLine picks the line, counted from 0. Outside the range the length stays 0, and
    // GetTextArgs inserts nothing.
    if (conversionLine >= 0 && conversionLine < count) {
        const char *line = lines.At(conversionLine);
        size_t n = std::strlen(line);
        if (n > 0 && std::strchr(line, '\r'))
            --n;
        // otherText is freed before the line is copied, so the lines must not point into it.
        delete[] otherText;
        otherText = NewCopy(line, n);
        length = static_cast<uint32_t>(n);
    }
    FreeTexts(lines);
    return length;
}

// Messages without a format of their own treat each argument as "%s".
ArgKindType TMessages::ArgKind(uint32_t n, std::string &conversion, unsigned i) const
{
    conversion = n < formatCount && formatTable ? ConversionOf(formatTable[n], i) : std::string("%s");
    return ArgKindOf(conversion);
}

// Replaces the placeholders of the expanded message and leaves the result in textBuffer.
// Placeholders in inserted messages also use the formats of message n, because the expansion comes
// first.
const char *TMessages::GetTextArgs(uint32_t n, const MsgArg *args, size_t count)
{
    char *expanded = Expand(n);
    std::string out;
    for (const char *p = expanded; *p;) {
        // A placeholder is '%' and one hexadecimal digit from 1 to F, which allows 15 arguments.
        // No colour or style letter is such a digit, so the two kinds of code cannot be confused.
        if (p[0] == '%' && std::isxdigit(static_cast<unsigned char>(p[1])) && p[1] != '0') {
            // "%7" is argument 7; "%b" and "%B" are both 11, as the bit 0x20 makes the letter
            // small.
            const unsigned x = static_cast<unsigned>(p[1] <= '9' ? p[1] - '0' : (p[1] | 0x20) - 'a' + 10);
            // A placeholder beyond the given arguments disappears from the text.
            if (x <= count) {
                std::string conversion;
                ArgKind(n, conversion, x);
                out += FormatArgument(conversion, args[x - 1]);
            }
            p += 2;
        } else if (p[0] == '%' && p[1] == '#') {
            const uint32_t length = Convert(p);
            if (length != 0)
                out.append(otherText, length);
            const char *close = std::strchr(p + 2, ']');
            if (close == nullptr)
                break;
            p = close + 1;
        } else {
            out += *p++;
        }
    }
    delete[] expanded;
    SetText(out.c_str(), std::strlen(out.c_str()));
    // Markup comes last, so that span positions count the characters of inserted arguments and
    // conversion lines.
    if (!(options & OPT_NO_MARKUP))
        ParseMarkup(textBuffer);
    return textBuffer;
}
