// Damaged record files: a good file set is built, the input patches bytes of its index and
// data files, and the engine then opens, reads, writes and deletes on it. It must fail with
// error numbers, never read or write out of bounds.
#include "store/isam/isam.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

std::string gBase;
std::string gIdx, gDat;

std::string ReadAll(const std::string &path) {
    std::string out;
    if (FILE *f = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
            out.append(buffer, n);
        std::fclose(f);
    }
    return out;
}

void WriteAll(const std::string &path, const std::string &bytes) {
    if (FILE *f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
}

void Setup() {
    char dir[] = "isamfuzzXXXXXX"; // inside the run's scratch folder
    if (!mkdtemp(dir))
        std::abort();
    gBase = std::string(dir) + "/set";
    KeyDescription key{};
    key.flags = DCOMPRESS | LCOMPRESS | TCOMPRESS | ISDUPS;
    key.partCount = 1;
    key.parts[0] = KeyPart{0, 8, CHARTYPE};
    int fd = isbuild(gBase.c_str(), 12, &key, ISINOUT);
    char rec[13];
    for (int i = 0; i < 300; ++i) {
        std::snprintf(rec, sizeof rec, "%03d     %03d", i * 37 % 211, i);
        iswrite(fd, rec);
    }
    for (int n = 5; n < 300; n += 9)
        isdelrec(fd, n);
    isclose(fd);
    iscleanup();
    gIdx = ReadAll(gBase + ".idx");
    gDat = ReadAll(gBase + ".dat");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (gBase.empty())
        Setup();
    std::string idx = gIdx, dat = gDat;
    // Patches of 4 bytes: 2 for the offset (top bit: data file), 1 value, 1 length of a run.
    for (size_t i = 0; i + 4 <= size; i += 4) {
        const unsigned at = (data[i] << 8 | data[i + 1]);
        std::string &target = (at & 0x8000) ? dat : idx;
        const size_t off = (at & 0x7FFF) % (target.size() + 1);
        const size_t run = 1 + data[i + 3] % 4;
        for (size_t j = 0; j < run && off + j < target.size(); ++j)
            target[off + j] = static_cast<char>(data[i + 2] + j);
        if (data[i + 3] == 0xFF && !target.empty())
            target.resize(off);
    }
    WriteAll(gBase + ".idx", idx);
    WriteAll(gBase + ".dat", dat);
    int fd = isopen(gBase.c_str(), ISINOUT);
    if (fd >= 0) {
        char rec[13] = {};
        for (int mode : {ISFIRST, ISNEXT, ISNEXT, ISLAST, ISPREV, ISCURR})
            isread(fd, rec, mode);
        std::memcpy(rec, "100     ", 8);
        isread(fd, rec, ISGTEQ);
        std::memcpy(rec, "555     xyz", 12);
        iswrite(fd, rec);
        isdelrec(fd, 7);
        isrewrec(fd, 3, rec);
        isdelcurr(fd);
        for (int i = 0; i < 400 && isread(fd, rec, ISNEXT) == 0; ++i) {
        }
        isclose(fd);
    }
    iscleanup();
    return 0;
}
