// isamseed FOLDER: builds record file sets of several shapes (key types, compression,
// duplicates, null keys, index masks, deleted records, trees of several levels) and leaves
// the index file of each in FOLDER as seed-<name>.idx, for the index-file fuzz target.
#include "store/isam/isam.h"
#include "tools/common/ToolIO.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Builds small record file sets from a table of shapes and copies the index file of each to the
// output folder. Key packs flags and parts into a key description, counting the parts as it goes,
// and main lists the shapes with it. Make then creates, fills, thins out and closes one set in the
// scratch folder before reading its index back.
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

// Makes one set and returns false at the first step that fails. The key descriptions are copied
// first because the shape is const, while the engine takes pointers it may write through.
bool Make(const std::string &work, const std::string &out, const Shape &s) {
    const std::string base = work + "/" + s.name;
    KeyDescription primary = s.primary;
    int fd = isbuild(base.c_str(), 24, &primary, ISINOUT | s.mode);
    if (fd < 0)
        return false;
    for (KeyDescription k : s.more)
        if (isaddindex(fd, &k) != 0)
            return false;
    // The record is 24 bytes, 8 digits, a letter and 15 for the number, plus the terminator that
    // snprintf adds.
    char rec[25];
    for (int i = 0; i < s.records; ++i) {
        // 7919 shares no factor with 100000, so the leading numbers are all different here but
        // arrive out of order: 1 gives 00007919 and 13 gives 00002947. Every 13th record has 0 in
        // its last field, which makes duplicates.
        std::snprintf(rec, sizeof rec, "%08d%c%-15d", (i * 7919) % 100000, 'a' + i % 26, i % 13 == 0 ? 0 : i);
        if (i % 11 == 0)
            std::memset(rec + 9, ' ', 15); // blank fields: null keys where the key allows them
        // The mask differs from record to record, so it has to be set before each write.
        if (s.mode & ISMASKED)
            issetmask(fd, i % 3 == 0 ? 2 : 0);
        if (iswrite(fd, rec) != 0 && iserrno != EDUPL)
            return false;
    }
    // Record numbers start at 1, so a step of 7 deletes 1, 8, 15 and so on. A step of 0 ends the
    // loop at once.
    for (int n = 1; s.deleteEvery && n <= s.records; n += s.deleteEvery)
        isdelrec(fd, n);
    // Closed before the index file is read back below.
    isclose(fd);
    std::string bytes, error;
    if (!toolio::ReadInput(base + ".idx", bytes, error) ||
        !toolio::WriteOutput(out + "/seed-" + s.name + ".idx", bytes, error)) {
        std::fprintf(stderr, "isamseed: %s\n", error.c_str());
        return false;
    }
    return true;
}

const char kUsage[] = R"(usage: isamseed FOLDER
Builds record file sets of several shapes (key types, compression, duplicates, null keys,
index masks, deleted records, trees of several levels) in a scratch folder under TMPDIR and
leaves the index file of each in FOLDER, which must exist, as seed-<shape>.idx (plain, empty,
compressed, types, masked, noprimary), for the index-file fuzz target.
)";

} // namespace

int main(int argc, char **argv) {
    if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    // A single dash is accepted as a folder name; anything longer that starts with a dash is not.
    if (argc != 2 || (argv[1][0] == '-' && argv[1][1] != '\0')) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const std::string folder = argv[1];
    struct stat st{};
    if (::stat(folder.c_str(), &st) != 0)
        return toolio::Fail("isamseed", "the folder " + folder + " does not exist");
    if (!S_ISDIR(st.st_mode))
        return toolio::Fail("isamseed", folder + " is not a folder");
    toolio::TempFolder scratch("isamseed");
    if (!scratch.Made())
        return toolio::Fail("isamseed", "cannot make a scratch folder: " + toolio::Reason(errno));
    const std::string work = scratch.Path();
    // Key offsets follow the record made in Make: digits at 0, the letter at 8, the number from 9.
    // The numeric key types simply read those text bytes as binary values.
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
    // A shape that fails is reported and the others are still made.
    for (const Shape &s : shapes)
        if (!Make(work, folder, s)) {
            std::fprintf(stderr, "isamseed: %s: record engine error %d\n", s.name, iserrno);
            status = 1;
        }
    iscleanup();
    return status;
}
