#pragma once
#include <cstdint>

#include "foundation/BFile.h"

// The script file of the scene engine: the open compiled script plus its whole content in
// memory. The cursor's offset from the start of the content is the script position.
class TMFile : public TBFile {
public:
    static constexpr int OPEN_MODE = BF_BINARY | BF_EXISTING; // 160: read and write, bytes
    static constexpr int OPEN_SHARE = 64;

    explicit TMFile(ioBFile *stream = new ioBFile);
    ~TMFile();
    TMFile(const TMFile &) = delete;
    TMFile &operator=(const TMFile &) = delete;

    // Opens the file at `path` and reads it whole; its content replaces the previous one and
    // the cursor goes to the start. On failure (missing, unreadable, too large) false, and
    // the previous file, content and cursor stay as they were.
    bool Load(const char *path);
    // origin 0 from the start, 2 from the end (size - offset), any other from the cursor.
    // The new position must not exceed the size (compared unsigned); else false, no move.
    bool Seek(int32_t offset, int origin);
    // Releases the content and closes the file.
    void Release();

    int32_t Position() const { return cursor ? static_cast<int32_t>(cursor - content) : 0; }
    bool AtEnd() const { return cursor && cursor >= content + size; }
    const uint8_t *End() const { return content + size; }

    uint8_t *content = nullptr;
    const uint8_t *cursor = nullptr; // null until a script has been loaded
    int32_t size = 0;
};
