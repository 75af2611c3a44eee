#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string_view>

namespace platform {

// A buffered stream file opened by program path, with the runtime's text mode: a text
// stream reads CR LF as '\n' and writes '\n' as CR LF; positions are raw byte offsets.
// As with any buffered stream, a change between reading and writing needs a seek between.
class Stream {
public:
    // mode: "r", "w", "a", "r+", "w+" or "a+", then 't' (text, the default) or 'b' (bytes).
    // Null on failure, with the last error set.
    static std::unique_ptr<Stream> Open(std::string_view path, std::string_view mode);
    ~Stream(); // closes without reporting; use Close to learn the outcome
    Stream(const Stream &) = delete;
    Stream &operator=(const Stream &) = delete;

    int GetChar();                                // next character or EOF
    size_t Read(void *buffer, size_t bytes);      // characters stored
    size_t Write(const void *buffer, size_t bytes); // bytes of the buffer written
    bool Seek(int64_t offset, int whence);        // whence: SEEK_SET, SEEK_CUR, SEEK_END
    int64_t Tell();                               // -1 on failure
    // False when the flush fails or an earlier write failed (the error indicator is set).
    bool Flush();
    // Flushes and closes. A failed flush keeps the stream open and returns false; a failed
    // close returns false with the stream closed.
    bool Close();
    bool IsOpen() const { return file_ != nullptr; }
    bool AtEnd() const;
    bool HasError() const;
    void ClearError();
    bool IsText() const { return text_; }

private:
    Stream(FILE *file, bool text) : file_(file), text_(text) {}
    FILE *file_;
    bool text_;
};

} // namespace platform
