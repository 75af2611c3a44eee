// The table server's answers to arbitrary request packets: every request gets a reply,
// nothing leaves the served folder, nothing crashes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "store/Table.h"
#include "tools/tableserver/ServedTree.cpp"
#include "tools/tableserver/TableServer.cpp"

namespace {

// Builds a served folder with a small table and a text file, then starts a server on it. The bytes
// of the table and the names of all entries are remembered so that Restore can give the next input
// the same start without a rebuild.
struct Fixture {
    std::string root;
    std::string users;
    std::string usersIdx, usersDat;
    std::set<std::string> entries;
    TableServer *server = nullptr;

    Fixture() {
        const char *base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/fuzz-tableserver-XXXXXX";
        root = mkdtemp(pattern.data());
        std::filesystem::create_directories(root + "/data/FR");
        users = root + "/data/FR/USERS";
        ioIsam table;
        table.key.Preset(1);
        table.OpenOrBuild(users.c_str(), 148, ISINOUT);
        for (int u = 1; u <= 3; ++u) {
            char record[148] = {};
            // 148 is the record length given to OpenOrBuild. It does not fit a signed char, but
            // the cast keeps the byte 0x94.
            record[0] = static_cast<char>(148);
            record[4] = static_cast<char>(u);
            record[8] = 2;
            std::strcpy(record + 12, "TRAINEE");
            iswrite(table.fileNumber, record);
        }
        table.Close();
        iscleanup();
        std::FILE *f = std::fopen((root + "/data/FR/NOTES.TXT").c_str(), "wb");
        for (int i = 0; i < 3000; ++i)
            std::fputc('a' + i % 26, f);
        std::fclose(f);
        // The table is closed and the engine cleaned up before its files are read, so the copies
        // hold everything written.
        usersIdx = Slurp(users + ".idx");
        usersDat = Slurp(users + ".dat");
        // Listed only after all the fixture's own files exist, since Restore removes whatever is
        // not in this set.
        for (const auto &e : std::filesystem::recursive_directory_iterator(root))
            entries.insert(e.path().string());
        ServerOptions options;
        options.root = root;
        // Logging to a file inside the root would add an entry that Restore has to remove.
        options.logPath = "/dev/null";
        server = new TableServer(options);
        std::string why;
        const std::filesystem::path cwd = std::filesystem::current_path();
        if (!server->Prepare(why))
            std::abort();
        std::filesystem::current_path(cwd); // the fuzzer keeps its corpus by relative path
    }
    ~Fixture() {
        // The server goes first, while its files still exist; then the engine lets go of them and
        // the folder can be removed. The error code keeps remove_all from throwing out of a
        // destructor.
        delete server;
        iscleanup();
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }

    static std::string Slurp(const std::string &path) {
        std::string s;
        if (std::FILE *f = std::fopen(path.c_str(), "rb")) {
            char buffer[4096];
            size_t n;
            while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
                s.append(buffer, n);
            std::fclose(f);
        }
        return s;
    }
    static void Spill(const std::string &path, const std::string &bytes) {
        std::FILE *f = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }

    // Puts the folder back as it was: new files removed, the table restored.
    void Restore() {
        // Files the requests left open are closed before they are removed or overwritten.
        iscleanup();
        std::error_code ec;
        // Names are collected first, so that nothing is deleted under a running directory
        // iterator.
        std::set<std::string> now;
        for (const auto &e : std::filesystem::recursive_directory_iterator(root, ec))
            now.insert(e.path().string());
        // A new folder sorts before its contents and takes them with it; remove_all on the paths
        // already gone does nothing.
        for (const std::string &p : now)
            if (!entries.count(p))
                std::filesystem::remove_all(p, ec);
        Spill(users + ".idx", usersIdx);
        Spill(users + ".dat", usersDat);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // Built on the first input and reused, so each input has to end with Restore.
    static Fixture fixture;
    {
        // A fresh client per input keeps its state from leaking into the next, while the requests
        // of one input share it. The inner block ends its life before the files are restored.
        TableServer::Client client;
        client.peer = "fuzz";
        // At most eight requests are taken from one input. A short last piece is padded with
        // zeros, so two and a half packets make three requests.
        for (size_t at = 0; at < size && at < 8 * kRemoteRequestSize; at += kRemoteRequestSize) {
            uint8_t wire[kRemoteRequestSize] = {};
            std::memcpy(wire, data + at, std::min(kRemoteRequestSize, size - at));
            RemoteRequest request, reply;
            DecodeRequest(wire, request);
            fixture.server->Answer(client, request, reply);
            if (reply.result >= 0 && reply.error != 0)
                std::abort(); // a success carries no error
        }
    }
    fixture.Restore();
    return 0;
}
