/*
 * Buffered file access over C stdio, with the CR LF translation done here while the FILE beneath
 * carries raw bytes. Open is the way to make a Stream, which then owns the FILE until Close or the
 * destructor. Text reads go through GetChar one character at a time; byte streams go straight to
 * stdio. Once closed, file_ is null and reads and writes return EOF or 0.
 */
#include "platform/files/Stream.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/files/Errors.h"
#include "platform/files/Path.h"

namespace platform {

std::unique_ptr<Stream> Stream::Open(std::string_view path, std::string_view mode) {
    std::string base;
    bool text = true;
    for (char c : mode) {
        // The letters may stand anywhere and the last one wins: "r+b" and "rb+" both leave "r+"
        // with text off.
        if (c == 'b')
            text = false;
        else if (c == 't')
            text = true;
        else
            base += c;
    }
    if (base != "r" && base != "w" && base != "a" && base != "r+" && base != "w+" &&
        base != "a+") {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (path.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return nullptr;
    }
    FILE *file = std::fopen(ResolvePath(path).c_str(), (base + "e").c_str());
    if (!file) {
        SetLastErrorFromErrno(errno);
        return nullptr;
    }
    return std::unique_ptr<Stream>(new Stream(file, text));
}

Stream::~Stream() {
    if (file_)
        std::fclose(file_);
}

int Stream::GetChar() {
    if (!file_)
        return EOF;
    // The unlocked read takes no stdio lock, so threads sharing a stream must do their own
    // locking.
    int c = getc_unlocked(file_);
    if (c != '\r' || !text_)
        return c;
    int next = getc_unlocked(file_);
    if (next == '\n')
        return '\n';
    if (next == EOF) {
        // The CR is a character of its own; the end is reported by the next read.
        if (!std::ferror(file_))
            std::clearerr(file_);
    } else {
        // The byte goes back because it may start a pair itself: CR CR LF reads as '\r' and then
        // '\n'.
        std::ungetc(next, file_);
    }
    return c;
}

size_t Stream::Read(void *buffer, size_t bytes) {
    if (!file_)
        return 0;
    if (!text_)
        return std::fread(buffer, 1, bytes, file_);
    unsigned char *out = static_cast<unsigned char *>(buffer);
    size_t n = 0;
    while (n < bytes) {
        int c = GetChar();
        if (c == EOF)
            break;
        out[n++] = static_cast<unsigned char>(c);
    }
    return n;
}

size_t Stream::Write(const void *buffer, size_t bytes) {
    if (!file_)
        return 0;
    if (!text_) {
        size_t n = std::fwrite(buffer, 1, bytes, file_);
        if (n != bytes)
            SetLastErrorFromErrno(errno);
        return n;
    }
    const char *in = static_cast<const char *>(buffer);
    size_t done = 0;
    while (done < bytes) {
        const void *nl = std::memchr(in + done, '\n', bytes - done);
        // Writes the bytes up to the next newline, then the pair. "a\nb" puts four bytes in the
        // file and returns 3, since the result counts bytes of the buffer.
        size_t run = nl ? static_cast<size_t>(static_cast<const char *>(nl) - (in + done))
                        : bytes - done;
        if (run && std::fwrite(in + done, 1, run, file_) != run) {
            SetLastErrorFromErrno(errno);
            // A run written in part is left out of the count, so the file may hold more than the
            // result says.
            return done;
        }
        done += run;
        if (!nl)
            break;
        if (std::fwrite("\r\n", 1, 2, file_) != 2) {
            SetLastErrorFromErrno(errno);
            return done;
        }
        ++done;
    }
    return done;
}

bool Stream::Seek(int64_t offset, int whence) {
    if (!file_)
        return false;
    if (fseeko(file_, static_cast<off_t>(offset), whence) != 0) {
        SetLastErrorFromErrno(errno);
        return false;
    }
    return true;
}

int64_t Stream::Tell() {
    if (!file_)
        return -1;
    off_t pos = ftello(file_);
    return static_cast<int64_t>(pos);
}

bool Stream::Flush() {
    if (!file_)
        return false;
    if (std::fflush(file_) != 0) {
        SetLastErrorFromErrno(errno);
        return false;
    }
    // The runtime drops what a failed flush could not write: the error indicator stays set,
    // and every later flush reports the loss until the error is cleared.
    return !std::ferror(file_);
}

bool Stream::Close() {
    if (!file_)
        return false;
    if (!Flush())
        return false;
    FILE *file = file_;
    // Cleared before fclose, which ends the FILE even when it fails; the destructor must not close
    // it again.
    file_ = nullptr;
    if (std::fclose(file) != 0) {
        SetLastErrorFromErrno(errno);
        return false;
    }
    return true;
}

bool Stream::AtEnd() const { return file_ && std::feof(file_); }
bool Stream::HasError() const { return file_ && std::ferror(file_); }
void Stream::ClearError() {
    if (file_)
        std::clearerr(file_);
}

} // namespace platform
