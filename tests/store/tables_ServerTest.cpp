// The remote table against the real table server over loopback TCP.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <vector>

#include "store/RemoteTable.h"
#include "tests/store/tables_ServerProcess.h"
#include "tests/store/tables_TestRecords.h"
#include "tests/support/LoopbackPeer.h"
#include "tests/support/TempDir.h"

using namespace tablestest;
using testsupport::TempDir;
using Bytes = std::vector<uint8_t>;

namespace {

// Reads a packet field as a signed little-endian number, so FF FF FF FF gives -1.
int32_t At32(const Bytes &b, size_t offset) { return static_cast<int32_t>(LoadLE32(&b[offset])); }

// Cuts the server's packet file into requests of kRemoteRequestSize bytes, in the order they were
// written. An incomplete piece at the end is left out, and a missing request shows up in the
// callers' counts.
std::vector<Bytes> Packets(const std::string &path) {
    const std::string all = testsupport::ReadFileBytes(path);
    std::vector<Bytes> packets;
    for (size_t at = 0; at + kRemoteRequestSize <= all.size(); at += kRemoteRequestSize)
        packets.emplace_back(all.begin() + static_cast<std::ptrdiff_t>(at),
                             all.begin() + static_cast<std::ptrdiff_t>(at + kRemoteRequestSize));
    return packets;
}

// The bytes repeat every 251 places, which does not divide 1024, so a block lost, repeated or
// swapped changes the content. With seed 3 the blocks at 0, 1024 and 2048 begin with 3, 143 and
// 32.
std::string Pattern(size_t size, int seed) {
    std::string s(size, '\0');
    for (size_t i = 0; i < size; ++i)
        s[i] = static_cast<char>((i * 7 + static_cast<size_t>(seed)) % 251);
    return s;
}

// Gives each test its own table, server, packet file and log. The order of members matters: the
// paths are built from the two directories above them, and the server, declared last, is destroyed
// first, while its directories still exist.
struct TablesServer : ::testing::Test {
    TempDir root;   // what the server serves
    TempDir aside;  // the client's files, the server's log and packets
    const std::string folder = root.file("data/prod/FR");
    std::string packets = aside.file("packets.bin");
    std::string log = aside.file("server.log");
    std::unique_ptr<ServerProcess> server;

    void SetUp() override {
        // In key order these are CARL (1,1), BOB (2,3) and ANNA (2,7), the order a scan by
        // Preset(1) must give. The set is built and let go by this process before the server
        // starts.
        ASSERT_TRUE(BuildUsers(folder + "/USERS", User(2, 7, "ANNA"), User(2, 3, "BOB"),
                               User(1, 1, "CARL")));
        iscleanup();
        server = std::make_unique<ServerProcess>(
            root.path(), std::vector<std::string>{"--packets", packets, "--log", log});
        ASSERT_GT(server->port(), 0) << "the server did not report its port";
    }
    void TearDown() override {
        if (server) {
            // Tests that stopped the server themselves get the saved status here, so their
            // shutdown is checked too. A server that had to be killed gives -1 and fails.
            EXPECT_EQ(server->Stop(), 0) << "the server ends cleanly on SIGTERM";
        }
        iscleanup();
    }
    // Each call makes a separate connection. The check is an EXPECT because an ASSERT cannot be
    // used in a function that returns a value.
    std::unique_ptr<rmIsam> Client(int timeout = 5000) {
        auto table = std::make_unique<rmIsam>("127.0.0.1", server->port(), timeout);
        EXPECT_TRUE(table->Connect());
        return table;
    }
};

} // namespace

