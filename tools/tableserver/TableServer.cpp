/*
 * Serves ISAM tables and plain files to many clients over TCP from one thread. Start prepares the
 * tree and logs and opens the listening socket, then Run polls that socket and the clients.
 * Fixed-size requests are gathered by Receive, decoded, answered by Answer and sent back by Flush,
 * and a client's next request is read only after its reply has gone out. Client names pass through
 * MapName before a file or table is opened. Since one thread does it all, a call that blocks would
 * hold up each client.
 */
#include "tools/tableserver/TableServer.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files/Path.h"

namespace {

constexpr int32_t kBlockSize = static_cast<int32_t>(kRemoteDataSize);
// Files move in blocks of 1024 bytes up to the 2 GiB that 32-bit offsets reach.
constexpr int32_t kMaxBlock = 2 * 1024 * 1024;
// Distance in bytes between the three texts in the data of an ISIDENT request.
constexpr size_t kIdentTextSize = 21;

// Stops at a NUL or at the limit, so a field without a terminator can be passed. Quotes and
// backslashes are escaped and other bytes outside printable ASCII become hex, so a line feed shows
// as \x0A and cannot break a log line in two.
std::string Quoted(const char *text, size_t limit) {
    std::string out = "\"";
    for (size_t i = 0; i < limit && text[i]; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out + "\"";
}

std::string Now() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

// An address of another family gives "?:0". IPv6 addresses contain colons themselves and get no
// brackets, so a reader has to split at the last colon, as Start does.
std::string PeerName(const sockaddr_storage &a) {
    char host[INET6_ADDRSTRLEN] = "?";
    int port = 0;
    if (a.ss_family == AF_INET) {
        const auto *v4 = reinterpret_cast<const sockaddr_in *>(&a);
        ::inet_ntop(AF_INET, &v4->sin_addr, host, sizeof host);
        port = ntohs(v4->sin_port);
    } else if (a.ss_family == AF_INET6) {
        const auto *v6 = reinterpret_cast<const sockaddr_in6 *>(&a);
        ::inet_ntop(AF_INET6, &v6->sin6_addr, host, sizeof host);
        port = ntohs(v6->sin6_port);
    }
    return std::string(host) + ":" + std::to_string(port);
}

// Only the text is lowered, so the suffix must be given in lower case.
bool EndsWithNoCase(const std::string &text, const char *suffix) {
    const size_t n = std::strlen(suffix);
    if (text.size() < n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(text[text.size() - n + i])) != suffix[i])
            return false;
    return true;
}

} // namespace

// State of one connection. An fd of -1 marks it as finished; Run then removes it.
struct TableServer::Client {
    int fd = -1;
    uint64_t id = 0;
    std::string peer;
    uint8_t in[kRemoteRequestSize];
    // Bytes of the current request already in the buffer; back to 0 once the request is complete.
    size_t got = 0;
    // The part of the reply not yet sent. While it is not empty, Run waits for the socket to take
    // data and reads nothing more from this client.
    std::string out;
    std::unique_ptr<ioIsam> table;
    std::string tableName;
};

// One record buffer serves all clients, which works because a request is answered completely
// before the next one starts.
TableServer::TableServer(ServerOptions options)
    : options_(std::move(options)), record_(65536 + 64) {}

TableServer::~TableServer() {
    while (!clients_.empty())
        Drop(clients_.size() - 1);
    if (listenFd_ >= 0)
        ::close(listenFd_);
    // The log may be stderr, which is not this object's to close.
    if (log_ && log_ != stderr)
        std::fclose(log_);
    if (packets_)
        std::fclose(packets_);
}

