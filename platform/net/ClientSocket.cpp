/*
 * Makes a TCP connection and moves bytes over it with a time limit on each transfer. Descriptors
 * are non-blocking throughout: an operation is tried first, and only when it would block does
 * PollUntil wait for the remaining time. TClientSocket owns the descriptor, while TWinSocketStream
 * borrows the socket by reference, so the socket must outlive the stream. Open has to succeed
 * before the stream can transfer anything; otherwise its calls report ENOTCONN.
 */
#include "platform/net/ClientSocket.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

// Polls one descriptor for `events` until the deadline; restarts after signals.
// 1 ready, 0 time-out, -1 failure (errno set).
int PollUntil(int fd, short events, Clock::time_point deadline, short *revents) {
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - Clock::now()).count();
        pollfd p{fd, events, 0};
        const int n = ::poll(&p, 1, left > 0 ? static_cast<int>(left) : 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n > 0 && revents)
            *revents = p.revents;
        return n;
    }
}

// Zero and negative times give a deadline of now, which turns the wait into a single check.
Clock::time_point DeadlineAfter(int milliseconds) {
    return Clock::now() + std::chrono::milliseconds(milliseconds > 0 ? milliseconds : 0);
}

// Connects a non-blocking socket to one address within the deadline; the descriptor or -1.
int ConnectOne(const addrinfo *ai, Clock::time_point deadline, int &err) {
    const int fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK,
                            ai->ai_protocol);
    if (fd < 0) {
        err = errno;
        return -1;
    }
    if (::connect(fd, ai->ai_addr, ai->ai_addrlen) != 0) {
        // After either of these the connection attempt goes on in the background, and its end
        // shows as the socket becoming writable.
        if (errno != EINPROGRESS && errno != EINTR) {
            err = errno;
            ::close(fd);
            return -1;
        }
        short revents = 0;
        const int n = PollUntil(fd, POLLOUT, deadline, &revents);
        if (n <= 0) {
            err = n == 0 ? ETIMEDOUT : errno;
            ::close(fd);
            return -1;
        }
        // Writable only means that the attempt is over; SO_ERROR tells whether it succeeded.
        int soError = 0;
        socklen_t length = sizeof soError;
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &length) != 0)
            soError = errno;
        if (soError != 0) {
            err = soError;
            ::close(fd);
            return -1;
        }
    }
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

} // namespace

TClientSocket::TClientSocket(std::string address, int port)
    : address_(std::move(address)), port_(port) {}

TClientSocket::~TClientSocket() { Close(); }

bool TClientSocket::Open() {
    // An open socket is kept as it is, so a changed target needs Close first.
    if (fd_ >= 0)
        return true;
    if (address_.empty() || port_ <= 0 || port_ > 65535) {
        lastError_ = EINVAL;
        return false;
    }
    addrinfo hints{};
    // Accepts IPv4 and IPv6 addresses alike; the port is given as digits, so no service name is
    // looked up.
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo *found = nullptr;
    const std::string service = std::to_string(port_);
    if (::getaddrinfo(address_.c_str(), service.c_str(), &hints, &found) != 0 || !found) {
        lastError_ = EHOSTUNREACH;
        return false;
    }
    int err = ECONNREFUSED;
    // Addresses are tried in the resolver's order until one connects, each with the full
    // connectTimeout_: two unresponsive addresses at 3000 ms take about 6 s. The name lookup comes
    // on top of that. If all fail, the error of the last one is kept.
    for (const addrinfo *ai = found; ai && fd_ < 0; ai = ai->ai_next)
        fd_ = ConnectOne(ai, DeadlineAfter(connectTimeout_), err);
    ::freeaddrinfo(found);
    lastError_ = fd_ >= 0 ? 0 : err;
    return fd_ >= 0;
}

void TClientSocket::Close() {
    if (fd_ >= 0) {
        ::close(fd_);
        // Marks the socket closed, so a second Close does nothing and Open can connect again.
        fd_ = -1;
    }
}