// Runs one session and then checks it from three sides: the table on disk, the requests as
// received, and the log. Every call on the client up to Disconnect counts as a request, so adding
// one here changes the packet list below.
TEST_F(TablesServer, ReadsAndRewritesTheServersTableAsTheProgramDoes) {
    auto table = Client();
    // Three texts in slots of 21 bytes, at 0, 21 and 42. The array starts zeroed because all 63
    // bytes are compared with the packet later.
    char ident[63] = {};
    std::strcpy(ident, "Sorbane");
    std::strcpy(ident + 21, "Evening");
    std::strcpy(ident + 42, "ANNA");
    EXPECT_EQ(table->SendText(ident), 0);
    ASSERT_EQ(table->Open("?:\\data\\prod\\FR\\USERS", 0x802), 0) << table->packet.error;

    // The save of the trainee's record: start, read, rewrite the current record.
    table->key.Preset(1);
    User copy(2, 7);
    ASSERT_EQ(table->Start(0, copy.bytes, kUserSize, ISEQUAL), 0) << table->packet.error;
    ASSERT_EQ(table->Read(copy.bytes, kUserSize, ISEQUAL), 0) << table->packet.error;
    EXPECT_STREQ(copy.bytes + 12, "ANNA");
    // Starts from the record just read and alters only the field at 36, so the later comparison of
    // the whole record also proves that the other bytes survived.
    User changed = copy;
    PutLE(changed.bytes, 36, 2);
    EXPECT_EQ(table->RewriteCurrent(changed.bytes, kUserSize), 0) << table->packet.error;

    // A trainee the table does not hold: the server's error comes back in the packet.
    User none(9, 9);
    EXPECT_EQ(table->Start(0, none.bytes, kUserSize, ISEQUAL), -1);
    EXPECT_EQ(table->packet.error, ENOREC);
    table->Disconnect();

    // The server's table holds the new record, every other byte as it was.
    server->Stop();
    // Opened directly, without the server, and only after it has ended: what is read here is what
    // reached the files.
    ioIsam local;
    ASSERT_GE(local.Open((folder + "/USERS").c_str(), ISINOUT), 0);
    local.key.Preset(1);
    User stored(2, 7);
    ASSERT_EQ(local.Start(0, stored.bytes, ISEQUAL), 0);
    ASSERT_EQ(local.Read(stored.bytes, ISEQUAL), 0);
    EXPECT_EQ(std::memcmp(stored.bytes, changed.bytes, kUserSize), 0);

    // What the server received, byte for byte.
    const std::vector<Bytes> got = Packets(packets);
    // One packet each for SendText, Open, Start, Read and RewriteCurrent, then the Start that
    // failed, which is why 34 appears twice.
    ASSERT_EQ(got.size(), 6u);
    const int32_t codes[] = {-1, 21, 34, 24, 28, 34};
    for (size_t i = 0; i < got.size(); ++i) {
        // The number at offset 0 counts the requests of the connection from 0; the request code
        // follows at 4.
        EXPECT_EQ(At32(got[i], 0), static_cast<int32_t>(i));
        EXPECT_EQ(At32(got[i], 4), codes[i]);
        EXPECT_EQ(At32(got[i], 8), -1);
    }
    // The offsets used here: name at 16, mode at 536, data at 548, key description at 1572. The
    // data area is therefore 1572 - 548 = 1024 bytes, the size of a full file block.
    EXPECT_EQ(std::memcmp(&got[0][548], ident, 63), 0);
    EXPECT_STREQ(reinterpret_cast<const char *>(&got[1][16]), "?:\\data\\prod\\FR\\USERS");
    EXPECT_EQ(At32(got[1], 536), 0x802);
    const uint8_t presetOneImage[16] = {0, 0, 2, 0, 8, 0, 4, 0, 2, 0, 4, 0, 4, 0, 2, 0};
    // Start must send the description chosen by Preset(1), with nothing but zeros after these
    // sixteen bytes to the end of the request.
    EXPECT_EQ(std::memcmp(&got[2][1572], presetOneImage, sizeof presetOneImage), 0);
    for (size_t i = 1572 + sizeof presetOneImage; i < kRemoteRequestSize; ++i)
        ASSERT_EQ(got[2][i], 0) << i;
    EXPECT_EQ(At32(got[2], 536), ISEQUAL);
    EXPECT_EQ(At32(got[3], 536), ISEQUAL);
    EXPECT_EQ(std::memcmp(&got[4][548], changed.bytes, kUserSize), 0);
    for (size_t i = 548 + kUserSize; i < 1572; ++i)
        ASSERT_EQ(got[4][i], 0) << "rewrite data padded with zeros at " << i;

    // One log line a request.
    const std::string text = testsupport::ReadFileBytes(log);
    for (const char *word : {"ISIDENT", "ISOPEN", "ISSTART", "ISREAD", "ISREWCURR"})
        EXPECT_NE(text.find(word), std::string::npos) << word;
    EXPECT_NE(text.find("\"ANNA\""), std::string::npos);
}

