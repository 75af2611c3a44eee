/*
 * Implements buffered file access in two layers. The lower one maps a mode word to a stream mode,
 * holds the stream and seeks when reading and writing alternate. The upper one splits and joins
 * paths, looks at the disk to adjust the mode, and then passes each read, write, seek and flush
 * down after checking that the stream is open. Both layers reach the same stream through Handle(),
 * and the optional hook runs ahead of the stream operations. Failures come back as false, 0 or
 * null, with the system error kept in lastError for failed writes, flushes and closes.
 */
#include "foundation/BFile.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/files/Errors.h"
#include "platform/files/FileSystem.h"
#include "platform/files/Path.h"

// ---- ioBFile ----

const char *StreamModeOf(int mode) {
    // The mask 0x3B drops BF_AT_END, BF_SPARE and BF_BINARY, which do not affect the choice of
    // case. For example 0x93 is binary with 0x13 = 19 left over (read, write, truncate), giving
    // "w+b". Combinations such as 17, truncate without write, have no stream mode.
    const bool binary = (mode & BF_BINARY) != 0;
    switch (mode & 0x3B) {
    case 1: case 9: case 33: case 41: return binary ? "rb" : "rt";
    case 2: case 18: case 50: return binary ? "wb" : "wt";
    case 3: case 34: case 35: return binary ? "r+b" : "r+t";
    case 19: case 51: return binary ? "w+b" : "w+t";
    case 10: case 42: case 26: case 58: return binary ? "ab" : "at";
    case 11: case 43: case 27: case 59: return binary ? "a+b" : "a+t";
    default: return nullptr;
    }
}

void ioBFile::RunHook() {
    if (hook)
        hook(stream ? 1 : 0, this);
}

// A seek by zero separates a write from the read that follows, as C streams opened for update
// require between the two directions. Open resets lastOperation, so the first operation on a new
// stream does not seek.
void ioBFile::BeginRead() {
    RunHook();
    if (stream && lastOperation == 2)
        stream->Seek(0, SEEK_CUR);
    lastOperation = 1;
}

void ioBFile::BeginWrite() {
    RunHook();
    if (stream && lastOperation == 1)
        stream->Seek(0, SEEK_CUR);
    lastOperation = 2;
}

// The share argument is ignored. Any earlier stream is gone before the path and mode are checked,
// so a failed call leaves no stream behind.
bool ioBFile::Open(const char *path, int mode, int /*share*/) {
    lastOperation = 0;
    reserved[0] = reserved[1] = 0;
    if (stream)
        Close();
    stream.reset(); // a stream whose flush failed is dropped here
    RunHook();
    const int kind = mode & 0x3B;
    // "r+" does not create a file, so plain read and write makes an empty one first. With
    // BF_EXISTING the kind is 35 instead of 3, and a missing file then stays missing.
    if (kind == 3 && path && !platform::FileExists(path)) {
        if (auto created = platform::Stream::Open(path, "w"))
            created->Close();
    }
    // Append modes keep old contents, so truncate combined with append is done by deleting the
    // file first.
    if ((kind == 26 || kind == 27 || kind == 58 || kind == 59) && path)
        platform::DeleteFile(path);
    const char *streamMode = StreamModeOf(mode);
    if (!streamMode || !path) {
        platform::SetLastError(platform::ERROR_INVALID_PARAMETER);
        return false;
    }
    stream = platform::Stream::Open(path, streamMode);
    if (stream && (mode & BF_AT_END))
        stream->Seek(0, SEEK_END);
    return stream != nullptr;
}

bool ioBFile::Close() {
    RunHook();
    if (!stream)
        return false;
    const bool closed = stream->Close();
    // The stream is released only once it is really closed; one that stays open after a failure is
    // kept, so that the caller can try again.
    if (!stream->IsOpen())
        stream.reset();
    return closed;
}

char *ioBFile::ReadUpTo(char *buffer, int size, int stop) {
    BeginRead();
    if (!stream || stream->AtEnd() || !buffer || size <= 0)
        return nullptr;
    // Matches the stop character to the unsigned values a C-style GetChar returns: a signed char
    // of -23 becomes 233 and can then be found.
    const int stopChar = static_cast<unsigned char>(stop);
    int n = 0;
    while (n < size - 1) {
        int c = stream->GetChar();
        if (c == EOF)
            break;
        buffer[n++] = static_cast<char>(c);
        if (c == stopChar)
            break;
    }
    buffer[n] = '\0';
    return buffer;
}

// ---- _File ----

namespace {

// Copies a text into a fixed field; false (field untouched) when it does not fit.
bool CopyField(char *field, size_t size, const char *text) {
    size_t length = std::strlen(text);
    if (length >= size)
        return false;
    std::memcpy(field, text, length + 1);
    return true;
}

// Returns the last separator used in the folder, so that joined paths keep its style: "data/logs"
// gives '/', while "logs" has none and gives a backslash.
char SeparatorOf(const char *folder) {
    for (const char *p = folder + std::strlen(folder); p != folder; --p)
        if (platform::IsPathSeparator(p[-1]))
            return p[-1];
    return '\\';
}

} // namespace