TWinSocketStream::TWinSocketStream(TClientSocket &socket, int timeoutMilliseconds)
    : socket_(socket), timeout_(timeoutMilliseconds) {}

// Returns 1 for data, 0 for time-out and -1 for failure. A connection closed by the peer also
// counts as 1, and the Read that follows then returns 0.
int TWinSocketStream::WaitForData(int timeoutMilliseconds) {
    if (!socket_.Active()) {
        lastError_ = ENOTCONN;
        return -1;
    }
    short revents = 0;
    const int n = PollUntil(socket_.Handle(), POLLIN, DeadlineAfter(timeoutMilliseconds),
                            &revents);
    if (n < 0) {
        lastError_ = errno;
        return -1;
    }
    return n > 0 ? 1 : 0;
}

// Returns as soon as some bytes are there, possibly fewer than asked for. 0 means that the peer
// closed the connection, or that no bytes were asked for; a time-out is -1 with ETIMEDOUT.
long TWinSocketStream::Read(void *buffer, size_t bytes) {
    if (!socket_.Active()) {
        lastError_ = ENOTCONN;
        return -1;
    }
    if (bytes == 0)
        return 0;
    const auto deadline = DeadlineAfter(timeout_);
    for (;;) {
        const ssize_t n = ::recv(socket_.Handle(), buffer, bytes, MSG_NOSIGNAL);
        if (n >= 0)
            return static_cast<long>(n);
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            lastError_ = errno;
            socket_.SetLastError(errno);
            return -1;
        }
        // Readiness is only a hint, so the loop goes back to recv, which may block again; the
        // deadline stays the same.
        const int ready = PollUntil(socket_.Handle(), POLLIN, deadline, nullptr);
        if (ready <= 0) {
            lastError_ = ready == 0 ? ETIMEDOUT : errno;
            return -1;
        }
    }
}

// Gives the count actually read, and a short count is the sign of trouble: lastError_ is then 0 if
// the peer closed, otherwise the error or ETIMEDOUT. After a full read lastError_ keeps its former
// value.
size_t TWinSocketStream::ReadFully(void *buffer, size_t bytes) {
    if (!socket_.Active()) {
        lastError_ = ENOTCONN;
        return 0;
    }
    auto *p = static_cast<unsigned char *>(buffer);
    size_t done = 0;
    // One deadline covers the whole transfer; arriving bytes do not extend it.
    const auto deadline = DeadlineAfter(timeout_);
    while (done < bytes) {
        const ssize_t n = ::recv(socket_.Handle(), p + done, bytes - done, MSG_NOSIGNAL);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n == 0) {
            lastError_ = 0;
            break;
        }
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            lastError_ = errno;
            socket_.SetLastError(errno);
            break;
        }
        const int ready = PollUntil(socket_.Handle(), POLLIN, deadline, nullptr);
        if (ready <= 0) {
            lastError_ = ready == 0 ? ETIMEDOUT : errno;
            break;
        }
    }
    return done;
}

// Returns either the full count or -1. After -1 some bytes may already have been sent, and how
// many is not reported.
long TWinSocketStream::Write(const void *buffer, size_t bytes) {
    if (!socket_.Active()) {
        lastError_ = ENOTCONN;
        return -1;
    }
    const auto *p = static_cast<const unsigned char *>(buffer);
    size_t done = 0;
    const auto deadline = DeadlineAfter(timeout_);
    while (done < bytes) {
        // MSG_NOSIGNAL turns a write to a closed connection into an EPIPE error instead of a
        // SIGPIPE that could end the process.
        const ssize_t n = ::send(socket_.Handle(), p + done, bytes - done, MSG_NOSIGNAL);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            lastError_ = errno;
            socket_.SetLastError(errno);
            return -1;
        }
        // The send buffer is full; wait until the peer has taken enough for more to fit.
        const int ready = PollUntil(socket_.Handle(), POLLOUT, deadline, nullptr);
        if (ready <= 0) {
            lastError_ = ready == 0 ? ETIMEDOUT : errno;
            return -1;
        }
    }
    return static_cast<long>(done);
}

} // namespace platform
