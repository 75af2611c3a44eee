// Opens a 5000-message catalogue and reads every message: from the file, from the cache, and
// expanded. Prints the figures next to their targets (cached read under 2 us; opening cheaper
// than reading the whole file twice).
#include "bench/common/Bench.h"
#include "foundation/CheckConstant.h"
#include "foundation/Messages.h"
#include "tools/msgwrite/CatalogueWriter.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include <cstring>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Times the message catalogue in steps that build on one another. Source makes the catalogue's
// text, ParseSource and BuildCatalogue turn it into bytes, and main writes these to a scratch file
// that one TMessages object then opens again and again. The plain double read comes first as the
// yardstick for opening, and the uncached reads come before CacheAll, because the same GetRaw loop
// measures the cache after it. Seconds gives the time since a start mark, and each loop divides
// that by its own count of rounds or messages.
double Seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

constexpr uint32_t kMessages = 5000;

std::string Source()
{
    std::string s = "key = 4711\nversion = 11.0\n";
    // The messages differ in length and form, so no single size is measured: message 30 declares
    // two argument formats (30 % 3 is 0), ends in 50 letters 'e' (20 + 30 of them, letter 30 % 26
    // = 4) and has a second line (30 % 5 is 0).
    for (uint32_t i = 0; i < kMessages; ++i) {
        s += "[" + std::to_string(i) + "]" + (i % 3 == 0 ? " %s %d" : "") + "\n";
        s += "Message " + std::to_string(i) + ": %1 has %2 points, %r%o%[marked%] text";
        s += std::string(20 + i % 160, 'a' + static_cast<char>(i % 26)) + "\n";
        if (i % 5 == 0)
            s += "a second line\n";
    }
    return s;
}

} // namespace

const char kUsage[] = R"(usage: bench_catalogue [open]
Writes a 5000-message catalogue in a scratch folder under TMPDIR, opens it and reads every
message from the file, from the cache and expanded; prints the times beside their targets.
"open" times the opening only (for a profiler).
)";

int main(int argc, char **argv)
{
    if (bench::HelpAsked(argc, argv, kUsage))
        return 0;
    const bool openOnly = argc > 1 && std::strcmp(argv[1], "open") == 0; // "open": opening only, for a profiler
    bench::ScratchFolder folder("bench-catalogue");
    if (!folder.Made())
        return 1;
    const std::string path = folder.Path() + "/BENCH.MSG";
    msgwrite::Source source;
    std::string error;
    if (!msgwrite::ParseSource(Source(), source, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    const std::string bytes = msgwrite::BuildCatalogue(source);
    FILE *f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    std::printf("catalogue: %u messages, %zu bytes\n", kMessages, bytes.size());

    const int rounds = 50;
    std::vector<char> whole(bytes.size());
    auto t = Clock::now();
    for (int r = 0; r < rounds; ++r)
        for (int twice = 0; twice < 2; ++twice) {
            FILE *in = std::fopen(path.c_str(), "rb");
            if (std::fread(whole.data(), 1, whole.size(), in) != whole.size())
                return 1;
            std::fclose(in);
        }
    // One round is two full reads, so dividing by the rounds alone gives the time of both
    // together.
    const double readTwice = Seconds(t) / rounds;

    TMessages m(path.c_str(), CheckConstant());
    t = Clock::now();
    for (int r = 0; r < rounds; ++r)
        m.Open(path.c_str(), CheckConstant());
    const double open = Seconds(t) / rounds;
    // The 50 timed openings have already run; these 2000 more make opening dominate a profile, and
    // their time is not printed.
    if (openOnly) {
        for (int r = 0; r < 2000; ++r)
            m.Open(path.c_str(), CheckConstant());
        return 0;
    }
    if (m.messageCount != kMessages)
        return 1;

    // The lengths are summed and printed at the end, so the compiler cannot drop the reads as
    // unused work.
    size_t total = 0;
    t = Clock::now();
    for (uint32_t n = 0; n < kMessages; ++n)
        total += std::strlen(m.GetRaw(n));
    const double fromFile = Seconds(t) / kMessages;

    m.CacheAll();
    const int cachedRounds = 40;
    t = Clock::now();
    for (int r = 0; r < cachedRounds; ++r)
        for (uint32_t n = 0; n < kMessages; ++n)
            total += std::strlen(m.GetRaw(n));
    // 40 passes over 5000 messages give 200000 reads to divide by.
    const double cached = Seconds(t) / (cachedRounds * kMessages);

    t = Clock::now();
    for (int r = 0; r < 4; ++r)
        for (uint32_t n = 0; n < kMessages; ++n)
            total += std::strlen(m.GetText(n, "Trainee", 42));
    const double expanded = Seconds(t) / (4 * kMessages);

    std::printf("open:                    %9.1f us   (read the file twice: %.1f us; target: less)\n",
                open * 1e6, readTwice * 1e6);
    std::printf("read a message, file:    %9.3f us\n", fromFile * 1e6);
    std::printf("read a message, cached:  %9.3f us   (target: under 2 us)\n", cached * 1e6);
    std::printf("expand a message, cached:%9.3f us\n", expanded * 1e6);
    std::printf("(%zu characters read)\n", total);
    return 0;
}