// Takes ownership of the stream object, which the destructor deletes; it must therefore come from
// new.
template <class S>
_File<S>::_File(S *stream) : file(stream) {
    name[0] = folder[0] = fullPath[0] = '\0';
    std::memset(reservedName, 0, sizeof reservedName);
    mode = share = missing = readOnly = lastError = opened = 0;
    ClearReserved();
}

template <class S>
_File<S>::~_File() {
    Close();
    delete file; // closes its stream whatever the flush gave
}

template <class S>
void _File<S>::ClearReserved() {
    std::memset(reservedBlock, 0, sizeof reservedBlock);
    reservedWords[0] = reservedWords[1] = 0;
}

// Asks the stream itself, not the opened field, which only records how the last attempt to open
// went.
template <class S>
bool _File<S>::IsOpen() const {
    return file && file->Handle() && file->Handle()->IsOpen();
}

template <class S>
bool _File<S>::Open(const char *path, int openMode, int openShare) {
    if (!path || std::strlen(path) >= PATH_SIZE)
        return false;
    // Split into drive, directory and name (with its extension); Linux has no short names.
    const char *start = path;
    // A drive prefix stays with the folder. "C:\data\a.txt" splits into "C:\data" and "a.txt";
    // "C:\a.txt" gives the folder "C:", and OpenIn puts the backslash back when it joins the two.
    if (std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':')
        start = path + 2;
    const char *nameStart = start;
    for (const char *p = start; *p; ++p)
        if (platform::IsPathSeparator(*p))
            nameStart = p + 1;
    std::string folderText(path, static_cast<size_t>(nameStart - path));
    // Drop the trailing separator, but keep a root folder a root folder.
    if (nameStart > start) {
        const bool root = start == path && nameStart - start == 1;
        if (!root)
            folderText.pop_back();
    }
    return OpenIn(nameStart, folderText.c_str(), openMode, openShare);
}

// The length checks come before any change, so a name that is refused for its length leaves the
// current file open and the fields as they were.
template <class S>
bool _File<S>::OpenIn(const char *newName, const char *newFolder, int openMode, int openShare) {
    if (!newName || !newFolder || std::strlen(newFolder) >= FOLDER_SIZE ||
        std::strlen(newName) >= NAME_SIZE)
        return false;
    std::string path;
    const size_t folderLength = std::strlen(newFolder);
    if (folderLength == 0)
        path = newName;
    else if (platform::IsPathSeparator(newFolder[folderLength - 1]))
        path = std::string(newFolder) + newName; // a root folder
    else
        path = std::string(newFolder) + SeparatorOf(newFolder) + newName;
    if (path.empty() || path.size() >= PATH_SIZE)
        return false;

    if (file)
        file->Close();
    opened = 0;
    CopyField(name, sizeof name, newName);
    CopyField(folder, sizeof folder, newFolder);
    CopyField(fullPath, sizeof fullPath, path.c_str());
    lastError = 0;
    ClearReserved();

    const uint32_t attributes = platform::GetFileAttributes(fullPath);
    if (attributes != platform::INVALID_FILE_ATTRIBUTES) {
        missing = 0;
        readOnly = (attributes & platform::FILE_ATTRIBUTE_READONLY) ? 1 : 0;
        // The name fields already describe the new path here, but mode and share still hold their
        // earlier values.
        if (attributes & (platform::FILE_ATTRIBUTE_DIRECTORY | platform::FILE_ATTRIBUTE_DEVICE)) {
            platform::SetLastError(platform::ERROR_ACCESS_DENIED);
            return false;
        }
        // The disk overrides the request: a read-only file loses its writing bits, and any other
        // file gains both reading and writing. A request of 0x82 becomes 0x83 and opens as "r+b",
        // which keeps the contents that "wb" would have emptied.
        if (readOnly)
            openMode = (openMode | BF_READ) & ~(BF_WRITE | BF_APPEND | BF_TRUNCATE);
        else
            openMode |= BF_READ | BF_WRITE;
    } else {
        missing = 1;
        readOnly = 0;
        if (!(openMode & BF_EXISTING)) {
            // Creates the missing parent folders from the outside in. For "/data/logs/a.log" the
            // prefixes are "/data" and "/data/logs"; starting at 1 skips the root. A folder that
            // cannot be made shows up as a failed open below.
            for (size_t i = 1; i < path.size(); ++i)
                if (platform::IsPathSeparator(path[i])) {
                    const std::string prefix = path.substr(0, i);
                    if (!platform::FileExists(prefix))
                        platform::CreateFolder(prefix);
                }
        }
        openMode |= BF_READ | BF_WRITE;
    }
    mode = openMode;
    share = openShare;
    opened = OpenHandle() ? 1 : 0;
    return opened != 0;
}

template <class S>
bool _File<S>::OpenHandle() {
    if (!file || !file->Open(fullPath, mode, share))
        return false;
    return !file->Handle()->HasError();
}

