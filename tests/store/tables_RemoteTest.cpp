// The remote table against a fake peer on loopback: the bytes it sends, and what it makes
// of honest and hostile replies.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "foundation/Logerr.h"
#include "store/RemoteTable.h"
#include "tests/store/tables_TestRecords.h"
#include "tests/support/LoopbackPeer.h"
#include "tests/support/TempDir.h"

using namespace tablestest;
using testsupport::LoopbackPeer;
using testsupport::TempDir;
using Bytes = std::vector<uint8_t>;

namespace {

constexpr int kWait = 200; // one wait for a reply, in these tests

// Reads a field at its byte offset in the raw packet, without DecodeRequest, so that a mistake
// shared by encoder and decoder would still show. The cast makes the bytes FF FF FF FF compare
// equal to -1.
int32_t At32(const Bytes &b, size_t offset) { return static_cast<int32_t>(LoadLE32(&b[offset])); }
int At16(const Bytes &b, size_t offset) { return LoadLE16(&b[offset]); }

// Packets have one fixed size, so a full read is exactly one request and no length comes first.
// False means that the packet did not arrive whole, and the peers' loops end on it.
bool RecvPacket(int fd, Bytes &packet, int timeoutMs = 3000) {
    packet.assign(kRemoteRequestSize, 0);
    return testsupport::RecvAll(fd, packet.data(), packet.size(), timeoutMs);
}

bool SendPacket(int fd, const RemoteRequest &reply) {
    uint8_t wire[kRemoteRequestSize];
    EncodeRequest(reply, wire);
    return testsupport::SendAll(fd, wire, sizeof wire);
}

// Peers build their replies from the decoded request, so the sequence, code and name go back
// unchanged unless a test alters them.
RemoteRequest Decoded(const Bytes &b) {
    RemoteRequest r;
    DecodeRequest(b.data(), r);
    return r;
}

// A peer that answers every request with the function's reply (the request echoed by
// default) and keeps every request it received.
struct FakeServer {
    using Answer = std::function<void(RemoteRequest &reply, int index)>;
    explicit FakeServer(Answer answer = nullptr)
        : peer([this, answer](int &fd) {
              Bytes packet;
              while (RecvPacket(fd, packet)) {
                  int index;
                  {
                      // The lock covers only the list and the index taken from it. The answer
                      // function and the send run without it, so a slow reply does not hold up
                      // Received.
                      std::lock_guard<std::mutex> lock(m);
                      received.push_back(packet);
                      index = static_cast<int>(received.size()) - 1;
                  }
                  RemoteRequest reply = Decoded(packet);
                  // A request carries result -1 when it is sent. Echoed as it is, it would look
                  // like a failure, so the default reply sets the result and the error to 0.
                  reply.result = 0;
                  reply.error = 0;
                  if (answer)
                      answer(reply, index);
                  if (!SendPacket(fd, reply))
                      return;
              }
          }) {}
    // Returns a copy made under the lock, because the peer's function may still be adding packets
    // while the test looks at them.
    std::vector<Bytes> Received() {
        std::lock_guard<std::mutex> lock(m);
        return received;
    }
    std::mutex m;
    std::vector<Bytes> received;
    // Has to stay the last member: its function uses the mutex and the list, which must be
    // constructed before it can start and must outlive it when the server is destroyed.
    LoopbackPeer peer;
};

long ElapsedMs(std::chrono::steady_clock::time_point since) {
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - since).count());
}

} // namespace

