// System file layer: names of a set's files, create, open, positioned reads and writes.
#include "store/isam/IsamFile.h"

#include "platform/files/Locks.h"
#include "platform/files/Path.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <csignal>
#include <cerrno>
#include <cstring>
#include <cstdio>
#include <fcntl.h>
#include <sys/mman.h>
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
    case kJournalFile: return ".jnl";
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
    // The line is text: a NUL ends it, so the extensions still follow the name.
    size_t end = line.find_first_of(std::string_view("\n\0", 2));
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
    case kJournalFile: return f->files->jnl;
    default: none = -1; return none;
    }
}

FileMap *MapOf(IsamFile *f, int type) {
    if (!f->files)
        return nullptr;
    return type == kIndexFile ? &f->files->idxMap : type == kDataFile ? &f->files->datMap : nullptr;
}

void Unmap(FileMap &m) {
    if (m.bytes)
        ::munmap(const_cast<uint8_t *>(m.bytes), m.length);
    m = FileMap{};
}

void UnmapLockPage(SharedFiles &s) {
    if (s.lckMap)
        ::munmap(s.lckMap, static_cast<size_t>(::sysconf(_SC_PAGESIZE)));
    s.lckMap = nullptr;
    s.lckMapFailed = false;
}

std::string CheckedName(IsamFile *f, const std::string &base, int type) {
    if (base.size() + 4 > kMaxName)
        Fail(f, EFNAME, 0);
    std::string linked = LinkedBase(base);
    if (linked.size() + 4 > kMaxName)
        Fail(f, EFNAME, 0);
    return platform::ResolvePath(linked + Extension(type));
}

int gFaultErrno = 0;
int gFaultAfter = 0;

// pwrite of the whole buffer; false with errno set.
bool RawWrite(int fd, int type, const void *buffer, size_t length, int64_t offset) {
    if (gFaultErrno && type != kLockFile) {
        if (gFaultAfter-- <= 0) {
            errno = gFaultErrno;
            gFaultErrno = 0;
            return false;
        }
    }
    const auto *p = static_cast<const uint8_t *>(buffer);
    size_t done = 0;
    while (done < length) {
        ssize_t put = ::pwrite(fd, p + done, length - done, static_cast<off_t>(offset + done));
        if (put < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<size_t>(put);
    }
    return true;
}

bool RawRead(int fd, void *buffer, size_t length, int64_t offset) {
    auto *p = static_cast<uint8_t *>(buffer);
    size_t done = 0;
    while (done < length) {
        ssize_t got = ::pread(fd, p + done, length - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            if (got == 0)
                errno = EBADFILE;
            return false;
        }
        done += static_cast<size_t>(got);
    }
    return true;
}

} // namespace

void SetWriteFault(int errnoValue, int afterWrites) {
    gFaultErrno = errnoValue;
    gFaultAfter = afterWrites;
}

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
    if (FileMap *m = MapOf(f, type))
        Unmap(*m);
    if (h > 0)
        ::close(h);
    h = -1;
    if (type == kIndexFile)
        f->files->idxInode = 0;
    if (type == kLockFile) {
        f->files->lckDevice = f->files->lckInode = 0;
        UnmapLockPage(*f->files);
    }
}