// Changes the attributes while the file is closed, then opens it again at the old position. The
// result is false if either step fails, so the file may be open even then.
template <class S>
bool _File<S>::Reopen(uint32_t attributes) {
    if (!IsOpen())
        return false;
    const int64_t position = file->Handle()->Tell();
    Close();
    const bool set = platform::SetFileAttributes(fullPath, attributes);
    // The truncate bit has to go, or opening again would empty the file.
    mode &= ~(BF_TRUNCATE | BF_SPARE);
    opened = OpenHandle() ? 1 : 0;
    if (opened && position > 0)
        file->Handle()->Seek(position, SEEK_SET);
    return set && opened;
}

// Measures by seeking to the end and then restores the position, so callers can ask between reads.
// A closed file gives 0, just like an empty one.
template <class S>
int32_t _File<S>::Size() {
    if (!IsOpen())
        return 0;
    file->RunHook();
    platform::Stream *s = file->Handle();
    const int64_t position = s->Tell();
    s->Seek(0, SEEK_END);
    const int64_t size = s->Tell();
    s->Seek(position < 0 ? 0 : position, SEEK_SET);
    return size < 0 ? 0 : static_cast<int32_t>(size);
}

template <class S>
bool _File<S>::Seek(int32_t offset, int whence) {
    if (!IsOpen() || whence < 0 || whence > 2)
        return false;
    file->RunHook();
    return file->Handle()->Seek(offset, whence);
}

template <class S>
int32_t _File<S>::Read(void *buffer, int32_t count, int32_t size) {
    if (!IsOpen() || !buffer || count <= 0 || size <= 0)
        return 0;
    // Multiplying in 64 bits keeps a large count and size from overflowing before the limit is
    // tested.
    const uint64_t bytes = uint64_t(count) * uint64_t(size);
    if (bytes > uint64_t(INT32_MAX))
        return 0;
    file->BeginRead();
    const size_t got = file->Handle()->Read(buffer, static_cast<size_t>(bytes));
    // Returns bytes, not items, rounded down to whole items: 18 bytes read with size 4 give 18 / 4
    // * 4 = 16.
    return static_cast<int32_t>(got / size_t(size) * size_t(size));
}

template <class S>
bool _File<S>::Write(const void *buffer, int32_t count, int32_t size) {
    lastError = 0;
    if (!IsOpen() || !buffer || count < 0 || size < 0)
        return false;
    const uint64_t bytes = uint64_t(count) * uint64_t(size);
    if (bytes > uint64_t(INT32_MAX))
        return false;
    file->BeginWrite();
    platform::Stream *s = file->Handle();
    // A full count is not enough; the error state of the stream must be clear as well.
    if (s->Write(buffer, static_cast<size_t>(bytes)) != bytes || s->HasError()) {
        lastError = static_cast<int>(platform::GetLastError());
        return false;
    }
    return true;
}

template <class S>
int32_t _File<S>::ReadAt(void *buffer, int32_t count, int32_t size, int32_t offset, int whence) {
    if (!Seek(offset, whence))
        return 0;
    return Read(buffer, count, size);
}

template <class S>
bool _File<S>::Printf(const char *format, ...) {
    if (!IsOpen() || !format)
        return false;
    std::vector<char> text(PRINTF_SIZE);
    va_list args;
    va_start(args, format);
    int length = std::vsnprintf(text.data(), text.size(), format, args);
    va_end(args);
    if (length < 0)
        return false;
    // vsnprintf returns the length the whole text would need, so a longer text is cut to 2048
    // characters, leaving out the terminator.
    if (length >= PRINTF_SIZE)
        length = PRINTF_SIZE - 1; // cut to what the buffer holds
    return Write(text.data(), length, 1);
}

// The returned length still counts the separator removed from the buffer, so an empty line gives 1
// and only the end gives 0. "ab\n" returns 3 with "ab" in the buffer. A line longer than the
// buffer arrives in pieces over several calls.
template <class S>
int _File<S>::ReadLine(char *buffer, int size, char separator) {
    if (!file)
        return 0;
    const char *text = file->ReadUpTo(buffer, size, separator);
    if (!text)
        return 0;
    const int length = static_cast<int>(std::strlen(text));
    if (length && buffer[length - 1] == separator)
        buffer[length - 1] = '\0';
    return length;
}

template <class S>
bool _File<S>::Flush() {
    if (!IsOpen())
        return false;
    file->RunHook();
    if (!file->Handle()->Flush()) {
        lastError = static_cast<int>(platform::GetLastError());
        return false;
    }
    return true;
}

// Flushes first and stops if that fails, leaving the stream open with its error in lastError. A
// file that is not open also gives false.
template <class S>
bool _File<S>::Close() {
    if (!Flush())
        return false;
    if (!file->Close()) {
        lastError = static_cast<int>(platform::GetLastError());
        return false;
    }
    return true;
}

// The member bodies are visible only here, so another stream type would need its own instantiation
// in this place.
template class _File<ioBFile>;
