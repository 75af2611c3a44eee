/*
 * Runs TClientSocket and TWinSocketStream over real loopback connections, with a LoopbackPeer
 * lambda acting as the far end. Where data moves, the socket is opened first and then wrapped in a
 * stream whose second argument limits waiting, in milliseconds. Failures come back as return
 * values, with the reason in LastError, so the tests check both together. Elapsed-time checks use
 * wide limits instead of exact figures.
 */
#include "platform/net/ClientSocket.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/LoopbackPeer.h"

using platform::TClientSocket;
using platform::TWinSocketStream;
using testsupport::LoopbackPeer;

namespace {

// Measured on the steady clock, so a change of the system time cannot distort the limits checked
// below.
long ElapsedMs(std::chrono::steady_clock::time_point since) {
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - since).count());
}

} // namespace

TEST(NetClientSocket, ConnectsWritesAndReadsWholeBuffersBothWays) {
    // The peer echoes one 1644-byte packet back in two pieces with a pause between.
    LoopbackPeer peer([](int &fd) {
        // The peer takes in the whole packet before answering, so an echo proves that Write
        // delivered all 1644 bytes.
        std::vector<unsigned char> packet(1644);
        if (!testsupport::RecvAll(fd, packet.data(), packet.size()))
            return;
        testsupport::SendAll(fd, packet.data(), 600);
        // The pause lets the first 600 bytes arrive alone, so ReadFully has to go on waiting for
        // the other 1044.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        testsupport::SendAll(fd, packet.data() + 600, packet.size() - 600);
    });
    TClientSocket socket("127.0.0.1", peer.port());
    ASSERT_TRUE(socket.Open());
    EXPECT_TRUE(socket.Active());
    EXPECT_TRUE(socket.Open()); // already connected: nothing changes

    // The 0xEE filling differs from the pattern in nearly every place, so a read that stops early
    // shows up in the comparison. The pattern wraps at 256 (index 37 gives 259, stored as 3).
    std::vector<unsigned char> out(1644), in(1644, 0xEE);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<unsigned char>(i * 7);
    TWinSocketStream stream(socket, 2000);
    EXPECT_EQ(stream.Write(out.data(), out.size()), 1644);
    EXPECT_EQ(stream.WaitForData(2000), 1);
    EXPECT_EQ(stream.ReadFully(in.data(), in.size()), 1644u);
    EXPECT_EQ(in, out);
    socket.Close();
    EXPECT_FALSE(socket.Active());
}

TEST(NetClientSocket, HostNameLocalhostConnects) {
    LoopbackPeer peer([](int &) {});
    TClientSocket socket("localhost", peer.port());
    EXPECT_TRUE(socket.Open());
}

TEST(NetClientSocket, OpenFailsWithoutRaisingForBadTargets) {
    // Port 70000 cut to 16 bits would be 4464, a valid port, so the range has to be checked on the
    // full int.
    struct Case {
        std::string address;
        int port;
    } cases[] = {
        {"127.0.0.1", testsupport::UnusedPort()}, // refused
        {"", 4000},                               // empty address
        {"127.0.0.1", 0},                         // no port
        {"127.0.0.1", 70000},                     // port out of range
    };
    for (const Case &c : cases) {
        TClientSocket socket(c.address, c.port);
        EXPECT_FALSE(socket.Open()) << c.address << ":" << c.port;
        EXPECT_FALSE(socket.Active());
        EXPECT_NE(socket.LastError(), 0);
    }
}

TEST(NetClientSocket, StreamOnClosedSocketFailsAtOnce) {
    // The socket is never opened, so port 1 is not dialled. With limits of 10 seconds, a single
    // call that waited its time out would break the 1000 ms check at the end.
    TClientSocket socket("127.0.0.1", 1);
    TWinSocketStream stream(socket, 10000);
    char buffer[8] = {};
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(stream.WaitForData(10000), -1);
    EXPECT_EQ(stream.Read(buffer, sizeof buffer), -1);
    EXPECT_EQ(stream.Write(buffer, sizeof buffer), -1);
    EXPECT_EQ(stream.LastError(), ENOTCONN);
    EXPECT_LT(ElapsedMs(start), 1000);
}

