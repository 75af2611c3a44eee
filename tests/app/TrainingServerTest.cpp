// Trainings with a table server: the fetch of the tables at start-up, the record rewritten on
// the server, the progress files sent at Stop, a refusing and a vanishing server, and a
// classroom of two programs at once.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sys/wait.h>
#include <unistd.h>

#include "app/forms/ListUser.h"
#include "app/sorbane.h"
#include "foundation/MsgBox.h"
#include "store/RemoteRequest.h"
#include "store/Table.h"
#include "tests/app/support/Course.h"
#include "tests/app/support/Program.h"
#include "tests/app/support/TrainingCourse.h"
#include "tests/store/tables_ServerProcess.h"
#include "tests/support/LoopbackPeer.h"
#include "tests/support/TempDir.h"

using apptest::Course;
using apptest::ProgramRun;
using testsupport::ReadFileBytes;

namespace {

// The server's address for the programs: 127.0.0.1 written out exactly means "no server", so
// the server listens on another loopback address.
constexpr const char *kServerAddress = "127.0.0.2";

std::string TableFile(const Course &course, const std::string &name) {
    return course.file(std::string(apptest::kTableFolder) + "/" + name);
}

// Points the course's program at a server.
void UseServer(const Course &course, const std::string &address, int port) {
    const std::string ini = ReadFileBytes(course.file("sorbane.INI"));
    course.Write("sorbane.INI", ini + "IPserv=" + address + "\r\nIPport=" + std::to_string(port) + "\r\n");
}

std::vector<std::string> Lines(const std::string &text) {
    std::vector<std::string> out;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        out.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return out;
}

// The request lines of the server's log that contain all the words.
std::vector<std::string> Requests(const std::string &log, std::initializer_list<const char *> words) {
    std::vector<std::string> out;
    for (const std::string &line : Lines(log)) {
        bool all = true;
        for (const char *w : words)
            all = all && line.find(w) != std::string::npos;
        if (all)
            out.push_back(line.substr(line.find("] #") + 2));
    }
    return out;
}

// One trainee's short training on the program: admitted, step 1 given up, then Stop.
void GiveUpOneStepAndStop(ProgramRun &run, int group, int user) {
    auto &d = run.Driver();
    d.Advance(3000);
    d.Answer(mrOk); // welcome
    d.Answer(mrOk); // question 1
    UsrList->Tag = group * 256 + user;
    SendMessage(run.Main().Handle(), WM_START_TRAINING);
    d.Advance(1000);
    d.Answer(mrYes);
    d.Answer(mrOk); // question 2
    d.Find("SorWin.BitBtn7")->Click();
    d.Answer(mrYes);
    d.Find("SorWin.BitBtn6")->Click();
}

const char *const kServerTrainees = R"(group 1 "Morning group"
user 1 1 ANNE
user 1 2 BERT
)";

} // namespace

