// System file layer: names of a set's files, create, open, positioned reads and writes.
#include "store/isam/IsamFile.h"

#include "platform/files/Locks.h"
#include "platform/files/Path.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace isam {
namespace {

constexpr size_t kMaxName = 255;

const char *Extension(int type) {
    switch (type) {
    case kIndexFile: return ".idx";
    case kDataFile: return ".dat";
    case 4: return ".lki";
    case kLockFile: return ".lck";
    default: return "";
    }
}

// The base after the link file, or the base itself.
std::string LinkedBase(const std::string &base) {
    std::string link = platform::ResolvePath(base + ".lnk");
    int fd = platform::OpenCloexec(link.c_str(), O_RDONLY);
    if (fd < 0)
        return base;
    char buffer[256];
    ssize_t got;
    do {
        got = ::read(fd, buffer, 254);
    } while (got < 0 && errno == EINTR);
    ::close(fd);
    if (got <= 0)
        return base;
    std::string line(buffer, static_cast<size_t>(got));
    size_t end = line.find('\n');
    if (end != std::string::npos)
        line.resize(end);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    if (line.empty())
        return base;
    return line;
}

int &Handle(IsamFile *f, int type) {
    static int none = -1;
    if (!f->files)
        f->files = std::make_shared<SharedFiles>();
    switch (type) {
    case kIndexFile: return f->files->idx;
    case kDataFile: return f->files->dat;
    case kLockFile: return f->files->lck;
    default: none = -1; return none;
    }
}

std::string CheckedName(IsamFile *f, const std::string &base, int type) {
    if (base.size() + 4 > kMaxName)
        Fail(f, EFNAME, 0);
    std::string linked = LinkedBase(base);
    if (linked.size() + 4 > kMaxName)
        Fail(f, EFNAME, 0);
    return platform::ResolvePath(linked + Extension(type));
}

} // namespace

std::string FileName(const std::string &base, int type) {
    return platform::ResolvePath(LinkedBase(base) + Extension(type));
}

bool FileExists(const std::string &base, int type) {
    struct stat st;
    return ::lstat(FileName(base, type).c_str(), &st) == 0;
}

void CreateFile(IsamFile *f, int type) {
    std::string name = CheckedName(f, f->name, type);
    int flags = O_RDWR | O_CREAT;
    if (type != kLockFile)
        flags |= O_EXCL;
    int fd = platform::OpenCloexec(name.c_str(), flags, 0666);
    if (fd < 0)
        Fail(f, errno, type + kIoCreate);
    Handle(f, type) = fd;
}

void OpenFile(IsamFile *f, int type) {
    std::string name = CheckedName(f, f->name, type);
    int fd;
    if (type == kLockFile)
        fd = platform::OpenCloexec(name.c_str(), O_RDWR | O_CREAT, 0666);
    else
        fd = platform::OpenCloexec(name.c_str(), f->readOnly() ? O_RDONLY : O_RDWR);
    if (fd < 0)
        Fail(f, errno, type + kIoOpen);
    Handle(f, type) = fd;
}

void CloseFile(IsamFile *f, int type) {
    if (!f->files)
        return;
    int &h = Handle(f, type);
    if (h > 0)
        ::close(h);
    h = -1;
}

void ReadAt(IsamFile *f, int type, void *buffer, size_t length, int64_t offset) {
    int fd = f->fd(type);
    if (fd < 0)
        Fail(f, EBADF, type + kIoRead);
    if (offset < 0)
        Fail(f, EINVAL, type + kIoSeek);
    auto *p = static_cast<uint8_t *>(buffer);
    size_t done = 0;
    while (done < length) {
        ssize_t got = ::pread(fd, p + done, length - done, static_cast<off_t>(offset + done));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            Fail(f, errno, type + kIoRead);
        }
        if (got == 0)
            Fail(f, EBADFILE, type + kIoRead); // short file
        done += static_cast<size_t>(got);
    }
}

void WriteAt(IsamFile *f, int type, const void *buffer, size_t length, int64_t offset) {
    int fd = f->fd(type);
    if (fd < 0)
        Fail(f, EBADF, type + kIoWrite);
    if (offset < 0)
        Fail(f, EINVAL, type + kIoSeek);
    const auto *p = static_cast<const uint8_t *>(buffer);
    size_t done = 0;
    while (done < length) {
        ssize_t put = ::pwrite(fd, p + done, length - done, static_cast<off_t>(offset + done));
        if (put < 0) {
            if (errno == EINTR)
                continue;
            Fail(f, errno, type + kIoWrite);
        }
        done += static_cast<size_t>(put);
    }
}

int64_t FileSize(IsamFile *f, int type) {
    struct stat st;
    if (f->fd(type) < 0 || ::fstat(f->fd(type), &st) != 0)
        Fail(f, errno ? errno : EBADF, type + kIoSeek);
    return st.st_size;
}

void RemoveFile(IsamFile *f, int type, const std::string &base) {
    std::string name = CheckedName(f, base, type);
    if (::unlink(name.c_str()) != 0)
        Fail(f, errno, type);
}

void RenameFile(IsamFile *f, int type, const std::string &oldBase, const std::string &newBase) {
    std::string from = CheckedName(f, oldBase, type);
    std::string to = CheckedName(f, newBase, type);
    if (::rename(from.c_str(), to.c_str()) != 0)
        Fail(f, errno, type);
}

} // namespace isam