namespace {

// A file cut short under its mapping faults where it no longer has bytes. Copies from the
// mappings run guarded: a fault there puts a page of zeros in place, and the copy reports
// it, so that the call fails with 105; other faults go where they went before.
size_t gPage = 4096;
struct sigaction gOldBus;

void OnBus(int sig, siginfo_t *info, void *context) {
    if (gMapGuarded) {
        void *at = reinterpret_cast<void *>(reinterpret_cast<uintptr_t>(info->si_addr) & ~(gPage - 1));
        if (::mmap(at, gPage, PROT_READ | PROT_WRITE, MAP_FIXED | MAP_PRIVATE | MAP_ANONYMOUS, -1, 0) != MAP_FAILED) {
            gMapFaulted = 1;
            return;
        }
    }
    if (gOldBus.sa_flags & SA_SIGINFO) {
        if (gOldBus.sa_sigaction) {
            gOldBus.sa_sigaction(sig, info, context);
            return;
        }
    } else if (gOldBus.sa_handler != SIG_DFL && gOldBus.sa_handler != SIG_IGN) {
        gOldBus.sa_handler(sig);
        return;
    }
    ::signal(sig, SIG_DFL); // the fault comes again and ends the process, as without us
}

void GuardMappings() {
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    gPage = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    struct sigaction sa {};
    sa.sa_sigaction = OnBus;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_SIGINFO | SA_NODEFER;
    ::sigaction(SIGBUS, &sa, &gOldBus);
}

// Maps the file afresh when it has grown past the mapping; null when it does not hold `end`
// bytes or cannot be mapped.
const uint8_t *MapTo(IsamFile *f, int type, FileMap &m, int64_t end) {
    struct stat st;
    const int fd = f->fd(type);
    if (fd < 0 || ::fstat(fd, &st) != 0 || st.st_size < end)
        return nullptr;
    if (static_cast<uint64_t>(st.st_size) > m.length) {
        // Room to grow by half again before the next mapping.
        const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
        size_t want = static_cast<size_t>(st.st_size) + static_cast<size_t>(st.st_size) / 2;
        want = std::max<size_t>(want, size_t{1} << 20);
        want = (want + page - 1) / page * page;
        GuardMappings();
        void *p = m.bytes ? ::mremap(const_cast<uint8_t *>(m.bytes), m.length, want, MREMAP_MAYMOVE)
                          : ::mmap(nullptr, want, PROT_READ, MAP_SHARED, fd, 0);
        if (p == MAP_FAILED) {
            if (!m.bytes)
                return nullptr;
            Unmap(m);
            return nullptr;
        }
        m.bytes = static_cast<const uint8_t *>(p);
        m.length = want;
    }
    m.known = st.st_size;
    return m.bytes;
}

} // namespace

volatile sig_atomic_t gMapGuarded = 0, gMapFaulted = 0;

void MappingCut(IsamFile *f, int type) {
    if (FileMap *m = MapOf(f, type))
        Unmap(*m);
    Fail(f, EBADFILE, type + kIoRead);
}

SharedFiles::~SharedFiles() {
    Unmap(idxMap);
    Unmap(datMap);
    UnmapLockPage(*this);
}

const uint8_t *MapFurther(IsamFile *f, int type, int64_t offset, size_t length) {
    FileMap *m = MapOf(f, type);
    if (!m || offset < 0)
        return nullptr;
    const int64_t end = offset + static_cast<int64_t>(length);
    if (end <= m->known)
        return m->bytes + offset;
    const uint8_t *bytes = MapTo(f, type, *m, end);
    return bytes ? bytes + offset : nullptr;
}

void PrefetchData(IsamFile *f, int64_t offset, size_t length) {
    if (length == 0)
        return;
    const FileMap *m = MapOf(f, kDataFile);
    if (!m || offset < 0 || offset + static_cast<int64_t>(length) > m->known)
        return;
    PrefetchBytes(m->bytes + offset, length);
}

bool CopyMapped(IsamFile *f, int type, const std::initializer_list<MappedPiece> &pieces) {
    const uint8_t *m = Mapped(f, type, 0, static_cast<size_t>(f->nodeSize));
    if (!m)
        return false;
    ReadGuarded(f, type, [&] {
        for (const MappedPiece &p : pieces)
            std::memcpy(p.to, m + p.offset, p.length);
    });
    return true;
}

bool SameAsMapped(IsamFile *f, int type, const uint8_t *bytes, int64_t offset, size_t length) {
    const uint8_t *m = Mapped(f, type, offset, length);
    if (!m)
        return false;
    bool same = false;
    ReadGuarded(f, type, [&] { same = std::memcmp(m, bytes, length) == 0; });
    return same;
}

