#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// Blocking TCP client: a socket for one address and port, and a stream on it whose every
// wait is bounded by a time-out. Nothing here raises SIGPIPE or waits for ever; failures
// are results, with the errno value kept in LastError().
namespace platform {

class TClientSocket {
public:
    // Not connected; the address is a host name or a numeric IPv4 or IPv6 address.
    TClientSocket(std::string address, int port);
    ~TClientSocket();
    TClientSocket(const TClientSocket &) = delete;
    TClientSocket &operator=(const TClientSocket &) = delete;

    // Connects when not connected, each address of the host in turn, waiting at most
    // ConnectTimeout() milliseconds for each. True when connected.
    bool Open();
    // Closes when connected (also after the peer has gone).
    void Close();
    bool Active() const { return fd_ >= 0; }

    const std::string &Address() const { return address_; }
    int Port() const { return port_; }
    int ConnectTimeout() const { return connectTimeout_; }
    void SetConnectTimeout(int milliseconds) { connectTimeout_ = milliseconds; }

    int Handle() const { return fd_; }
    int LastError() const { return lastError_; }
    void SetLastError(int err) { lastError_ = err; }

private:
    std::string address_;
    int port_;
    int connectTimeout_ = 10000;
    int fd_ = -1;
    int lastError_ = 0;
};

// A stream on a connected socket. Each Read and Write waits at most the stream's time-out.
class TWinSocketStream {
public:
    TWinSocketStream(TClientSocket &socket, int timeoutMilliseconds);

    // 1 when data, the end of the stream or an error can be read within the time-out,
    // 0 when the time-out passed, -1 when the socket is not connected or polling failed.
    int WaitForData(int timeoutMilliseconds);
    // Up to `bytes` bytes of what has arrived, after waiting for data at most the time-out:
    // the count read, 0 when the peer has closed the connection, -1 on a failure or when
    // nothing came in time (LastError ETIMEDOUT).
    long Read(void *buffer, size_t bytes);
    // Reads exactly `bytes` bytes, all of them within one time-out. Returns the count read:
    // `bytes`, or less when the peer closed, a failure or the time-out came first
    // (LastError then tells which; 0 for a close).
    size_t ReadFully(void *buffer, size_t bytes);
    // Writes all `bytes` bytes, each wait for room bounded by the time-out: the count
    // written, or -1 when the peer is gone, a failure or the time-out came first.
    long Write(const void *buffer, size_t bytes);

    int TimeOut() const { return timeout_; }
    int LastError() const { return lastError_; }

private:
    TClientSocket &socket_;
    int timeout_;
    int lastError_ = 0;
};

} // namespace platform