TEST(TablesRemote, RequestPacketsFollowTheLayout) {
    // The whole data field is filled, not just one record's worth, so a Read that copied more than
    // it was asked for would write over the guard bytes in the caller's buffer.
    FakeServer server([](RemoteRequest &reply, int) {
        if (reply.code == remote::ISREAD)
            for (size_t i = 0; i < kRemoteDataSize; ++i)
                reply.data[i] = static_cast<char>(0x40 + i % 32);
    });
    rmIsam table("127.0.0.1", server.peer.port(), 3000);
    ASSERT_TRUE(table.Connect());

    // The field is 63 bytes: three slots of 21, each with room for 20 characters and a closing
    // zero. The array starts as zeros, so the unused bytes can be compared too.
    char ident[63] = {};
    std::strcpy(ident, "PRODUCT");
    std::strcpy(ident + 21, "GROUP A");
    std::strcpy(ident + 42, "ANNA");
    EXPECT_EQ(table.SendText(ident), 0);
    EXPECT_EQ(table.Open("?:\\data\\prod\\FR\\USERS", 0x802), 0);
    table.key.Preset(1);
    User anna(2, 7, "ANNA");
    EXPECT_EQ(table.Start(0, anna.bytes, kUserSize, ISEQUAL), 0);
    char buffer[kUserSize + 16];
    // The 16 bytes after the record act as a guard. Their value 0x77 does not occur in the reply's
    // data, which runs from 0x40 to 0x5F.
    std::memset(buffer, 0x77, sizeof buffer);
    EXPECT_EQ(table.Read(buffer, kUserSize, ISEQUAL), 0);
    EXPECT_EQ(table.RewriteCurrent(anna.bytes, kUserSize), 0);
    table.Disconnect();

    // The record read: 148 bytes copied, the caller's memory after it untouched.
    for (int i = 0; i < kUserSize; ++i)
        ASSERT_EQ(buffer[i], static_cast<char>(0x40 + i % 32)) << i;
    for (size_t i = kUserSize; i < sizeof buffer; ++i)
        ASSERT_EQ(buffer[i], 0x77) << i;

    // The peer stores a packet before it answers, and each call waits for its answer, so all five
    // requests are in the list by now.
    const std::vector<Bytes> got = server.Received();
    ASSERT_EQ(got.size(), 5u);
    // One code for each call above, in order: SendText, Open, Start, Read and RewriteCurrent.
    // Connect sends no packet of its own, as SendText already has sequence 0.
    const int32_t codes[] = {-1, 21, 34, 24, 28};
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(At32(got[i], 0), static_cast<int32_t>(i)) << "sequence of request " << i;
        EXPECT_EQ(At32(got[i], 4), codes[i]);
        EXPECT_EQ(At32(got[i], 8), -1) << "result is -1 when sent";
    }
    // ISIDENT: the three texts at 0, 21 and 42 of the data field.
    EXPECT_EQ(std::memcmp(&got[0][548], ident, 63), 0);
    // ISOPEN: name padded with zeros, mode in the parameter.
    const std::string name = "?:\\data\\prod\\FR\\USERS";
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(&got[1][16])), name);
    // The name field runs from 16 to 535. All bytes after the 21 characters of the name must be
    // zero, so nothing left in memory goes out with the packet.
    for (size_t i = 16 + name.size(); i < 536; ++i)
        ASSERT_EQ(got[1][i], 0) << i;
    EXPECT_EQ(At32(got[1], 536), 0x802);
    // ISSTART: mode, key length 0, record padded with zeros, the key image.
    EXPECT_EQ(At32(got[2], 536), ISEQUAL);
    // The same field holds the number of data bytes when a file is transferred.
    EXPECT_EQ(At32(got[2], 540), 0);
    EXPECT_EQ(std::memcmp(&got[2][548], anna.bytes, kUserSize), 0);
    // The record takes 148 bytes from 548, so the zeros run from 696 up to 1571, where the data
    // field ends and the key image begins.
    for (size_t i = 548 + kUserSize; i < 1572; ++i)
        ASSERT_EQ(got[2][i], 0) << i;
    EXPECT_EQ(At16(got[2], 1572), 0);     // flags
    EXPECT_EQ(At16(got[2], 1574), 2);     // part count
    EXPECT_EQ(At16(got[2], 1576), 8);     // part 0: start, length, type
    EXPECT_EQ(At16(got[2], 1578), 4);
    EXPECT_EQ(At16(got[2], 1580), 2);
    EXPECT_EQ(At16(got[2], 1582), 4);     // part 1
    EXPECT_EQ(At16(got[2], 1584), 4);
    EXPECT_EQ(At16(got[2], 1586), 2);
    // A part takes 6 bytes, so part 2 starts at 1576 + 2 * 6 = 1588 and the ten parts end at 1636.
    // The key length, a zero and the root node take the last 8 bytes, up to the packet size of
    // 1644.
    for (size_t i = 1588; i < 1644; ++i) // parts 2 to 9, key length, 0, root node
        ASSERT_EQ(got[2][i], 0) << i;
    // ISREAD: mode in the parameter.
    EXPECT_EQ(At32(got[3], 536), ISEQUAL);
    // ISREWCURR: the 148 bytes followed by 876 zero bytes.
    EXPECT_EQ(std::memcmp(&got[4][548], anna.bytes, kUserSize), 0);
    for (size_t i = 548 + kUserSize; i < 1572; ++i)
        ASSERT_EQ(got[4][i], 0) << i;
}

