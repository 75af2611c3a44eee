// isamseed FOLDER: builds record file sets of several shapes (key types, compression,
// duplicates, null keys, index masks, deleted records, trees of several levels) and leaves
// the index file of each in FOLDER as seed-<name>.idx, for the index-file fuzz target.
#include "store/isam/isam.h"

#include <cstdio>
#include <filesystem>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

KeyDescription Key(int flags, std::initializer_list<KeyPart> parts) {
    KeyDescription k{};
    k.flags = static_cast<int16_t>(flags);
    for (const KeyPart &p : parts)
        k.parts[k.partCount++] = p;
    return k;
}

struct Shape {
    const char *name;
    int mode;
    KeyDescription primary;
    std::vector<KeyDescription> more;
    int records;
    int deleteEvery; // 0: none
};

bool Make(const std::string &work, const std::string &out, const Shape &s) {
    const std::string base = work + "/" + s.name;
    KeyDescription primary = s.primary;
    int fd = isbuild(base.c_str(), 24, &primary, ISINOUT | s.mode);
    if (fd < 0)
        return false;
    for (KeyDescription k : s.more)
        if (isaddindex(fd, &k) != 0)
            return false;
    char rec[25];
    for (int i = 0; i < s.records; ++i) {
        std::snprintf(rec, sizeof rec, "%08d%c%-15d", (i * 7919) % 100000, 'a' + i % 26, i % 13 == 0 ? 0 : i);
        if (i % 11 == 0)
            std::memset(rec + 9, ' ', 15); // blank fields: null keys where the key allows them
        if (s.mode & ISMASKED)
            issetmask(fd, i % 3 == 0 ? 2 : 0);
        if (iswrite(fd, rec) != 0 && iserrno != EDUPL)
            return false;
    }
    for (int n = 1; s.deleteEvery && n <= s.records; n += s.deleteEvery)
        isdelrec(fd, n);
    isclose(fd);
    std::ifstream in(base + ".idx", std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    std::ofstream(out + "/seed-" + s.name + ".idx", std::ios::binary) << bytes.str();
    return true;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: isamseed FOLDER\n");
        return 2;
    }
    char work[] = "/tmp/isamseed-XXXXXX";
    if (!mkdtemp(work))
        return 1;
    const std::vector<Shape> shapes = {
        {"plain", 0, Key(0, {{0, 8, CHARTYPE}}), {}, 400, 0},
        {"empty", 0, Key(0, {{0, 8, CHARTYPE}}), {}, 0, 0},
        {"compressed", 0, Key(ISDUPS | COMPRESS, {{8, 12, CHARTYPE}}), {Key(0, {{0, 8, CHARTYPE}})}, 300, 7},
        {"types", 0, Key(0, {{0, 4, LONGTYPE | ISDESC}, {4, 2, INTTYPE}, {6, 2, CHARTYPE}}),
         {Key(ISDUPS | NULLKEY, {{9, 4, FLOATTYPE | (' ' << 8)}, {13, 8, DOUBLETYPE | (' ' << 8)}})}, 200, 5},
        {"masked", ISMASKED, Key(0, {{0, 8, CHARTYPE}}), {Key(ISDUPS | LCOMPRESS, {{8, 16, STRINGTYPE}})}, 150, 4},
        {"noprimary", 0, Key(0, {}), {Key(ISDUPS | TCOMPRESS, {{9, 10, CHARTYPE}})}, 120, 3},
    };
    int status = 0;
    for (const Shape &s : shapes)
        if (!Make(work, argv[1], s)) {
            std::fprintf(stderr, "%s: error %d\n", s.name, iserrno);
            status = 1;
        }
    iscleanup();
    std::error_code ignored;
    std::filesystem::remove_all(work, ignored);
    return status;
}