TEST_F(TablesServer, FilesMoveWholeBothWays) {
    auto table = Client();
    // Fetch: byte-identical to the server's file.
    const std::string local = aside.file("USERS.dat");
    // The old content must be replaced entirely by the fetch, not written over in part.
    ASSERT_TRUE(testsupport::WriteFileBytes(local, "stale"));
    EXPECT_EQ(table->GetFile(local.c_str(), "?:\\data\\prod\\FR\\USERS.dat"), 0);
    EXPECT_EQ(testsupport::ReadFileBytes(local),
              testsupport::ReadFileBytes(folder + "/USERS.dat"));
    const std::string index = aside.file("USERS.idx");
    // Folder and file names are both given in another case than on disk, and still have to find
    // the same file.
    EXPECT_EQ(table->GetFile(index.c_str(), "?:\\DATA\\Prod\\fr\\users.IDX"), 0); // any case
    EXPECT_EQ(testsupport::ReadFileBytes(index), testsupport::ReadFileBytes(folder + "/USERS.idx"));
    // A file the server does not have leaves the local one alone.
    EXPECT_EQ(table->GetFile(local.c_str(), "?:\\data\\prod\\FR\\NOTHERE.dat"), -1);
    EXPECT_EQ(table->packet.error, ENOENT);
    EXPECT_EQ(testsupport::ReadFileBytes(local),
              testsupport::ReadFileBytes(folder + "/USERS.dat"));

    // Send: 2500 bytes as 1024, 1024 and 452; the upload names the local path after "?:\".
    const std::string score = aside.file("SCO007.002");
    // Long enough for two full blocks and a partial one, so both the joining of blocks and the
    // short last length are covered.
    const std::string content = Pattern(2500, 3);
    ASSERT_TRUE(testsupport::WriteFileBytes(score, content));
    EXPECT_EQ(table->SendFile("?:\\C:\\data\\prod\\FR\\SCO007.002", score.c_str()), 0);
    EXPECT_EQ(testsupport::ReadFileBytes(folder + "/SCO007.002"), content);
    // A shorter second upload replaces the file; an empty one sends nothing.
    ASSERT_TRUE(testsupport::WriteFileBytes(score, "short"));
    EXPECT_EQ(table->SendFile("?:\\C:\\data\\prod\\FR\\SCO007.002", score.c_str()), 0);
    // Comparing the whole file shows that nothing of the earlier 2500 bytes is left behind the
    // five new ones.
    EXPECT_EQ(testsupport::ReadFileBytes(folder + "/SCO007.002"), "short");
    ASSERT_TRUE(testsupport::WriteFileBytes(score, ""));
    // The counter moves with each request, so an unchanged value proves that the empty file was
    // turned down before anything was sent.
    const int32_t before = table->requestCounter;
    EXPECT_EQ(table->SendFile("?:\\C:\\data\\prod\\FR\\SCO007.002", score.c_str()), -1);
    EXPECT_EQ(table->requestCounter, before);
    table->Disconnect();
    server->Stop();

    std::vector<int> sendLengths;
    for (const Bytes &p : Packets(packets))
        if (At32(p, 4) == remote::ISSENDFILE)
            sendLengths.push_back(At32(p, 540));
    // The first upload gives three lengths and "short" gives 5. The empty file adds no entry.
    EXPECT_EQ(sendLengths, (std::vector<int>{1024, 1024, 452, 5}));
}

