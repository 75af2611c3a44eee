// tableserver: answers the remote table requests of the training program over TCP for the
// tables and files of one folder tree.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/common/ToolIO.h"
#include "tools/tableserver/TableServer.h"

namespace {

// Printed to standard output for --help with status 0, and to standard error with status 2 when no
// folder or an unknown option is given.
const char kUsage[] = R"(usage: tableserver [options] FOLDER
  --address A     address to listen on (default 127.0.0.1)
  --port P        port to listen on, 0 for any free one (default 7011)
  --log FILE      append the request log to FILE (default: standard error)
  --packets FILE  append every request packet received, as its 1644 raw bytes
  --max-clients N connections served at once (default 64)
Serves the tables and other files under FOLDER, an existing folder: clients open and read
its tables, rewrite records, fetch files and send files other than those of a record set
(.idx, .dat, .lck, .lnk, .jnl), which are refused. Prints the address and port it listens
on as its first line: "listening on ADDRESS PORT". Stops on SIGTERM or SIGINT.
)";

// Run gets the address of this flag and polls it. It is volatile because the handler changes it
// outside the normal flow of the loop that reads it.
volatile int gStop = 0;

void OnSignal(int) { gStop = 1; }

} // namespace

int main(int argc, char **argv) {
    ServerOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Captures i by reference, so taking a value also moves the argument loop past it. The
        // next argument is taken whatever it looks like: "--log --port" logs to a file named
        // --port.
        auto value = [&](const char *what) -> const char * {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "tableserver: %s needs a value\n", what);
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (a == "--address") {
            options.address = value("--address");
        } else if (a == "--port") {
            const char *text = value("--port");
            if (!toolio::ParseNumber(text, 0, 65535, options.port))
                return toolio::Fail("tableserver", toolio::RangeError("--port", 0, 65535, text), 2);
        } else if (a == "--log") {
            options.logPath = value("--log");
        } else if (a == "--packets") {
            options.packetsPath = value("--packets");
        } else if (a == "--max-clients") {
            const char *text = value("--max-clients");
            if (!toolio::ParseNumber(text, 1, 1000, options.maxClients))
                return toolio::Fail("tableserver", toolio::RangeError("--max-clients", 1, 1000, text), 2);
        } else if (!a.empty() && a[0] == '-') {
            // Tested after the known options, so only unrecognised ones land here. Status 2 means
            // a bad command line, 1 a server that could not start.
            std::fprintf(stderr, "tableserver: unknown option %s\n%s", a.c_str(), kUsage);
            return 2;
        } else if (options.root.empty()) {
            options.root = a;
        } else {
            std::fputs("tableserver: one folder only\n", stderr);
            return 2;
        }
    }
    if (options.root.empty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }

    // Without this, writing to a connection the client has closed would end the whole process
    // instead of returning an error.
    std::signal(SIGPIPE, SIG_IGN);
    // The flags stay zero, so SA_RESTART is off and a signal can interrupt a blocking wait.
    // Installed before Start, so a signal during startup is still seen by Run.
    struct sigaction sa{};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);

    TableServer server(options);
    std::string why;
    if (!server.Start(why)) {
        std::fprintf(stderr, "tableserver: %s\n", why.c_str());
        return 1;
    }
    std::printf("listening on %s %d\n", server.BoundAddress().c_str(), server.BoundPort());
    // Output to a pipe is buffered, and Run does not return until the stop, so a waiting parent
    // process would not get the line without this flush.
    std::fflush(stdout);
    server.Run(&gStop);
    return 0;
}
