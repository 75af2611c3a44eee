// A fuzzed index file: the input is the whole index file; a data file to go with it is made
// from what its dictionary says (record length, last record number, masks). The engine opens
// the set, scans it in every index, writes, rewrites, deletes, adds and removes an index, and
// the checker walks it. Everything must end with error numbers, never out of bounds.
#include "store/isam/ISCHECK.h"
#include "store/isam/isam.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::string gBase;

uint32_t BE(const uint8_t *p, int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i)
        v = (v << 8) | p[i];
    return v;
}

void WriteAll(const std::string &path, const uint8_t *data, size_t size) {
    if (FILE *f = std::fopen(path.c_str(), "wb")) {
        if (size)
            std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
}

std::vector<uint8_t> DataFile(const uint8_t *idx, size_t size, bool &masked, bool &variable) {
    masked = variable = false;
    if (size < 1024)
        return {};
    const uint32_t length = BE(idx + 13, 2);
    masked = (BE(idx + 1018, 2) & 1) != 0;
    variable = BE(idx + 59, 2) != 0;
    const size_t slot = length + 1 + (masked ? 4 : 0) + (variable ? 6 : 0);
    size_t slots = BE(idx + 33, 4);
    if (length == 0 || slots * slot > (4u << 20))
        slots = 0;
    std::vector<uint8_t> out(slots * slot);
    for (size_t n = 0; n < slots; ++n) {
        uint8_t *s = out.data() + n * slot;
        for (size_t i = 0; i < length; ++i)
            s[i] = static_cast<uint8_t>('0' + (n * 7 + i * 13) % 43);
        s[length] = n % 5 == 4 ? 0 : 0x0A;
        if (masked)
            s[slot - 1] = static_cast<uint8_t>(n % 4);
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (gBase.empty()) {
        char dir[] = "isamindexXXXXXX"; // inside the run's scratch folder
        if (!mkdtemp(dir))
            std::abort();
        gBase = std::string(dir) + "/set";
    }
    bool masked, variable;
    const std::vector<uint8_t> dat = DataFile(data, size, masked, variable);
    WriteAll(gBase + ".idx", data, size);
    WriteAll(gBase + ".dat", dat.data(), dat.size());
    unlink((gBase + ".jnl").c_str());
    static std::vector<char> rec(70000);
    int fd = isopen(gBase.c_str(), ISINOUT | (masked ? ISMASKED : 0) | (variable ? ISOPENVAR : 0));
    if (fd >= 0) {
        for (int index = 0; index <= 4; ++index) {
            if (isselectindex(fd, index, 0) != 0)
                break;
            int mode = ISFIRST;
            for (int i = 0; i < 300 && isread(fd, rec.data(), mode) == 0; ++i)
                mode = ISNEXT;
            isread(fd, rec.data(), ISLAST);
            isread(fd, rec.data(), ISPREV);
            std::memcpy(rec.data(), "0000000000000000", 16);
            isread(fd, rec.data(), ISGTEQ);
        }
        isselectindex(fd, 1, 0);
        for (int i = 0; i < 40; ++i) {
            std::snprintf(rec.data(), 32, "%08d%c%-15d", i * 37, 'a' + i % 26, i);
            iswrite(fd, rec.data());
        }
        isrewrite(fd, rec.data());
        isread(fd, rec.data(), ISFIRST);
        isdelcurr(fd);
        isdelrec(fd, 3);
        KeyDescription k{};
        k.flags = ISDUPS;
        k.partCount = 1;
        k.parts[0] = KeyPart{1, 3, CHARTYPE};
        isaddindex(fd, &k);
        isdelindex(fd, &k);
        isclose(fd);
    }
    iscleanup();
    std::string report;
    isam::CheckFileSet(gBase, &report);
    iscleanup();
    return 0;
}