TEST_F(TablesServer, RefusesNamesOutsideItsFolderAndBadBlocksAndKeepsServing) {
    // Something outside the served folder, and a link from inside to it.
    const std::string secret = aside.file("secret.txt");
    ASSERT_TRUE(testsupport::WriteFileBytes(secret, "secret"));
    // Both links have names inside the served folder but lead out of it, so checking the text of a
    // name is not enough to refuse them.
    std::filesystem::create_symlink(secret, folder + "/escape.txt");
    std::filesystem::create_directory_symlink(aside.path(), root.file("outside"));

    // Its table stays open through all the refusals below and is used again at the end, which
    // shows that one client's errors do not touch another's state.
    auto other = Client(); // a second client, busy the whole time
    ASSERT_EQ(other->Open("?:\\data\\prod\\FR\\USERS", 2), 0);

    auto table = Client();
    const std::string local = aside.file("fetched");
    ASSERT_TRUE(testsupport::WriteFileBytes(local, "mine"));
    // Parent steps, absolute paths, links, a bare root, an empty name, and names without the exact
    // "?:\" start or with forward slashes. Several of the last kind point to USERS.dat, which
    // exists, so they must fail for their form alone.
    const char *refused[] = {
        "?:\\data\\..\\..\\etc\\passwd", "..\\secret.txt", "/etc/passwd", "\\etc\\passwd",
        "C:\\etc\\passwd", "?:\\data\\prod\\FR\\escape.txt", "?:\\outside\\secret.txt", "?:\\",
        "", "data\\prod\\FR\\USERS.dat", "?data\\prod\\FR\\USERS.dat", "?:/data/prod/FR/USERS.dat",
        "?:\\data/prod\\FR\\USERS.dat",
    };
    for (const char *name : refused) {
        EXPECT_EQ(table->GetFile(local.c_str(), name), -1) << name;
        // Any error will do here, since the reasons for refusal differ from name to name.
        EXPECT_NE(table->packet.error, 0) << name;
        EXPECT_EQ(table->Open(name, 2), -1) << name;
    }
    EXPECT_EQ(testsupport::ReadFileBytes(local), "mine");
    const std::string upload = aside.file("up");
    ASSERT_TRUE(testsupport::WriteFileBytes(upload, "x"));
    EXPECT_EQ(table->SendFile("?:\\outside\\planted", upload.c_str()), -1);
    EXPECT_EQ(table->SendFile("?:\\data\\prod\\FR\\USERS.lnk", upload.c_str()), -1);
    // The upload through the directory link would have landed here.
    EXPECT_FALSE(std::filesystem::exists(aside.file("planted")));

    // Block numbers: before the first, far beyond any file, and a gap in an upload.
    for (int32_t block : {0, -5, 0x7FFFFFFF}) {
        std::strcpy(table->packet.name, "?:\\data\\prod\\FR\\USERS.dat");
        table->packet.block = block;
        EXPECT_EQ(table->Exchange(remote::ISGETFILE), -1) << block;
        EXPECT_EQ(table->packet.error, EBADARG);
    }
    std::strcpy(table->packet.name, "?:\\data\\prod\\FR\\NEW.txt");
    // A new file cannot begin with block 3. The second try has a valid block number but a length
    // of 5000, more than the 1024 bytes of data a packet holds.
    table->packet.block = 3;
    table->packet.length = 10;
    EXPECT_EQ(table->Exchange(remote::ISSENDFILE), -1);
    table->packet.length = 5000;
    table->packet.block = 1;
    EXPECT_EQ(table->Exchange(remote::ISSENDFILE), -1);
    // A key description with more parts than it has room for; a request it does not serve.
    ASSERT_EQ(table->Open("?:\\data\\prod\\FR\\USERS", 2), 0);
    // The preset fills in a valid description first, so the part count is the only thing wrong
    // with it.
    table->key.Preset(1);
    table->key.partCount = 11;
    User probe(2, 7);
    EXPECT_EQ(table->Start(0, probe.bytes, kUserSize, ISEQUAL), -1);
    EXPECT_EQ(table->packet.error, EBADKEY);
    EXPECT_EQ(table->Exchange(remote::ISDELETE), -1);
    EXPECT_EQ(table->packet.error, EBADARG);

    // Garbage, half a packet and a vanishing client do not disturb the server.
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(server->port()));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
        // One full request in which every number reads as -1, then 500 bytes of a next one that
        // never gets completed before the connection goes.
        std::string junk(kRemoteRequestSize + 500, '\xFF');
        testsupport::SendAll(fd, junk.data(), junk.size());
        int reset = fd;
        testsupport::ResetConnection(reset);
    }

    // Both clients are still served.
    other->key.Preset(1);
    // This client goes on with the table it opened before the refusals, the other one with the
    // table it opened just before its bad key.
    User anna(2, 7);
    EXPECT_EQ(other->Start(0, anna.bytes, kUserSize, ISEQUAL), 0);
    EXPECT_EQ(other->Read(anna.bytes, kUserSize, ISEQUAL), 0);
    EXPECT_STREQ(anna.bytes + 12, "ANNA");
    table->key.Preset(1);
    User bob(2, 3);
    EXPECT_EQ(table->Start(0, bob.bytes, kUserSize, ISEQUAL), 0);
    EXPECT_EQ(table->Read(bob.bytes, kUserSize, ISEQUAL), 0);
    EXPECT_STREQ(bob.bytes + 12, "BOB");
    EXPECT_TRUE(server->Running());
}

