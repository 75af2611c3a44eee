#pragma once
#include <cstdint>
#include <memory>

#include "platform/files/Stream.h"

// Mode word bits of TBFile::Open and ioBFile::Open.
constexpr int BF_READ = 0x01;
constexpr int BF_WRITE = 0x02;
constexpr int BF_AT_END = 0x04;   // after opening, position at the end
constexpr int BF_APPEND = 0x08;
constexpr int BF_TRUNCATE = 0x10; // start empty (truncate or create)
constexpr int BF_EXISTING = 0x20; // existing file only; no folders created
constexpr int BF_SPARE = 0x40;    // no meaning; cleared by Reopen with BF_TRUNCATE
constexpr int BF_BINARY = 0x80;   // no text translation

// One buffered stream file; turns a mode word into a stream mode and repositions the
// stream when the direction between reading and writing changes.
class ioBFile {
public:
    using Hook = void (*)(int streamOpen, ioBFile *file);

    ioBFile() = default;
    ~ioBFile() = default; // the stream closes with it
    ioBFile(const ioBFile &) = delete;
    ioBFile &operator=(const ioBFile &) = delete;

    bool Open(const char *path, int mode, int share);
    // False when no stream was open or the close failed; a failed flush keeps the stream.
    bool Close();
    // Reads up to and including `stop`, at most size - 1 characters; null at the end.
    char *ReadUpTo(char *buffer, int size, int stop);

    // Runs the hook, then repositions when the last operation went the other way.
    void BeginRead();
    void BeginWrite();
    void RunHook();

    platform::Stream *Handle() const { return stream.get(); }

    std::unique_ptr<platform::Stream> stream;
    int lastOperation = 0; // 0 none, 1 read, 2 write
    int32_t reserved[2] = {0, 0};
    Hook hook = nullptr;
};

// The stream mode of a mode word ("r+b", "wt" ...); null when the word has none.
const char *StreamModeOf(int mode);

// Buffered file object: keeps name, folder and full path, decides from the disk how to open
// (missing, read-only), creates missing folders, and reads, writes, seeks and prints.
template <class S>
class _File {
public:
    static constexpr int NAME_SIZE = 512;
    static constexpr int FOLDER_SIZE = 256;
    static constexpr int PATH_SIZE = 260;
    static constexpr int PRINTF_SIZE = 2049;

    explicit _File(S *stream);
    ~_File();
    _File(const _File &) = delete;
    _File &operator=(const _File &) = delete;

    bool Open(const char *path, int mode, int share);
    bool OpenIn(const char *name, const char *folder, int mode, int share);
    bool OpenHandle();
    bool Reopen(uint32_t attributes);
    int32_t Size();
    bool Seek(int32_t offset, int whence);
    int32_t Read(void *buffer, int32_t count, int32_t size);
    bool Write(const void *buffer, int32_t count, int32_t size);
    int32_t ReadAt(void *buffer, int32_t count, int32_t size, int32_t offset, int whence);
    bool Printf(const char *format, ...) __attribute__((format(printf, 2, 3)));
    int ReadLine(char *buffer, int size, char separator);
    bool Flush();
    bool Close();
    bool IsOpen() const;

    const char *Name() const { return name; }
    const char *Folder() const { return folder; }
    const char *FullPath() const { return fullPath; }

    char name[NAME_SIZE];
    char reservedName[256];
    char folder[FOLDER_SIZE];
    char fullPath[PATH_SIZE];
    int mode;
    int share;
    int missing;
    int readOnly;
    int lastError;
    int opened;
    char reservedBlock[124];
    int32_t reservedWords[2];
    S *file;

protected:
    void ClearReserved();
};

class TBFile : public _File<ioBFile> {
public:
    explicit TBFile(ioBFile *stream = new ioBFile) : _File<ioBFile>(stream) {}
    TBFile(ioBFile *stream, const char *path, int mode, int share) : _File<ioBFile>(stream) {
        Open(path, mode, share);
    }
};

extern template class _File<ioBFile>;