// The order matters: the log and packet files are opened before the change of folder, so relative
// paths given for them still refer to the folder the server was started in.
bool TableServer::Prepare(std::string &why) {
    if (!tree_.Init(options_.root, why))
        return false;
    log_ = stderr;
    // A failed open leaves log_ null, and LogText then falls back to stderr.
    if (!options_.logPath.empty() && !(log_ = std::fopen(options_.logPath.c_str(), "ae"))) {
        why = "cannot open the log " + options_.logPath + ": " + std::strerror(errno);
        return false;
    }
    if (!options_.packetsPath.empty() &&
        !(packets_ = std::fopen(options_.packetsPath.c_str(), "abe"))) {
        why = "cannot open " + options_.packetsPath + ": " + std::strerror(errno);
        return false;
    }
    if (::chdir(tree_.Root().c_str()) != 0) { // link files name bases relative to the tree
        why = "cannot enter " + tree_.Root();
        return false;
    }
    return true;
}

bool TableServer::Start(std::string &why) {
    if (!Prepare(why))
        return false;

    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // With no address given, AI_PASSIVE makes getaddrinfo return the wildcard address, so the
    // server listens on all interfaces.
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo *found = nullptr;
    const std::string service = std::to_string(options_.port);
    const int rc = ::getaddrinfo(options_.address.empty() ? nullptr : options_.address.c_str(),
                                 service.c_str(), &hints, &found);
    if (rc != 0) {
        why = "bad address " + options_.address + ": " + ::gai_strerror(rc);
        return false;
    }
    int err = 0;
    // The first address that can be bound and listened on is used. If none works, err holds the
    // last failure for the message.
    for (addrinfo *ai = found; ai && listenFd_ < 0; ai = ai->ai_next) {
        // The listening socket must not block, because Accept calls accept4 until it fails.
        const int fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK,
                                ai->ai_protocol);
        if (fd < 0) {
            err = errno;
            continue;
        }
        // Lets a restarted server bind its port while old connections still linger in TIME_WAIT.
        const int one = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        if (::bind(fd, ai->ai_addr, ai->ai_addrlen) != 0 || ::listen(fd, 64) != 0) {
            err = errno;
            ::close(fd);
            continue;
        }
        listenFd_ = fd;
    }
    ::freeaddrinfo(found);
    if (listenFd_ < 0) {
        why = "cannot listen on " + options_.address + " port " + service + ": " +
              std::strerror(err);
        return false;
    }
    // Asks the socket for its real address, since port 0 lets the system choose a free port.
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr *>(&bound), &length);
    const std::string name = PeerName(bound);
    const size_t colon = name.rfind(':');
    boundAddress_ = name.substr(0, colon);
    boundPort_ = std::atoi(name.c_str() + colon + 1);
    LogText("serving " + tree_.Root() + " on " + boundAddress_ + " port " +
            std::to_string(boundPort_));
    return true;
}

// The flag is tested between rounds, and the 500 ms poll timeout bounds the wait for that test
// when nothing happens.
void TableServer::Run(const volatile int *stop) {
    std::vector<pollfd> fds;
    while (!*stop) {
        fds.clear();
        fds.push_back({listenFd_, POLLIN, 0});
        // Entry i + 1 belongs to clients_[i]; the loop below relies on this. The client list must
        // therefore not grow or be reordered before that loop is done.
        for (const auto &c : clients_)
            fds.push_back({c->fd, static_cast<short>(c->out.empty() ? POLLIN : POLLOUT), 0});
        const int n = ::poll(fds.data(), fds.size(), 500);
        // Covers both a timeout and a poll interrupted by a signal; either way the stop flag is
        // looked at again.
        if (n <= 0)
            continue;
        // Clients first, from the last so that dropping one leaves the others' places.
        for (size_t i = clients_.size(); i-- > 0;) {
            const short revents = fds[i + 1].revents;
            if (!revents)
                continue;
            Client &c = *clients_[i];
            // A hangup or error without POLLOUT goes to Receive, where recv tells how the
            // connection ended.
            if (revents & POLLOUT)
                Flush(c);
            else if (revents & (POLLIN | POLLHUP | POLLERR))
                Receive(c);
            if (c.fd < 0)
                Drop(i);
        }
        // New clients have no entry in fds, so they are added only after the loop over the old
        // ones.
        if (fds[0].revents & POLLIN)
            Accept();
    }
    LogText("stopping");
}