TEST(TablesRemote, KeyImageRoundTripsEveryField) {
    TableKey key(0x1E);
    key.AddPart(4, 128, STRINGTYPE | ISDESC);
    // Values at the edge of 16 bits: the start -2 travels as 0xFFFE and must come back negative,
    // and 0x7FFF is the largest positive length.
    key.AddPart(-2, 0x7FFF, 0x2007);
    key.keyLength = 132;
    key.rootNode = 0x12345678;
    uint8_t image[kKeyImageSize];
    EncodeKeyImage(key, image);
    EXPECT_EQ(LoadLE16(image + 0), 0x1E);
    EXPECT_EQ(LoadLE16(image + 2), 2);
    // Flags and part count take 4 bytes and part 0 takes 6, so part 1 starts at offset 10.
    EXPECT_EQ(LoadLE16(image + 4 + 6 + 0), 0xFFFE);
    EXPECT_EQ(LoadLE16(image + 4 + 6 + 4), 0x2007);
    EXPECT_EQ(LoadLE16(image + 64), 132);
    EXPECT_EQ(LoadLE16(image + 66), 0);
    EXPECT_EQ(LoadLE32(image + 68), 0x12345678u);
    KeyDescription back;
    DecodeKeyImage(image, back);
    // The cast limits the comparison to the base structure that the image describes. It takes in
    // the unused parts as well, so decoding must set them too.
    EXPECT_EQ(std::memcmp(&back, static_cast<KeyDescription *>(&key), sizeof back), 0);
    EXPECT_STREQ(RemoteCodeName(remote::ISIDENT), "ISIDENT");
    EXPECT_STREQ(RemoteCodeName(21), "ISOPEN");
    EXPECT_STREQ(RemoteCodeName(41), "ISSENDFILE");
    // A code without a name gives a null pointer, so a caller has to test the result before
    // printing it.
    EXPECT_EQ(RemoteCodeName(42), nullptr);
}

TEST(TablesRemote, NotConnectedFailsEveryRequestAtOnce) {
    TempDir dir;
    const std::string local = dir.file("GROUP.dat");
    ASSERT_TRUE(testsupport::WriteFileBytes(local, "old"));
    const std::string upload = dir.file("SCO001.002");
    ASSERT_TRUE(testsupport::WriteFileBytes(upload, std::string(3000, 'x')));

    // The wait for a reply is set to 10 seconds on purpose: if one of the calls below waited for
    // an answer, the limit of 1000 ms would be passed.
    rmIsam table("127.0.0.1", testsupport::UnusedPort(), 10000);
    EXPECT_FALSE(table.Connect());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(table.Exchange(remote::ISREAD), -1);
    // With no connection the error is set on the client's side, in the same packet field where a
    // server's error would arrive.
    EXPECT_EQ(table.packet.error, rmIsam::kLinkError);
    EXPECT_EQ(table.Open("?:\\x", 2), -1);
    EXPECT_EQ(table.GetFile(local.c_str(), "?:\\GROUP.dat"), -1);
    EXPECT_EQ(table.SendFile("?:\\SCO001.002", upload.c_str()), -1);
    EXPECT_EQ(table.requestCounter, 0); // nothing was sent
    EXPECT_LT(ElapsedMs(start), 1000);
    EXPECT_EQ(testsupport::ReadFileBytes(local), "old");
    // The folder holds just the two files made above, so the failed GetFile has left no temporary
    // file, and its target still has the old content.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()), 2);
}

