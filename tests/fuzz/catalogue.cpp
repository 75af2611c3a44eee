// Catalogue reader on arbitrary file bytes: opening, raw reads, expansion with arguments,
// references and conversions into the same bytes, markup, and the cache.
#include "foundation/CheckConstant.h"
#include "foundation/Messages.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Creates the scratch folder on the first call and returns the same one for the rest of the run.
// mkdtemp replaces the X characters in place, so the changed pattern is the folder's name.
const std::string &Folder()
{
    static const std::string folder = [] {
        const char *base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/fuzz-catalogue-XXXXXX";
        if (!mkdtemp(pattern.data()))
            std::abort();
        return pattern;
    }();
    return folder;
}

void Write(const std::string &path, const uint8_t *data, size_t size)
{
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f)
        std::abort();
    // An empty input still creates an empty file; its data pointer may be null and is not handed
    // to fwrite.
    if (size)
        std::fwrite(data, 1, size, f);
    std::fclose(f);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string path = Folder() + "/F.MSG";
    Write(path, data, size);
    Write(Folder() + "/F.CNV", data, size); // conversions "%#[F n]" and "%#[n]" read the same bytes

    for (int32_t modulus : {CheckConstant(), 0}) {
        TMessages m(path.c_str(), modulus);
        if (m.state != TMessages::STATE_OPEN)
            continue;
        std::strcpy(m.redirectName, "F");
        // The cap bounds the work per input. Below it, the loop's n <= count also asks for the
        // number just past the last message.
        const uint32_t count = m.messageCount < 64 ? m.messageCount : 64;
        for (uint32_t n = 0; n <= count; ++n) {
            m.GetRaw(n);
            m.conversionLine = static_cast<int32_t>(n % 3);
            m.options = static_cast<uint8_t>(n % 8);
            // "%s%n" is itself a printf format, so formatting a substituted text a second time
            // would show up as a fault.
            m.GetText(n, "text", 12345, -1, 2.5, 'c', 7u, "%s%n", 0);
        }
        m.options = 0;
        m.CacheAll();
        for (uint32_t n = 0; n < count; ++n)
            m.GetText(n, "again");
        m.Uncache(0);
        m.UncacheAll();
    }
    return 0;
}