// Takes waiting connections until accept4 fails, which it does with EAGAIN once the queue is
// empty.
void TableServer::Accept() {
    for (;;) {
        sockaddr_storage a{};
        socklen_t length = sizeof a;
        const int fd = ::accept4(listenFd_, reinterpret_cast<sockaddr *>(&a), &length,
                                 SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0)
            return;
        auto c = std::make_unique<Client>();
        c->fd = fd;
        // A refused connection uses up a number too, so its log line is not mistaken for another
        // client's.
        c->id = nextClientId_++;
        c->peer = PeerName(a);
        if (static_cast<int>(clients_.size()) >= options_.maxClients) {
            LogText("[" + std::to_string(c->id) + " " + c->peer + "] refused: too many clients");
            ::close(fd);
            continue;
        }
        // Switches off Nagle's delay, so that a short reply segment is not held back until earlier
        // data is acknowledged.
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        LogText("[" + std::to_string(c->id) + " " + c->peer + "] connected");
        clients_.push_back(std::move(c));
    }
}

// Gathers one request over as many calls as it takes. It asks recv for no more than the missing
// bytes, so data of a following request stays in the socket until this one is answered.
void TableServer::Receive(Client &c) {
    const ssize_t n = ::recv(c.fd, c.in + c.got, sizeof c.in - c.got, 0);
    // Nothing to read yet or a signal came in; the connection is fine and poll will report it
    // again.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return;
    if (n <= 0) {
        LogText("[" + std::to_string(c.id) + " " + c.peer + "] " +
                (n == 0 ? std::string("closed") : std::string("lost: ") + std::strerror(errno)) +
                (c.got ? " inside a packet" : ""));
        ::close(c.fd);
        c.fd = -1;
        return;
    }
    c.got += static_cast<size_t>(n);
    if (c.got < sizeof c.in)
        return;
    c.got = 0;
    // The packet is recorded as it arrived, before decoding, and flushed so it is on file even if
    // answering it goes wrong.
    if (packets_) {
        std::fwrite(c.in, 1, sizeof c.in, packets_);
        std::fflush(packets_);
    }
    RemoteRequest request;
    DecodeRequest(c.in, request);
    RemoteRequest reply;
    Answer(c, request, reply);
    uint8_t wire[kRemoteRequestSize];
    EncodeRequest(reply, wire);
    c.out.assign(reinterpret_cast<const char *>(wire), sizeof wire);
    // Tries to send at once; what the socket does not take stays in c.out for a later POLLOUT.
    Flush(c);
}