TEST(TablesRemote, SendFileGoesInBlocksOf1024) {
    // A size of 2500 goes as 1024 + 1024 + 452. An exact multiple such as 2048 is not followed by
    // an empty block, and an empty file sends nothing and returns -1.
    struct Case {
        size_t size;
        std::vector<int> lengths;
        int result;
    } cases[] = {{2500, {1024, 1024, 452}, 0}, {2048, {1024, 1024}, 0}, {0, {}, -1}, {1, {1}, 0}};
    for (const Case &c : cases) {
        TempDir dir;
        std::string content(c.size, '\0');
        for (size_t i = 0; i < c.size; ++i)
            content[i] = static_cast<char>(i * 13 + 1);
        const std::string path = dir.file("HST001.002");
        ASSERT_TRUE(testsupport::WriteFileBytes(path, content));
        FakeServer server;
        rmIsam table("127.0.0.1", server.peer.port(), 3000);
        ASSERT_TRUE(table.Connect());
        EXPECT_EQ(table.SendFile("?:\\C:\\x\\HST001.002", path.c_str()), c.result) << c.size;
        table.Disconnect();
        const std::vector<Bytes> got = server.Received();
        // This has to stop the test on a mismatch, because the loop below uses the packet's index
        // to look up the expected length.
        ASSERT_EQ(got.size(), c.lengths.size()) << c.size;
        std::string joined;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(At32(got[i], 4), remote::ISSENDFILE);
            // Blocks are counted from 1, while the index of the packet starts at 0.
            EXPECT_EQ(At32(got[i], 544), static_cast<int32_t>(i + 1)) << "block";
            EXPECT_EQ(At32(got[i], 540), c.lengths[i]) << "length";
            EXPECT_STREQ(reinterpret_cast<const char *>(&got[i][16]), "?:\\C:\\x\\HST001.002");
            // Only the stated length is taken from each packet. The data field is always 1024
            // bytes, so the last packet has bytes that are not part of the file.
            joined.append(reinterpret_cast<const char *>(&got[i][548]),
                          static_cast<size_t>(c.lengths[i]));
        }
        EXPECT_EQ(joined, content);
    }
}

TEST(TablesRemote, GetFileWritesTheBlocksAndReplacesTheFileAtTheEnd) {
    // Replies of 1024, 1024, 10 and 0 bytes: 2058 bytes, four requests.
    const int lengths[] = {1024, 1024, 10, 0};
    FakeServer server([&lengths](RemoteRequest &reply, int index) {
        // The short block of 10 bytes does not end the transfer. The client asks once more, and
        // the reply of length 0 is what ends it.
        reply.length = index < 4 ? lengths[index] : 0;
        for (int i = 0; i < reply.length; ++i)
            reply.data[i] = static_cast<char>(index * 31 + i);
        reply.block = 99; // a server that does not echo the block does not change the request
    });
    TempDir dir;
    const std::string local = dir.file("USERS.dat");
    ASSERT_TRUE(testsupport::WriteFileBytes(local, "previous content"));
    rmIsam table("127.0.0.1", server.peer.port(), 3000);
    ASSERT_TRUE(table.Connect());
    EXPECT_EQ(table.GetFile(local.c_str(), "?:\\data\\USERS.dat"), 0);
    table.Disconnect();

    const std::vector<Bytes> got = server.Received();
    ASSERT_EQ(got.size(), 4u);
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(At32(got[i], 4), remote::ISGETFILE);
        // The numbers run from 1 to 4 although each reply said 99, so the client counts the blocks
        // itself.
        EXPECT_EQ(At32(got[i], 544), static_cast<int32_t>(i + 1));
        EXPECT_STREQ(reinterpret_cast<const char *>(&got[i][16]), "?:\\data\\USERS.dat");
    }
    const std::string content = testsupport::ReadFileBytes(local);
    ASSERT_EQ(content.size(), 2058u);
    // Each block starts its pattern 31 higher, so these bytes show where a block landed: byte 5 of
    // the second is 31 + 5, and byte 9 of the third is 2 * 31 + 9.
    EXPECT_EQ(content[1024 + 5], static_cast<char>(31 + 5));
    EXPECT_EQ(content[2048 + 9], static_cast<char>(62 + 9));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()), 1) << "no temporary file left";
}