TEST(NetClientSocket, SilentPeerTimesOutWithinTheBound) {
    // The peer holds its end open without sending; if it returned at once, the client could see an
    // end of stream instead of silence.
    LoopbackPeer peer([](int &fd) { testsupport::WaitForClose(fd, 3000); });
    TClientSocket socket("127.0.0.1", peer.port());
    ASSERT_TRUE(socket.Open());
    TWinSocketStream stream(socket, 150);
    char buffer[16];
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(stream.WaitForData(150), 0);
    // WaitForData reports a time-out as 0, but Read gives -1 with ETIMEDOUT, because 0 from Read
    // means end of stream.
    EXPECT_EQ(stream.Read(buffer, sizeof buffer), -1);
    EXPECT_EQ(stream.LastError(), ETIMEDOUT);
    const long elapsed = ElapsedMs(start);
    // Two waits of 150 ms make about 300; the lower limit proves that both really waited.
    EXPECT_GE(elapsed, 250);
    EXPECT_LT(elapsed, 2000);
    EXPECT_TRUE(socket.Active()); // a time-out leaves the connection as it is
}

TEST(NetClientSocket, PeerCloseAndResetAreResultsNotSignals) {
    for (bool reset : {false, true}) {
        LoopbackPeer peer([reset](int &fd) {
            const char part[5] = {1, 2, 3, 4, 5};
            testsupport::SendAll(fd, part, sizeof part);
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            if (reset)
                testsupport::ResetConnection(fd);
        });
        TClientSocket socket("127.0.0.1", peer.port());
        ASSERT_TRUE(socket.Open());
        TWinSocketStream stream(socket, 2000);
        char packet[1644];
        const size_t got = stream.ReadFully(packet, sizeof packet);
        // A reset may discard bytes not yet read, so in that pass fewer than five can arrive; an
        // orderly close must deliver all five.
        EXPECT_LE(got, 5u);
        if (reset)
            EXPECT_EQ(stream.LastError(), ECONNRESET);
        else {
            EXPECT_EQ(got, 5u);
            EXPECT_EQ(stream.LastError(), 0); // end of stream
            EXPECT_EQ(stream.Read(packet, sizeof packet), 0);
        }
        // Writing to a peer that is gone fails without SIGPIPE (the test would die of it).
        long written = 0;
        // The first writes can succeed locally before the peer's answer shows that it is gone,
        // hence the repeated tries.
        for (int i = 0; i < 100 && written >= 0; ++i) {
            written = stream.Write(packet, sizeof packet);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_EQ(written, -1) << "reset=" << reset;
    }
}

TEST(NetClientSocket, TricklingPeerCannotStretchAWholeRead) {
    // One byte every 80 ms: each single wait would pass, the whole read may not.
    LoopbackPeer peer([](int &fd) {
        // Sending all 20 bytes takes about 1600 ms; a failed send ends the peer early once the
        // client has left.
        for (int i = 0; i < 20; ++i) {
            const char c = static_cast<char>(i);
            if (!testsupport::SendAll(fd, &c, 1))
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(80));
        }
    });
    TClientSocket socket("127.0.0.1", peer.port());
    ASSERT_TRUE(socket.Open());
    TWinSocketStream stream(socket, 300);
    char buffer[20];
    const auto start = std::chrono::steady_clock::now();
    // The 300 ms must cover the whole call, which leaves room for about four bytes. A limit
    // restarted at each byte would never expire with gaps of 80 ms, and the read would run past
    // 1000 ms.
    const size_t got = stream.ReadFully(buffer, sizeof buffer);
    EXPECT_LT(got, sizeof buffer);
    EXPECT_EQ(stream.LastError(), ETIMEDOUT);
    EXPECT_LT(ElapsedMs(start), 1000);
}