// Sends until nothing is left or the socket is full. MSG_NOSIGNAL turns a write to a closed
// connection into an error instead of a SIGPIPE, which would by default end the process.
void TableServer::Flush(Client &c) {
    while (!c.out.empty()) {
        const ssize_t n = ::send(c.fd, c.out.data(), c.out.size(), MSG_NOSIGNAL);
        if (n > 0) {
            c.out.erase(0, static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            return;
        LogText("[" + std::to_string(c.id) + " " + c.peer + "] lost: " + std::strerror(errno));
        ::close(c.fd);
        // Only marks the client. Erasing it here would leave the callers with a dangling
        // reference.
        c.fd = -1;
        return;
    }
}

// Erasing moves later clients down one place, so callers that go through the list work from its
// end. The client's table object is destroyed with it.
void TableServer::Drop(size_t index) {
    Client &c = *clients_[index];
    if (c.fd >= 0)
        ::close(c.fd);
    clients_.erase(clients_.begin() + static_cast<std::ptrdiff_t>(index));
}

void TableServer::LogText(const std::string &text) {
    std::fprintf(log_ ? log_ : stderr, "%s %s\n", Now().c_str(), text.c_str());
    std::fflush(log_ ? log_ : stderr);
}

// Writes one line per answered request: the values that matter for its code, the result, and the
// error when the result is negative.
void TableServer::Log(const Client &c, const RemoteRequest &q, const RemoteRequest &r,
                      const std::string &detail) {
    const char *codeName = RemoteCodeName(q.code);
    std::string line = "[" + std::to_string(c.id) + " " + c.peer + "] #" +
                       std::to_string(q.sequence) + " " +
                       (codeName ? codeName : "code " + std::to_string(q.code));
    switch (q.code) {
    case remote::ISOPEN: {
        char mode[16];
        std::snprintf(mode, sizeof mode, "0x%X", static_cast<unsigned>(q.parameter));
        line += " " + Quoted(q.name, kRemoteNameSize) + " mode " + mode;
        break;
    }
    case remote::ISREAD:
        line += " mode " + std::to_string(q.parameter);
        break;
    case remote::ISSTART:
        line += " mode " + std::to_string(q.parameter) + " key length " +
                std::to_string(q.length);
        break;
    case remote::ISGETFILE:
    case remote::ISSENDFILE:
        line += " " + Quoted(q.name, kRemoteNameSize) + " block " + std::to_string(q.block);
        if (q.code == remote::ISSENDFILE)
            line += " length " + std::to_string(q.length);
        break;
    default:
        break;
    }
    line += " -> " + std::to_string(r.result);
    if (r.result < 0)
        line += " error " + std::to_string(r.error);
    // For ISGETFILE the length comes from the reply, as the server sets it; for ISSENDFILE above
    // it comes from the request.
    if (q.code == remote::ISGETFILE && r.result >= 0)
        line += " length " + std::to_string(r.length);
    if (!detail.empty())
        line += " (" + detail + ")";
    LogText(line);
}

bool TableServer::MapName(const RemoteRequest &q, std::string &path, RemoteRequest &r,
                          std::string &detail) {
    // The name is handed on as a C string, so a field without a NUL would be read past its end.
    if (!std::memchr(q.name, 0, kRemoteNameSize)) {
        r.error = EBADARG;
        detail = "name without end";
        return false;
    }
    const int err = tree_.Map(q.name, path, detail);
    if (err) {
        r.error = err;
        return false;
    }
    return true;
}

// Carries out one request and fills the reply. The reply starts as a copy of the request, so
// fields not set here go back as they came, and it starts as failed, so a branch that breaks out
// early needs to set only the error and the detail.
void TableServer::Answer(Client &c, const RemoteRequest &q, RemoteRequest &r) {
    r = q;
    r.result = -1;
    r.error = 0;
    std::string detail;
    switch (q.code) {
    case remote::ISIDENT: {
        for (size_t i = 0; i < 3; ++i) {
            if (i)
                detail += " / ";
            // The texts start at 0, 21 and 42; the last is read for at most 20 bytes.
            detail += Quoted(q.data + i * kIdentTextSize, kIdentTextSize - (i == 2 ? 1 : 0));
        }
        r.result = 0;
        break;
    }
    case remote::ISOPEN:
        r.result = OpenTable(c, q, r, detail);
        break;
    case remote::ISREAD:
    case remote::ISREWCURR:
    case remote::ISSTART: {
        if (!c.table || !c.table->IsOpen()) {
            r.error = ENOTOPEN;
            detail = "no table open";
            break;
        }
        // Clears what the previous request, perhaps another client's, left in the shared buffer,
        // including the part beyond the packet's data.
        std::fill(record_.begin(), record_.end(), 0);
        const int fileNumber = c.table->fileNumber;
        int rc = -1;
        if (q.code == remote::ISREAD) {
            // The data field holds what the last reply left there, the key of an equal or
            // greater read among it.
            std::memcpy(record_.data(), q.data, kRemoteDataSize);
            // ISWAIT is masked out, because waiting for a lock here would stop the server for
            // everyone.
            rc = isread(fileNumber, record_.data(), q.parameter & ~ISWAIT);
            if (rc == 0)
                std::memcpy(r.data, record_.data(), kRemoteDataSize);
        } else if (q.code == remote::ISREWCURR) {
            // The current record as stored, its first 1024 bytes replaced: a record longer
            // than a packet keeps the rest.
            rc = isread(fileNumber, record_.data(), ISCURR);
            if (rc == 0) {
                std::memcpy(record_.data(), q.data, kRemoteDataSize);
                rc = isrewcurr(fileNumber, record_.data());
            }
        } else {
            KeyDescription key;
            DecodeKeyImage(q.key, key);
            // The count comes from the client, so it is checked before isstart gets the key. 0 is
            // let through, as is ISAM_MAXPARTS itself.
            if (key.partCount < 0 || key.partCount > ISAM_MAXPARTS) {
                r.error = EBADKEY;
                detail = "part count " + std::to_string(key.partCount);
                break;
            }
            if (q.length < 0 || q.length > ISAM_MAXKEYLEN) {
                r.error = EBADARG;
                detail = "key length";
                break;
            }
            std::memcpy(record_.data(), q.data, kRemoteDataSize);
            rc = isstart(fileNumber, &key, q.length, record_.data(), q.parameter & ~ISWAIT);
        }
        r.result = rc < 0 ? -1 : 0;
        // iserrno holds the error of the latest library call, so it is taken before another one
        // can change it.
        if (rc < 0)
            r.error = iserrno;
        break;
    }
    case remote::ISGETFILE:
        r.result = GetBlock(q, r, detail);
        break;
    case remote::ISSENDFILE:
        r.result = PutBlock(q, r, detail);
        break;
    default:
        r.error = EBADARG;
        detail = "request not served";
        break;
    }
    if (r.result >= 0)
        r.error = 0;
    Log(c, q, r, detail);
}

// Replaces the client's table. The old one is given up first, so after a failed open the client
// has none and its reads are answered with ENOTOPEN.
int TableServer::OpenTable(Client &c, const RemoteRequest &q, RemoteRequest &r,
                           std::string &detail) {
    c.table.reset();
    std::string base;
    if (!MapName(q, base, r, detail))
        return -1;
    // Every file of the set, and a link file's target, must stay inside the tree.
    for (const char *extension : {".idx", ".dat", ".lck", ".lnk"})
        if (!tree_.Inside(platform::ResolvePath(base + extension))) {
            r.error = EACCES;
            detail = std::string("a link of ") + extension + " leaves the served folder";
            return -1;
        }
    const std::string link = platform::ResolvePath(base + ".lnk");
    // A set without a link file skips this block. Otherwise the first line names the target, and
    // an empty line is ignored.
    if (FILE *f = std::fopen(link.c_str(), "re")) {
        char line[256] = {};
        const bool read = std::fgets(line, sizeof line, f) != nullptr;
        std::fclose(f);
        std::string target = read ? line : "";
        while (!target.empty() && (target.back() == '\n' || target.back() == '\r'))
            target.pop_back();
        if (!target.empty()) {
            // A relative target counts from the root, which is also the working folder set by
            // Prepare.
            const std::string absolute =
                target[0] == '/' ? target : tree_.Root() + "/" + target;
            // Refuses ".." anywhere in the text, even within a name such as "a..b".
            bool inside = target.find("..") == std::string::npos;
            for (const char *extension : {".idx", ".dat", ".lck"})
                inside = inside && tree_.Inside(platform::ResolvePath(absolute + extension));
            if (!inside) {
                r.error = EACCES;
                detail = "the link file leads out of the served folder";
                return -1;
            }
        }
    }
    // The client's direction; the lock mode is the server's own, so that several clients
    // share the table, and no call ever waits for a lock.
    auto table = std::make_unique<ioIsam>();
    // Only the two lowest bits of the client's mode are kept: 0x402 becomes 2.
    if (table->Open(base.c_str(), q.parameter & 0x3) < 0) {
        r.error = table->dataMissing ? ENOENT : iserrno;
        return -1;
    }
    c.table = std::move(table);
    c.tableName = base;
    return 0;
}

// Reads one block, numbered from 1. The file is opened and closed for each request, so nothing
// about a transfer is remembered between blocks.
int TableServer::GetBlock(const RemoteRequest &q, RemoteRequest &r, std::string &detail) {
    std::string path;
    if (!MapName(q, path, r, detail))
        return -1;
    if (q.block < 1 || q.block > kMaxBlock) {
        r.error = EBADARG;
        detail = "block out of range";
        return -1;
    }
    // O_NOFOLLOW refuses a link put in the file's place after the name was checked. O_NONBLOCK
    // keeps the open from hanging on a FIFO, which the next test then rejects.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        r.error = errno;
        return -1;
    }
    struct stat st{};
    // Tests the opened descriptor rather than the path, so the file tested is the file read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        r.error = EISDIR;
        detail = "not a file";
        ::close(fd);
        return -1;
    }
    // The reply still holds the request's data; clearing it makes a short block end in zeros.
    std::memset(r.data, 0, kRemoteDataSize);
    // The cast makes the product 64-bit. Block 3 starts at byte 2048.
    const off_t offset = static_cast<off_t>(q.block - 1) * kBlockSize;
    ssize_t n = 0;
    size_t done = 0;
    // pread may return less than asked, so it is repeated until the block is full, the file ends
    // (0) or an error occurs (-1).
    while (done < kRemoteDataSize &&
           (n = ::pread(fd, r.data + done, kRemoteDataSize - done,
                        offset + static_cast<off_t>(done))) > 0)
        done += static_cast<size_t>(n);
    // Saved first, because close may change errno.
    const int err = errno;
    ::close(fd);
    if (n < 0) {
        r.error = err;
        return -1;
    }
    // A file of 2500 bytes gives length 452 for block 3 and 0 for block 4; reading past the end is
    // not an error.
    r.length = static_cast<int32_t>(done);
    return 0;
}