namespace {

// The first touch of a mapping in a part of the file takes a fault that maps the pages around
// it too, and unmapping them at the close costs about as much again: more than a pread of a
// slot, unless the process reads those pages again and again. Data is read with pread until
// reads of pages read before come to one for every 16 pages of the file (random reads of
// about a third of its pages; a walk in file order gets there soon), then through the mapping.
bool ReadThroughMapping(IsamFile *f, FileMap &m, int64_t offset) {
    if (m.warm)
        return true;
    constexpr uint64_t kPageBytes = 4096;
    const uint64_t page = static_cast<uint64_t>(offset) / kPageBytes;
    if (page / 64 >= m.pagesRead.size())
        m.pagesRead.resize(page / 64 + 1);
    uint64_t &word = m.pagesRead[page / 64];
    const uint64_t bit = uint64_t{1} << (page % 64);
    if (word & bit)
        ++m.readAgain;
    word |= bit;
    const uint64_t pages = uint64_t{f->recordList.last} * static_cast<uint64_t>(f->slotSize) / kPageBytes;
    if (m.readAgain * 16 < pages)
        return false;
    m.warm = true;
    m.pagesRead = {};
    return true;
}

} // namespace

void ReadAt(IsamFile *f, int type, void *buffer, size_t length, int64_t offset) {
    auto *p = static_cast<uint8_t *>(buffer);
    FileMap *m = type == kDataFile ? MapOf(f, type) : nullptr;
    if ((m && !ReadThroughMapping(f, *m, offset)) || !CopyMapped(f, type, p, offset, length)) {
        int fd = f->fd(type);
        if (fd < 0)
            Fail(f, EBADF, type + kIoRead);
        if (offset < 0)
            Fail(f, EINVAL, type + kIoSeek);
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
    // What this call has written but not yet committed.
    for (const PendingWrite &w : f->pending) {
        if (w.type != type)
            continue;
        const int64_t from = std::max<int64_t>(offset, w.offset);
        const int64_t to = std::min<int64_t>(offset + static_cast<int64_t>(length),
                                             w.offset + static_cast<int64_t>(w.bytes.size()));
        if (from < to)
            std::memcpy(p + (from - offset), w.bytes.data() + (from - w.offset),
                        static_cast<size_t>(to - from));
    }
}

void WriteAt(IsamFile *f, int type, const void *buffer, size_t length, int64_t offset,
             std::vector<uint8_t> *before) {
    int fd = f->fd(type);
    if (fd < 0)
        Fail(f, EBADF, type + kIoWrite);
    if (offset < 0)
        Fail(f, EINVAL, type + kIoSeek);
    const auto *p = static_cast<const uint8_t *>(buffer);
    if (f->opKind == kOpWrite && (type == kIndexFile || type == kDataFile)) {
        PendingWrite w{type, offset, SpareBuffer(f), {}};
        w.bytes.assign(p, p + length);
        if (before && before->size() == length)
            w.before = std::move(*before);
        f->pending.push_back(std::move(w));
        return;
    }
    if (!RawWrite(fd, type, buffer, length, offset))
        Fail(f, errno, type + kIoWrite);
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

namespace isam {
namespace {

// Journal: "isjn", total length, old index and data file sizes, entry count, the change
// counter the old contents go with, the index file's inode, then per entry the file type,
// offset, length and old bytes; a checksum of all that ends it.
constexpr size_t kJournalHead = 40;

uint64_t IndexInode(IsamFile *f) {
    if (!f->files || f->fd(kIndexFile) < 0)
        return 0;
    if (f->files->idxInode == 0) {
        struct stat st;
        if (::fstat(f->fd(kIndexFile), &st) == 0)
            f->files->idxInode = static_cast<uint64_t>(st.st_ino);
    }
    return f->files->idxInode;
}

void Put64(std::vector<uint8_t> &out, size_t at, uint64_t v) {
    Store(out.data() + at, 4, static_cast<uint32_t>(v >> 32));
    Store(out.data() + at + 4, 4, static_cast<uint32_t>(v));
}

uint64_t Get64(const uint8_t *p) { return (uint64_t{Load(p, 4)} << 32) | Load(p + 4, 4); }

uint32_t Checksum(const uint8_t *p, size_t n) {
    uint64_t h = 0x9E3779B97F4A7C15ull ^ n;
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t w;
        std::memcpy(&w, p + i, 8);
        h = (h ^ w) * 0x100000001B3ull;
        h ^= h >> 29;
    }
    for (; i < n; ++i)
        h = (h ^ p[i]) * 0x100000001B3ull;
    return static_cast<uint32_t>(h ^ (h >> 32));
}

int JournalHandle(IsamFile *f, bool create) {
    int &h = Handle(f, kJournalFile);
    if (h < 0) {
        std::string name = CheckedName(f, f->name, kJournalFile);
        h = platform::OpenCloexec(name.c_str(), create ? O_RDWR | O_CREAT : O_RDWR, 0666);
        if (h < 0 && !create)
            Fail(f, EBADFILE, 0); // the dictionary asks for a journal that is not there
        if (h < 0)
            Fail(f, errno, kJournalFile + kIoOpen);
    }
    return h;
}

// Whether the set's folder refuses a new journal file.
bool JournalRefused(IsamFile *f) {
    if (f->fd(kJournalFile) >= 0)
        return false;
    const std::string name = CheckedName(f, f->name, kJournalFile);
    int fd = platform::OpenCloexec(name.c_str(), O_RDWR | O_CREAT, 0666);
    if (fd >= 0) {
        Handle(f, kJournalFile) = fd;
        return false;
    }
    return errno == EACCES || errno == EPERM || errno == EROFS;
}

// Old contents of a stretch of the index or data file, as the journal holds them.
struct Span {
    int type;
    int64_t offset;
    const uint8_t *bytes;
    size_t length;
};

// Puts old contents back and cuts the files to their old sizes.
bool PutBack(IsamFile *f, const std::vector<Span> &old, const int64_t sizes[3]) {
    bool ok = true;
    for (size_t i = old.size(); i-- > 0;)
        ok = RawWrite(f->fd(old[i].type), old[i].type, old[i].bytes, old[i].length, old[i].offset) && ok;
    for (int type : {kIndexFile, kDataFile})
        if (f->fd(type) >= 0 && sizes[type] >= 0) {
            ok = ::ftruncate(f->fd(type), static_cast<off_t>(sizes[type])) == 0 && ok;
            FileMap *m = MapOf(f, type);
            m->known = std::min(m->known, sizes[type]); // past the end the mapping must not be read
        }
    return ok;
}

[[noreturn]] void CommitFailed(IsamFile *f, int error, int detail, const std::vector<Span> &old,
                               const int64_t sizes[3]) {
    PutBack(f, old, sizes);
    DropNodes(f, true);
    ResetPaths(f);
    Fail(f, error, detail);
}

// What a change of a shared open leaves in the change word once it has ended (nothing to do
// when `pending` is false): the word goes to 0 before the change writes anything.
struct WordAfter {
    bool pending = false;
    uint64_t word = 0;
};

WordAfter ClearChangeWord(IsamFile *f, const std::vector<PendingWrite> &writes, const uint8_t *dict) {
    if ((f->lockBits & kExclOpen) || f->fd(kLockFile) < 0 || !UnlockedReadsOn())
        return {};
    const uint32_t was = Load(f->dictDisk.data() + kDictCounter, 4), now = Load(dict + kDictCounter, 4);
    const uint64_t word = ChangeWord(f);
    uint32_t back = 0;
    const bool nodes =
        std::any_of(writes.begin(), writes.end(), [](const PendingWrite &w) { return w.type == kIndexFile; });
    if (nodes || !ChangeWordEnded(f, word, was, &back))
        back = 0;
    else
        back = std::min(back + (now - was), kNodesBackMax);
    if (word != 0 && !SetChangeWord(f, 0))
        return {}; // the old word names the old counter: it no longer goes with the dictionary
    return {true, MakeChangeWord(f, now, back)};
}

// The change is on disk: the dictionary is what the file holds.
void Committed(IsamFile *f, std::vector<uint8_t> &dict, const WordAfter &after) {
    if (after.pending)
        SetChangeWord(f, after.word);
    f->dictDisk = std::move(dict);
    if (f->journal.capacity() > (1u << 20))
        std::vector<uint8_t>().swap(f->journal); // a large change keeps no large buffer
}

} // namespace

std::vector<uint8_t> SpareBuffer(IsamFile *f) {
    if (f->spareBuffers.empty())
        return {};
    std::vector<uint8_t> b = std::move(f->spareBuffers.back());
    f->spareBuffers.pop_back();
    b.clear();
    return b;
}

void KeepBuffer(IsamFile *f, std::vector<uint8_t> &&buffer) {
    if (buffer.capacity() > 0 && buffer.capacity() <= 65536 && f->spareBuffers.size() < 32)
        f->spareBuffers.push_back(std::move(buffer));
}

void DiscardPending(IsamFile *f) {
    for (PendingWrite &w : f->pending) {
        KeepBuffer(f, std::move(w.bytes));
        KeepBuffer(f, std::move(w.before));
    }
    f->pending.clear();
}

namespace {

// The writes a commit takes over; however it ends, their buffers and the list's room go back
// to the open.
struct TakenWrites {
    IsamFile *f;
    std::vector<PendingWrite> writes;
    explicit TakenWrites(IsamFile *file) : f(file) { writes.swap(f->pending); }
    ~TakenWrites() {
        for (PendingWrite &w : writes) {
            KeepBuffer(f, std::move(w.bytes));
            KeepBuffer(f, std::move(w.before));
        }
        writes.clear();
        if (f->pending.empty())
            f->pending.swap(writes);
    }
};

} // namespace

void Commit(IsamFile *f) {
    if (f->pending.empty())
        return;
    TakenWrites taken(f);
    std::vector<PendingWrite> &writes = taken.writes;
    const int n = f->nodeSize;
    // The files as the dictionary on disk describes them; bytes past that belong to nothing.
    const uint8_t *od = f->dictDisk.data();
    int64_t sizes[3] = {-1, static_cast<int64_t>(Load(od + kDictLastNode, 4)) * n,
                        f->fd(kDataFile) >= 0 ? static_cast<int64_t>(Load(od + kDictLastRecord, 4)) * f->slotSize
                                              : -1};
    // The dictionary is written last of all; changes over old contents need the journal.
    std::vector<uint8_t> dict;
    bool dictWritten = false, overOld = false;
    for (auto it = writes.begin(); it != writes.end();) {
        if (it->type == kIndexFile && it->offset == 0 && static_cast<int>(it->bytes.size()) == n) {
            dict = std::move(it->bytes);
            dictWritten = true;
            it = writes.erase(it);
            continue;
        }
        if (it->offset < sizes[it->type])
            overOld = true;
        ++it;
    }
    if (!dictWritten)
        dict = f->dictDisk;
    const WordAfter after = ClearChangeWord(f, writes, dict.data());
    std::vector<Span> old;
    old.reserve(writes.size() + 1);
    old.push_back(Span{kIndexFile, 0, f->dictDisk.data(), static_cast<size_t>(n)});
    if (!overOld) {
        for (const PendingWrite &w : writes)
            if (!RawWrite(f->fd(w.type), w.type, w.bytes.data(), w.bytes.size(), w.offset))
                CommitFailed(f, errno, w.type + kIoWrite, {}, sizes);
        if (!RawWrite(f->fd(kIndexFile), kIndexFile, dict.data(), n, 0))
            CommitFailed(f, errno, kIndexFile + kIoWrite, old, sizes);
        Committed(f, dict, after);
        return;
    }
    // The journal: the old contents of everything that is overwritten, the dictionary first,
    // each taken from what the call knew, from the data block cache or from the file.
    size_t total = kJournalHead + 4 + 13 + static_cast<size_t>(n);
    for (const PendingWrite &w : writes)
        if (w.offset < sizes[w.type])
            total += 13 + static_cast<size_t>(std::min<int64_t>(sizes[w.type] - w.offset,
                                                                static_cast<int64_t>(w.bytes.size())));
    std::vector<uint8_t> &journal = f->journal;
    journal.resize(total); // every byte is written below
    std::memcpy(journal.data(), "isjn", 4);
    Store(journal.data() + 4, 4, static_cast<uint32_t>(total));
    Put64(journal, 8, static_cast<uint64_t>(sizes[kIndexFile]));
    Put64(journal, 16, static_cast<uint64_t>(sizes[kDataFile]));
    Store(journal.data() + 28, 4, Load(f->dictDisk.data() + kDictCounter, 4));
    Put64(journal, 32, IndexInode(f));
    size_t at = kJournalHead;
    auto entry = [&](int type, int64_t offset, size_t length) {
        journal[at] = static_cast<uint8_t>(type);
        Put64(journal, at + 1, static_cast<uint64_t>(offset));
        Store(journal.data() + at + 9, 4, static_cast<uint32_t>(length));
        uint8_t *bytes = journal.data() + at + 13;
        at += 13 + length;
        return bytes;
    };
    std::memcpy(entry(kIndexFile, 0, static_cast<size_t>(n)), f->dictDisk.data(), static_cast<size_t>(n));
    old.clear();
    old.push_back(Span{kIndexFile, 0, journal.data() + kJournalHead + 13, static_cast<size_t>(n)});
    for (const PendingWrite &w : writes) {
        if (w.offset >= sizes[w.type])
            continue;
        const size_t length = static_cast<size_t>(
            std::min<int64_t>(sizes[w.type] - w.offset, static_cast<int64_t>(w.bytes.size())));
        uint8_t *bytes = entry(w.type, w.offset, length);
        if (length == w.before.size()) {
            if (length > 0)
                std::memcpy(bytes, w.before.data(), length);
        }
        else if (!CopyMapped(f, w.type, bytes, w.offset, length) &&
                 !RawRead(f->fd(w.type), bytes, length, w.offset))
            CommitFailed(f, errno, w.type + kIoRead, {}, sizes);
        old.push_back(Span{w.type, w.offset, bytes, length});
    }
    Store(journal.data() + 24, 4, static_cast<uint32_t>(old.size()));
    Store(journal.data() + at, 4, Checksum(journal.data(), at));
    // A folder where no journal can be made (the set's files writable, the folder not) still
    // gets its changes, without the journal: a failed write is still put back from memory.
    int jfd = -1;
    if (!JournalRefused(f)) {
        try {
            jfd = JournalHandle(f, true);
        } catch (const CallFailed &) {
            DropNodes(f, true);
            ResetPaths(f);
            throw;
        }
    }
    if (jfd < 0) {
        for (const PendingWrite &w : writes)
            if (!RawWrite(f->fd(w.type), w.type, w.bytes.data(), w.bytes.size(), w.offset))
                CommitFailed(f, errno, w.type + kIoWrite, old, sizes);
        if (!RawWrite(f->fd(kIndexFile), kIndexFile, dict.data(), n, 0))
            CommitFailed(f, errno, kIndexFile + kIoWrite, old, sizes);
        Committed(f, dict, after);
        return;
    }
    if (!RawWrite(jfd, kJournalFile, journal.data(), journal.size(), 0))
        CommitFailed(f, errno, kJournalFile + kIoWrite, {}, sizes);
    // Other processes learn of a change under way from the dictionary they read at every call.
    // With the set to itself, only a later open can meet the cut change: it finds the journal
    // going with the dictionary's change counter, because the dictionary is written last.
    const bool alone = (f->lockBits & kExclOpen) != 0;
    if (!alone) {
        const uint32_t flags = Load(dict.data() + n - 6, 2);
        Store(dict.data() + n - 6, 2, flags | kFlagUnderWay);
        const bool marked = RawWrite(f->fd(kIndexFile), kIndexFile, dict.data(), n, 0);
        Store(dict.data() + n - 6, 2, flags);
        if (!marked)
            CommitFailed(f, errno, kIndexFile + kIoWrite, old, sizes);
    }
    for (const PendingWrite &w : writes)
        if (!RawWrite(f->fd(w.type), w.type, w.bytes.data(), w.bytes.size(), w.offset))
            CommitFailed(f, errno, w.type + kIoWrite, old, sizes);
    if (alone ? !RawWrite(f->fd(kIndexFile), kIndexFile, dict.data(), n, 0)
              : !RawWrite(f->fd(kIndexFile), kIndexFile, dict.data() + n - 6, 2, n - 6))
        CommitFailed(f, errno, kIndexFile + kIoWrite, old, sizes);
    Committed(f, dict, after);
}

bool JournalGoesWith(IsamFile *f, const uint8_t *dict) {
    int &h = Handle(f, kJournalFile);
    if (h < 0) {
        std::string name = FileName(f->name, kJournalFile);
        h = platform::OpenCloexec(name.c_str(), O_RDWR);
        if (h < 0)
            return false;
    }
    // A journal cut short itself (its checksum fails) was written before anything else: the
    // change never began.
    uint8_t head[kJournalHead];
    if (!RawRead(h, head, sizeof head, 0) || std::memcmp(head, "isjn", 4) != 0 ||
        Load(head + 28, 4) != Load(dict + kDictCounter, 4) || Get64(head + 32) != IndexInode(f))
        return false;
    const uint32_t total = Load(head + 4, 4);
    if (total < kJournalHead + 4 || total > (64u << 20))
        return false;
    std::vector<uint8_t> journal(total);
    if (!RawRead(h, journal.data(), total, 0) ||
        Checksum(journal.data(), total - 4) != Load(journal.data() + total - 4, 4))
        return false;
    // Its first entry is the old dictionary, which a cut change has not yet overwritten: the
    // very bytes the file holds (a set put back from elsewhere holds others).
    const size_t n = static_cast<size_t>(f->nodeSize);
    const uint8_t *first = journal.data() + kJournalHead;
    return total >= kJournalHead + 13 + n + 4 && first[0] == kIndexFile && Get64(first + 1) == 0 &&
           Load(first + 9, 4) == n && std::memcmp(first + 13, dict, n) == 0;
}

void RemoveSpentJournal(IsamFile *f) {
    if (f->fd(kIndexFile) < 0 || f->nodeSize != kNodeSize)
        return;
    const std::string name = FileName(f->name, kJournalFile);
    struct stat st;
    if (f->fd(kJournalFile) < 0 && ::lstat(name.c_str(), &st) != 0)
        return;
    uint8_t dict[kNodeSize];
    if (!RawRead(f->fd(kIndexFile), dict, sizeof dict, 0))
        return;
    if ((Load(dict + kNodeSize - 6, 2) & kFlagUnderWay) || JournalGoesWith(f, dict))
        return; // the next open puts that change back
    (void)::unlink(name.c_str());
}

void RecoverJournal(IsamFile *f) {
    const int jfd = JournalHandle(f, false);
    uint8_t head[kJournalHead];
    if (!RawRead(jfd, head, sizeof head, 0) || std::memcmp(head, "isjn", 4) != 0)
        Fail(f, EBADFILE, 0);
    const uint32_t total = Load(head + 4, 4);
    if (total < kJournalHead + 4 || total > (64u << 20))
        Fail(f, EBADFILE, 0);
    std::vector<uint8_t> journal(total);
    if (!RawRead(jfd, journal.data(), total, 0) ||
        Checksum(journal.data(), total - 4) != Load(journal.data() + total - 4, 4))
        Fail(f, EBADFILE, 0);
    // The journal puts back the contents of the counter it names (which the change under way
    // has raised by one, or not yet), in this very index file, and nothing else.
    uint8_t counter[4];
    const uint32_t was = Load(head + 28, 4);
    if (!RawRead(f->fd(kIndexFile), counter, 4, kDictCounter) ||
        (Load(counter, 4) != was && Load(counter, 4) != was + 1) || Get64(head + 32) != IndexInode(f))
        Fail(f, EBADFILE, 0);
    const int64_t sizes[3] = {-1, static_cast<int64_t>(Get64(head + 8)),
                              static_cast<int64_t>(Get64(head + 16))};
    std::vector<Span> old;
    size_t at = kJournalHead;
    for (uint32_t i = Load(head + 24, 4); i > 0; --i) {
        if (at + 13 > total - 4)
            Fail(f, EBADFILE, 0);
        const uint32_t length = Load(journal.data() + at + 9, 4);
        const Span s{journal[at], static_cast<int64_t>(Get64(journal.data() + at + 1)), journal.data() + at + 13,
                     length};
        if ((s.type != kIndexFile && s.type != kDataFile) || at + 13 + length > total - 4 ||
            f->fd(s.type) < 0 || s.offset < 0)
            Fail(f, EBADFILE, 0);
        old.push_back(s);
        at += 13 + length;
    }
    if (!PutBack(f, old, sizes))
        Fail(f, errno, kIndexFile + kIoWrite);
}

namespace {
constexpr int64_t kChangeWordAt = 8;
}

uint64_t MakeChangeWord(IsamFile *f, uint32_t counter, uint32_t nodesBack) {
    const uint64_t inode = IndexInode(f);
    return (uint64_t{counter} << 32) | ((inode & 0xFFFF) << 16) | (uint64_t{std::min(nodesBack, kNodesBackMax)} << 1) |
           1;
}

bool ChangeWordEnded(IsamFile *f, uint64_t word, uint32_t counter, uint32_t *nodesBack) {
    if (IndexInode(f) == 0 || (word | 0xFFFE) != (MakeChangeWord(f, counter, 0) | 0xFFFE))
        return false;
    *nodesBack = static_cast<uint32_t>(word >> 1) & kNodesBackMax;
    return true;
}

namespace {

// The lock file's first page, mapped for reading and writing, and the change word in it; null
// when the open has no lock file or it cannot be mapped.
uint64_t *ChangeWordPlace(IsamFile *f) {
    SharedFiles *s = f->files.get();
    if (!s || s->lck < 0 || s->lckMapFailed)
        return nullptr;
    if (!s->lckMap) {
        GuardMappings();
        // The word lies within the file, so that it stays on disk.
        struct stat st;
        const uint8_t zero[8] = {};
        void *p = ::fstat(s->lck, &st) != 0 || (st.st_size < kChangeWordAt + 8 &&
                                                !RawWrite(s->lck, kLockFile, zero, sizeof zero, kChangeWordAt))
                      ? MAP_FAILED
                      : ::mmap(nullptr, gPage, PROT_READ | PROT_WRITE, MAP_SHARED, s->lck, 0);
        if (p == MAP_FAILED) {
            s->lckMapFailed = true;
            return nullptr;
        }
        s->lckMap = static_cast<uint8_t *>(p);
    }
    return reinterpret_cast<uint64_t *>(s->lckMap + kChangeWordAt);
}

// Runs an access to the lock file's page with the guard up; false, with the word given up on,
// when the file no longer holds the page.
template <class Access> bool LockPageGuarded(IsamFile *f, Access &&access) {
    if (RunGuarded(access))
        return true;
    UnmapLockPage(*f->files);
    f->files->lckMapFailed = true;
    return false;
}

} // namespace

uint64_t ChangeWord(IsamFile *f) {
    uint64_t *place = ChangeWordPlace(f);
    uint64_t word = 0;
    if (!place)
        return 0;
    if (!LockPageGuarded(f, [&] { word = __atomic_load_n(place, __ATOMIC_ACQUIRE); }))
        return 0;
    if constexpr (std::endian::native == std::endian::little)
        word = __builtin_bswap64(word);
    return word;
}

bool SetChangeWord(IsamFile *f, uint64_t word) {
    uint64_t *place = ChangeWordPlace(f);
    if (!place)
        return false;
    uint64_t bytes = word;
    if constexpr (std::endian::native == std::endian::little)
        bytes = __builtin_bswap64(bytes);
    // A word of 0 is seen before anything the change writes after it; a new word after
    // everything the change wrote before it.
    return LockPageGuarded(f, [&] {
        __atomic_store_n(place, bytes, __ATOMIC_RELEASE);
        std::atomic_thread_fence(std::memory_order_seq_cst);
    });
}

} // namespace isam