TEST_F(TablesServer, SeveralClientsEachKeepTheirOwnPlace) {
    std::vector<std::thread> threads;
    // Sized before the threads start, so no element moves, and each thread writes only its own. A
    // thread that fails just returns, and its empty or shortened text fails the comparison at the
    // end.
    std::vector<std::string> results(4);
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([this, i, &results] {
            rmIsam table("127.0.0.1", server->port(), 5000);
            if (!table.Connect() || table.Open("?:\\data\\prod\\FR\\USERS", 0x802) < 0)
                return;
            table.key.Preset(1);
            User first(0, 0);
            table.Start(0, first.bytes, kUserSize, ISGTEQ);
            // Twenty scans per client make their steps interleave on the server. If clients shared
            // a position, one's ISNEXT would make another skip a name. The text is cleared for
            // each scan, so the last one is compared.
            for (int n = 0; n < 20; ++n) {
                User record(0, 0);
                results[i].clear();
                if (table.Read(record.bytes, kUserSize, ISFIRST) < 0)
                    return;
                results[i] += record.bytes + 12;
                while (table.Read(record.bytes, kUserSize, ISNEXT) >= 0)
                    results[i] += std::string(",") + (record.bytes + 12);
            }
        });
    // The threads use results and the fixture by reference, so all must have ended before the
    // results are read.
    for (std::thread &t : threads)
        t.join();
    for (const std::string &r : results)
        EXPECT_EQ(r, "CARL,BOB,ANNA");
}

TEST_F(TablesServer, RefusesUploadsOverTheFilesOfATableAndLogsThem) {
    const std::string index = testsupport::ReadFileBytes(folder + "/USERS.idx");
    const std::string data = testsupport::ReadFileBytes(folder + "/USERS.dat");
    const std::string upload = aside.file("up");
    // Three blocks' worth of data, so the refusal has to come at the first block, as the log line
    // checked below confirms.
    ASSERT_TRUE(testsupport::WriteFileBytes(upload, Pattern(3000, 5)));
    auto table = Client();
    // The names cover another case, the .lck and .lnk files beside the table, and a NEW.idx that
    // does not exist: the ending alone is enough for a refusal.
    for (const char *name : {"?:\\data\\prod\\FR\\USERS.idx", "?:\\DATA\\prod\\fr\\users.IDX",
                             "?:\\data\\prod\\FR\\USERS.dat", "?:\\data\\prod\\FR\\USERS.lck",
                             "?:\\data\\prod\\FR\\USERS.lnk", "?:\\data\\prod\\FR\\NEW.idx"}) {
        EXPECT_EQ(table->SendFile(name, upload.c_str()), -1) << name;
        EXPECT_EQ(table->packet.error, EACCES) << name;
    }
    // The server goes on serving the table, which is as it was.
    ASSERT_EQ(table->Open("?:\\data\\prod\\FR\\USERS", 2), 0) << table->packet.error;
    table->key.Preset(1);
    User anna(2, 7);
    EXPECT_EQ(table->Start(0, anna.bytes, kUserSize, ISEQUAL), 0) << table->packet.error;
    // An ordinary file in the same folder is still accepted, so the refusals concern the kind of
    // file and not the place.
    EXPECT_EQ(table->SendFile("?:\\data\\prod\\FR\\SCO007.002", upload.c_str()), 0);
    table->Disconnect();
    server->Stop();
    // Compared with the images taken before the uploads, after the server has ended and can write
    // no more.
    EXPECT_EQ(testsupport::ReadFileBytes(folder + "/USERS.idx"), index);
    EXPECT_EQ(testsupport::ReadFileBytes(folder + "/USERS.dat"), data);
    EXPECT_FALSE(std::filesystem::exists(folder + "/NEW.idx"));
    const std::string text = testsupport::ReadFileBytes(log);
    EXPECT_NE(text.find("USERS.idx\" block 1 length 1024 -> -1 error " +
                        std::to_string(EACCES) + " (files of a record set are not received)"),
              std::string::npos)
        << text;
}