TEST(TablesRemote, HostileRepliesFailWithinTheirBound) {
    // Each case: how the peer answers the first request of a GetFile, the result, whether
    // the local file may be replaced, and the longest the call may take.
    enum Behaviour { WrongThenRight, OnlyWrong, ShortThenClose, Silent, Length5000,
                     NegativeLength, Reset, CloseAfterOneBlock, MinusOneAfterShortBlock,
                     MinusOneAfterFullBlock };
    struct Case {
        const char *name;
        Behaviour behaviour;
        int result;
        bool replaced;
        long boundMs;
    } cases[] = {
        {"wrong sequence, then the right one", WrongThenRight, 0, true, 2000},
        {"only wrong sequences", OnlyWrong, -1, false, 2000},
        {"short reply, then close", ShortThenClose, -1, false, 2000},
        {"no reply", Silent, -1, false, kWait * rmIsam::kMaxIdleWaits + 1500},
        {"length 5000", Length5000, -1, false, 2000},
        {"negative length", NegativeLength, -1, false, 2000},
        {"reset", Reset, -1, false, 2000},
        {"close after one block", CloseAfterOneBlock, -1, false, 2000},
        {"-1 past the end after a short block", MinusOneAfterShortBlock, 0, true, 2000},
        {"-1 after a full block", MinusOneAfterFullBlock, -1, false, 2000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackPeer peer([&c](int &fd) {
            Bytes packet;
            // The index counts the requests, so a case can treat the first block and the request
            // after it differently. A reply left unchanged by the switch has length 0 and ends the
            // transfer.
            for (int index = 0; RecvPacket(fd, packet); ++index) {
                RemoteRequest reply = Decoded(packet);
                reply.result = 0;
                reply.error = 0;
                reply.length = 0;
                switch (c.behaviour) {
                case WrongThenRight:
                    if (index == 0) {
                        // The first reply has a sequence number 100 too high and must be passed
                        // over together with its result 77. The right one follows for the same
                        // request with the 3 bytes "new".
                        RemoteRequest stale = reply;
                        stale.sequence += 100;
                        stale.result = 77;
                        SendPacket(fd, stale);
                        reply.length = 3;
                        std::memcpy(reply.data, "new", 3);
                    }
                    break;
                case OnlyWrong:
                    // The numbers -5 to -44 match no request, as sequences count up from 0. Each
                    // packet claims a full block, so data taken from one of them would show up in
                    // the file.
                    for (int i = 0; i < 40; ++i) {
                        RemoteRequest stale = reply;
                        stale.sequence = -5 - i;
                        stale.length = 1024;
                        if (!SendPacket(fd, stale))
                            return;
                    }
                    // The peer keeps the link open here, so the call must fail by the client's own
                    // limit and not because the connection was closed.
                    testsupport::WaitForClose(fd, 3000);
                    return;
                case ShortThenClose: {
                    uint8_t wire[kRemoteRequestSize];
                    EncodeRequest(reply, wire);
                    // Sends 700 of the 1644 bytes and then returns, so the client holds the start
                    // of a packet that can never be completed.
                    testsupport::SendAll(fd, wire, 700);
                    return;
                }
                case Silent:
                    testsupport::WaitForClose(fd, 5000);
                    return;
                case Length5000:
                    // The data field has room for 1024 bytes, so a length of 5000 must be refused
                    // before it is used for a copy or a write. The negative length below is
                    // refused in the same way.
                    reply.length = 5000;
                    break;
                case NegativeLength:
                    reply.length = -3;
                    break;
                case Reset:
                    testsupport::ResetConnection(fd);
                    return;
                case CloseAfterOneBlock:
                    if (index == 1)
                        return;
                    // The first block arrives whole and the link ends at the second request. The
                    // old file must survive, which means that blocks cannot go straight into it.
                    reply.length = 1024;
                    break;
                case MinusOneAfterShortBlock:
                case MinusOneAfterFullBlock:
                    // A result of -1 on the second request is read in the light of the block
                    // before it. After 3 bytes, a short block, the file counts as complete and is
                    // replaced; after a full 1024 more data was due, so the transfer fails.
                    if (index == 1) {
                        reply.result = -1;
                        reply.error = 2;
                    } else {
                        reply.length = c.behaviour == MinusOneAfterShortBlock ? 3 : 1024;
                        std::memcpy(reply.data, "new", 3);
                    }
                    break;
                }
                if (!SendPacket(fd, reply))
                    return;
            }
        });
        TempDir dir;
        const std::string local = dir.file("GROUP.dat");
        ASSERT_TRUE(testsupport::WriteFileBytes(local, "old"));
        rmIsam table("127.0.0.1", peer.port(), kWait);
        ASSERT_TRUE(table.Connect());
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(table.GetFile(local.c_str(), "?:\\GROUP.dat"), c.result);
        EXPECT_LT(ElapsedMs(start), c.boundMs);
        const std::string content = testsupport::ReadFileBytes(local);
        EXPECT_EQ(content, c.replaced ? "new" : "old");
        // One entry means that the temporary file is gone after a failure as well as after a
        // success.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                                std::filesystem::directory_iterator()), 1);
        if (c.behaviour == Silent) {
            // Each wait of kWait milliseconds without data counts once, and the call gives up when
            // the limit is reached. The time allowed for this case is derived from the same
            // product.
            EXPECT_EQ(table.timeoutCounter, rmIsam::kMaxIdleWaits);
        }
        table.Disconnect();
    }
}

TEST(TablesRemote, LinkFailuresCloseTheConnectionAndLaterCallsFailFast) {
    LoopbackPeer peer([](int &fd) {
        Bytes packet;
        // The peer answers one request with 100 bytes and returns, so there is nobody left to
        // serve a second one.
        if (RecvPacket(fd, packet))
            testsupport::SendAll(fd, packet.data(), 100); // cut short
    });
    rmIsam table("127.0.0.1", peer.port(), kWait);
    ASSERT_TRUE(table.Connect());
    EXPECT_EQ(table.Open("?:\\USERS", 0x802), -1);
    EXPECT_EQ(table.packet.error, rmIsam::kLinkError);
    EXPECT_FALSE(table.Connected());
    char record[kUserSize];
    std::memset(record, 0x55, sizeof record);
    EXPECT_EQ(table.Read(record, kUserSize, ISNEXT), -1);
    EXPECT_EQ(record[0], 0x55) << "a failed read leaves the buffer alone";
    // Only Open was sent. The failed reply closed the connection, so Read returned without sending
    // a packet or raising the counter.
    EXPECT_EQ(table.requestCounter, 1);
}

TEST(TablesRemote, LogLinesForSentAndReceivedPackets) {
    TempDir dir;
    FakeServer server([](RemoteRequest &reply, int index) {
        if (index == 0)
            reply.result = 3;
    });
    {
        // The block destroys the table before the log file is read back below.
        rmIsam table("127.0.0.1", server.peer.port(), 3000);
        auto *log = new TLogerr;
        ASSERT_TRUE(log->Open(dir.file("requests.log").c_str(), 11, '\n'));
        table.AttachLog(log);
        ASSERT_TRUE(table.Connect());
        // The result in the server's reply is handed through as the return value of Open, so it
        // need not be 0 on success.
        EXPECT_EQ(table.Open("?:\\data\\USERS", 0x802), 3);
    }
    const std::string text = testsupport::ReadFileBytes(dir.file("requests.log"));
    const size_t first = text.find('\n');
    ASSERT_NE(first, std::string::npos);
    const std::string snd = text.substr(0, first);
    const std::string rcv = text.substr(first + 1, text.find('\n', first + 1) - first - 1);
    // "##", date and time (24 characters), then sequence, code, result, error, block, name
    ASSERT_GE(snd.size(), 26u);
    // The two marks and the 24 characters of date and time make 26. They differ on each run, so
    // the comparisons below start after them.
    EXPECT_EQ(snd.substr(0, 2), "##");
    // The packet size 1644 comes first, and the numbers are padded on the left to fixed widths,
    // the sequence to 4 and the result to 2. The two lines differ only in the direction and the
    // result: -1 when sent, 3 when received.
    EXPECT_EQ(snd.substr(26), "#SND#1644#   0#21#-1#  0#   0#?:\\data\\USERS##\r");
    EXPECT_EQ(rcv.substr(26), "#RCV#1644#   0#21# 3#  0#   0#?:\\data\\USERS##\r");
}
