#pragma once
#include <atomic>
#include <cstddef>
#include <functional>
#include <string>
#include <thread>

namespace testsupport {

// A TCP peer on 127.0.0.1 and a port the system chose. Each accepted connection is handed
// to the handler on the peer's own thread, one connection after the other; the connection
// is closed when the handler returns (unless the handler closed it and set it to -1).
class LoopbackPeer {
public:
    using Handler = std::function<void(int &fd)>;
    explicit LoopbackPeer(Handler handler);
    ~LoopbackPeer(); // stops accepting and joins; handlers must end by themselves
    LoopbackPeer(const LoopbackPeer &) = delete;
    LoopbackPeer &operator=(const LoopbackPeer &) = delete;

    int port() const { return port_; }
    int accepted() const { return accepted_.load(); }

private:
    void Run();
    Handler handler_;
    int listenFd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> accepted_{0};
    std::thread thread_;
};

// Reads exactly `bytes` bytes within `timeoutMs`; false on close, failure or time-out.
bool RecvAll(int fd, void *buffer, size_t bytes, int timeoutMs = 5000);
// Writes all bytes without raising SIGPIPE; false when the peer is gone.
bool SendAll(int fd, const void *buffer, size_t bytes);
// Closes with a reset (SO_LINGER 0) and sets fd to -1.
void ResetConnection(int &fd);
// True when the other side closed (end of stream) within `timeoutMs`.
bool WaitForClose(int fd, int timeoutMs = 5000);
// A port on 127.0.0.1 on which nothing listens (bound, then released).
int UnusedPort();

} // namespace testsupport