TEST(TrainingServer, FetchesTheTablesRewritesTheRecordAndSendsTheProgressFiles) {
    // 50 steps: the score file (1216 bytes) goes in two blocks.
    Course served(apptest::TrainingOverlay(kServerTrainees, 50));
    Course local(apptest::TrainingOverlay(apptest::kTrainees, 50));
    testsupport::TempDir logs;
    tablestest::ServerProcess server(served.path(), {"--address", kServerAddress, "--log", logs.file("log"),
                                                     "--packets", logs.file("packets")});
    ASSERT_GT(server.port(), 0);
    UseServer(local, kServerAddress, server.port());
    {
        ProgramRun run(local.path());
        ASSERT_TRUE(run.Start());
        for (const char *file : {"GROUP.dat", "GROUP.idx", "USERS.dat", "USERS.idx"})
            EXPECT_EQ(ReadFileBytes(TableFile(local, file)), ReadFileBytes(TableFile(served, file))) << file;
        GiveUpOneStepAndStop(run, 1, 1);
        EXPECT_EQ(run.Main().StatusBar->Panels(1).Text, "ANNE");
        run.Shutdown();
    }
    const std::string log = ReadFileBytes(logs.file("log"));
    // The log quotes names with their backslashes doubled.
    EXPECT_EQ(Requests(log, {"ISGETFILE", "\"?:\\\\DATA\\\\DEMO\\\\EN\\\\GROUP.dat\" block 1 -> 0"}).size(), 1u) << log;
    EXPECT_EQ(Requests(log, {"ISGETFILE", "\"?:\\\\DATA\\\\DEMO\\\\EN\\\\USERS.idx\" block 1 -> 0"}).size(), 1u) << log;
    EXPECT_EQ(Requests(log, {"ISIDENT"}).size(), 1u) << log;
    // The identification: product title, group and trainee, each ended by a zero byte.
    const std::string packets = ReadFileBytes(logs.file("packets"));
    bool identified = false;
    for (size_t at = 0; at + kRemoteRequestSize <= packets.size(); at += kRemoteRequestSize) {
        RemoteRequest request{};
        DecodeRequest(reinterpret_cast<const uint8_t *>(packets.data() + at), request);
        if (request.code != remote::ISIDENT)
            continue;
        identified = true;
        EXPECT_EQ(std::string(request.data, 63),
                  std::string("Test course\0\0\0\0\0\0\0\0\0\0", 21) + std::string("Morning group\0\0\0\0\0\0\0\0", 21) +
                      std::string("ANNE\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 21));
    }
    EXPECT_TRUE(identified);
    const auto opens = Requests(log, {"ISOPEN"});
    ASSERT_EQ(opens.size(), 1u) << log;
    EXPECT_NE(opens[0].find("ISOPEN \"?:\\\\DATA\\\\DEMO\\\\EN\\\\USERS\" mode 0x802 -> 0"), std::string::npos) << opens[0];
    // Saved after the step and at Stop: each time the record is found and rewritten.
    EXPECT_EQ(Requests(log, {"ISREWCURR", "-> 0"}).size(), 2u) << log;
    EXPECT_EQ(Requests(log, {"ISSENDFILE", "SCO001.001\" block 1 length 1024 -> 0"}).size(), 1u) << log;
    EXPECT_EQ(Requests(log, {"ISSENDFILE", "SCO001.001\" block 2 length 192 -> 0"}).size(), 1u) << log;
    EXPECT_EQ(Requests(log, {"ISSENDFILE", "\"?:\\\\DATA\\\\DEMO\\\\EN\\\\HST001.001\" block 1"}).size(), 1u) << log;

    server.Stop();
    for (const char *file : {"SCO001.001", "HST001.001"}) {
        EXPECT_FALSE(ReadFileBytes(TableFile(local, file)).empty()) << file;
        EXPECT_EQ(ReadFileBytes(TableFile(served, file)), ReadFileBytes(TableFile(local, file))) << file;
    }
    const UserRecord onServer = apptest::ReadUser(served.path(), 1, 1);
    EXPECT_EQ(onServer.StepNo(), 1);
    EXPECT_EQ(onServer.TrainingState(), 1);
    EXPECT_EQ(std::string(onServer.Data() + UserRecord::kUserName), "ANNE");
    EXPECT_EQ(ReadFileBytes(TableFile(local, "USERS.dat")), ReadFileBytes(TableFile(served, "USERS.dat")));
}

TEST(TrainingServer, RefusedUsersTableGivesABoxAndNoTraining) {
    Course served(apptest::TrainingOverlay(kServerTrainees));
    Course local(apptest::TrainingOverlay(apptest::kTrainees));
    for (const auto &entry : std::filesystem::directory_iterator(served.file(apptest::kTableFolder)))
        if (entry.path().stem() == "USERS")
            std::filesystem::remove(entry.path());
    tablestest::ServerProcess server(served.path(), {"--address", kServerAddress});
    ASSERT_GT(server.port(), 0);
    UseServer(local, kServerAddress, server.port());
    const std::string users = ReadFileBytes(TableFile(local, "USERS.dat"));

    ProgramRun run(local.path());
    ASSERT_TRUE(run.Start());
    auto &d = run.Driver();
    d.Advance(3000);
    const size_t before = d.Boxes().size();
    UsrList->Tag = 0x101;
    SendMessage(run.Main().Handle(), WM_START_TRAINING);
    ASSERT_EQ(d.Boxes().size(), before + 1);
    EXPECT_EQ(d.Boxes().back().text, "?:\\DATA\\DEMO\\EN\\USERS");
    EXPECT_FALSE(d.State("SorWin.Panel11").visible);
    EXPECT_EQ(ReadFileBytes(TableFile(local, "USERS.dat")), users); // the fetch found nothing
    EXPECT_FALSE(std::filesystem::exists(TableFile(local, "HST001.001")));
}

TEST(TrainingServer, ServerGoneDuringTheFetchLeavesTheLocalTables) {
    // The server answers the first block request with half a reply and drops the line.
    testsupport::LoopbackPeer peer([](int &fd) {
        RemoteRequest request{};
        if (!testsupport::RecvAll(fd, &request, sizeof request))
            return;
        RemoteRequest reply = request;
        reply.result = 0;
        reply.length = 1024;
        testsupport::SendAll(fd, &reply, sizeof reply / 2);
        testsupport::ResetConnection(fd);
    });
    Course local(apptest::TrainingOverlay(apptest::kTrainees));
    // 127.1 is 127.0.0.1 where the peer listens, written so that it counts as a server.
    UseServer(local, "127.1", peer.port());
    std::map<std::string, std::string> tables;
    for (const char *file : {"GROUP.dat", "GROUP.idx", "USERS.dat", "USERS.idx"})
        tables[file] = ReadFileBytes(TableFile(local, file));

    ProgramRun run(local.path());
    ASSERT_TRUE(run.Start());
    for (const auto &[file, bytes] : tables)
        EXPECT_EQ(ReadFileBytes(TableFile(local, file)), bytes) << file;
    run->Advance(3000);
    EXPECT_TRUE(UsrList->Visible());
    EXPECT_EQ(peer.accepted(), 1);
}

TEST(TrainingServer, ClassroomOfTwoProgramsKeepsBothRecordsOnTheServer) {
    Course served(apptest::TrainingOverlay(kServerTrainees));
    tablestest::ServerProcess server(served.path(), {"--address", kServerAddress});
    ASSERT_GT(server.port(), 0);
    // Each trainee's program runs in its own process on its own copy of the course.
    auto classroomProgram = [&](int user) -> pid_t {
        const pid_t pid = ::fork();
        if (pid != 0)
            return pid;
        int status = 1;
        {
            Course local(apptest::TrainingOverlay(apptest::kTrainees));
            UseServer(local, kServerAddress, server.port());
            ProgramRun run(local.path());
            if (run.Start()) {
                GiveUpOneStepAndStop(run, 1, user);
                status = UsrList->Tag == -1 ? 0 : 1;
                run.Shutdown();
            }
        }
        ::_exit(status);
    };
    const pid_t first = classroomProgram(1), second = classroomProgram(2);
    for (pid_t pid : {first, second}) {
        int status = -1;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    server.Stop();
    for (int user : {1, 2}) {
        const UserRecord r = apptest::ReadUser(served.path(), 1, user);
        EXPECT_EQ(r.TrainingState(), 1) << user;
        EXPECT_EQ(r.StepNo(), 1) << user;
        EXPECT_EQ(r.Score(), 10000) << user;
        const std::string name = "SCO00" + std::to_string(user) + ".001";
        EXPECT_EQ(ReadFileBytes(TableFile(served, name)).size(), 16u + 24 * 3) << name;
    }
}