// Writes one block of a file, creating the file if needed. Like GetBlock it keeps no state, so the
// order of blocks is enforced by the file's size.
int TableServer::PutBlock(const RemoteRequest &q, RemoteRequest &r, std::string &detail) {
    std::string path;
    if (!MapName(q, path, r, detail))
        return -1;
    // Clients send score and history files; the files of the record sets the server serves
    // (index, data, lock, link and journal files) are never replaced under the other clients.
    for (const char *extension : {".idx", ".dat", ".lck", ".lnk", ".jnl"})
        if (EndsWithNoCase(path, extension)) {
            r.error = EACCES;
            detail = "files of a record set are not received";
            return -1;
        }
    // The length bounds how much of q.data is written, so it may not exceed one block.
    if (q.block < 1 || q.block > kMaxBlock || q.length < 0 || q.length > kBlockSize) {
        r.error = EBADARG;
        detail = q.block < 1 || q.block > kMaxBlock ? "block out of range" : "length";
        return -1;
    }
    // Block 1 empties an existing file, so a new transfer leaves no tail of a longer old one.
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK |
                      (q.block == 1 ? O_TRUNC : 0);
    const int fd = ::open(path.c_str(), flags, 0644);
    if (fd < 0) {
        r.error = errno;
        return -1;
    }
    struct stat st{};
    const off_t offset = static_cast<off_t>(q.block - 1) * kBlockSize;
    // A block may overwrite or append but not leave a gap: with 1024 bytes on file, block 2 at
    // offset 1024 is accepted and block 3 at 2048 is refused.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || offset > st.st_size) {
        // st starts zeroed, so a failed fstat also counts as "not a file".
        r.error = S_ISREG(st.st_mode) ? EBADARG : EISDIR;
        detail = S_ISREG(st.st_mode) ? "block out of range" : "not a file";
        ::close(fd);
        return -1;
    }
    size_t done = 0;
    ssize_t n = 0;
    // With length 0 nothing is written, so block 1 with length 0 leaves an empty file.
    while (done < static_cast<size_t>(q.length) &&
           (n = ::pwrite(fd, q.data + done, static_cast<size_t>(q.length) - done,
                         offset + static_cast<off_t>(done))) > 0)
        done += static_cast<size_t>(n);
    const int err = errno;
    ::close(fd);
    if (done < static_cast<size_t>(q.length)) {
        // EIO is reported when the write stopped short without an errno value, so that the failure
        // still carries an error.
        r.error = err ? err : EIO;
        return -1;
    }
    return 0;
}
