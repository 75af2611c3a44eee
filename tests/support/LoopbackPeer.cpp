/*
 * Runs a small TCP server on the loopback address for tests, with helpers for reading, writing and
 * ending connections. The peer's thread polls the listening socket, accepts one connection at a
 * time and runs the handler on it. The stop flag and the connection count are atomic because the
 * test's thread uses them too. The read and write helpers loop, since one call may move only part
 * of the data.
 */
#include "tests/support/LoopbackPeer.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {

namespace {

int ListenLoopback(int &port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        throw std::runtime_error("socket failed");
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose; getsockname then reads back the port it picked.
    a.sin_port = 0;
    socklen_t length = sizeof a;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || ::listen(fd, 16) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &length) != 0) {
        ::close(fd);
        throw std::runtime_error("bind/listen failed");
    }
    port = ntohs(a.sin_port);
    return fd;
}

} // namespace

LoopbackPeer::LoopbackPeer(Handler handler) : handler_(std::move(handler)) {
    // The socket listens before the thread starts, so a client can connect as soon as the
    // constructor returns. If this throws, no thread exists that would need joining.
    listenFd_ = ListenLoopback(port_);
    thread_ = std::thread([this] { Run(); });
}

LoopbackPeer::~LoopbackPeer() {
    // Order matters: the thread leaves its loop, join waits for it and any running handler, and
    // only then is the socket it polls closed.
    stop_ = true;
    thread_.join();
    ::close(listenFd_);
}

void LoopbackPeer::Run() {
    while (!stop_) {
        pollfd p{listenFd_, POLLIN, 0};
        // The 20 ms limit lets the loop notice stop_ even when nobody connects.
        if (::poll(&p, 1, 20) <= 0)
            continue;
        int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        ++accepted_;
        handler_(fd);
        // A handler that closed the connection leaves -1 here, which prevents closing a descriptor
        // number that may since have been reused.
        if (fd >= 0)
            ::close(fd);
    }
}

bool RecvAll(int fd, void *buffer, size_t bytes, int timeoutMs) {
    auto *p = static_cast<unsigned char *>(buffer);
    // One deadline covers the whole read, so a peer that trickles bytes cannot extend it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    size_t done = 0;
    while (done < bytes) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            return false;
        pollfd pf{fd, POLLIN, 0};
        const int n = ::poll(&pf, 1, static_cast<int>(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        const ssize_t got = ::recv(fd, p + done, bytes - done, 0);
        if (got <= 0)
            return false;
        done += static_cast<size_t>(got);
    }
    return true;
}

bool SendAll(int fd, const void *buffer, size_t bytes) {
    const auto *p = static_cast<const unsigned char *>(buffer);
    size_t done = 0;
    while (done < bytes) {
        const ssize_t n = ::send(fd, p + done, bytes - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

void ResetConnection(int &fd) {
    if (fd < 0)
        return;
    // Lingering for zero seconds makes close drop unsent data and send a reset instead of an
    // orderly end of stream.
    linger l{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    ::close(fd);
    fd = -1;
}

bool WaitForClose(int fd, int timeoutMs) {
    char c;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            return false;
        pollfd pf{fd, POLLIN, 0};
        if (::poll(&pf, 1, static_cast<int>(left)) <= 0)
            continue;
        // Data still arriving is read and thrown away byte by byte; end of stream or a receive
        // error such as a reset counts as closed.
        const ssize_t n = ::recv(fd, &c, 1, 0);
        if (n <= 0)
            return true;
    }
}

int UnusedPort() {
    int port = 0;
    const int fd = ListenLoopback(port);
    ::close(fd);
    return port;
}

} // namespace testsupport
