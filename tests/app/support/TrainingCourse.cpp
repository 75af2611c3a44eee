/*
 * Composes the text sources of a training course and decodes the files a run leaves behind.
 * TrainingOverlay() takes the basic catalogue apart, lays the training texts over it, puts it
 * together again and returns it with the level, tables, diagnosis and INI as a file map for
 * Course. ReadUser() works on the built course's table, while ScoreImage() and ScoreValues()
 * convert the same int32 layout in opposite directions.
 */
#include "tests/app/support/TrainingCourse.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>

#include "store/Table.h"
#include "store/isam/isam.h"
#include "tests/app/support/Course.h"
#include "tests/support/TempDir.h"

namespace apptest {

const char *const kTrainees = R"(group 1 "Morning group"
user 1 1 ANNA HighestLevel=1 Reserved120=0102030405060708090A0B0C0D0E0F101112131415161718191A1B1C Reserved114=ABCD
user 1 2 BERT StepNo=2 TrainingState=1 TotalSteps=3 Score=9000 MaxScore=14000 EvalCounter=-1
user 1 3 CARL TrainingState=-1 StepNo=3 TotalSteps=3 StartLevel=2 Score=12000 MaxScore=22000
)";

namespace {

// The common texts the training flow shows, by message number.
const std::map<int, std::string> kTrainingTexts = {
    {4, "Welcome to the training."},
    {33, "Stop the training?"},
    {34, "Give up this step?"},
    {46, "Group %1"},
    {55, "Level %1"},
    {56, "%1 %2 %3 %4"},
    {57, "Score %1 (%2%)"},
    {58, "Step %1/%2"},
    {59, "Bad header: %1 fields in message %2: %3"},
    {60, "End"},
    {61, "The training is over."},
    {62, "Welcome"},
    {70, "Question"},
    {71, "Right"},
    {72, "Wrong"},
    {73, "Try again with %1."},
    {74, "The step is closed in %1."},
    {76, "Progress"},
    {78, "Cannot %1 %2"},
    {79, "No action file %1"},
    {81, "No server at %1 port %2"},
    {82, "Fetching %1"},
    {83, "Sending %1"},
};

// Entries of a msgwrite source by number, with its settings ahead of them.
struct Source {
    // Holds the lines ahead of the first "[n]", each with its line end, so Emit() can write them
    // back unchanged.
    std::string settings;
    std::map<int, std::string> entries;
};

// Splits the text at its "[n]" lines. A number that occurs twice continues its earlier entry
// instead of replacing it.
Source ParseSource(const std::string &text) {
    Source s;
    std::istringstream in(text);
    std::string line;
    int current = -1;
    while (std::getline(in, line)) {
        int n = 0;
        // "[12]" starts entry 12, while "[abc]" fails the scan and stays ordinary text.
        if (line.size() > 2 && line[0] == '[' && std::sscanf(line.c_str(), "[%d]", &n) == 1) {
            current = n;
            // The bare access creates the entry, so a number without text survives into Emit().
            s.entries[n];
            continue;
        }
        // Entry lines are joined with a line end between them and none after the last. Blank lines
        // at the top of an entry vanish, because the entry is still empty when the next line
        // comes.
        if (current < 0)
            s.settings += line + "\n";
        else
            s.entries[current] += (s.entries[current].empty() ? "" : "\n") + line;
    }
    return s;
}

// The map sorts by number, so entries come out in ascending order whatever their order in the
// source was.
std::string Emit(const Source &s) {
    std::string out = s.settings;
    for (const auto &[n, text] : s.entries)
        out += "[" + std::to_string(n) + "]\n" + text + "\n";
    return out;
}

} // namespace

// StepHeader(2) gives "K[1100:400] BR2:0 PT1000 LDEnone- NIV1 P0:[-]".
std::string StepHeader(int right, int points, const std::string &scene) {
    return "K[1100:400] BR" + std::to_string(right) + ":0 PT" + std::to_string(points) + " LDE" + scene +
           " NIV1 P0:[-]";
}

// Each step owns four message numbers: question at 4s, answers at 4s+2 and header at 4s+3, with
// 4s+1 left out. Two headers give count = 8, and the second step uses 4, 6 and 7.
std::string LevelSource(const std::vector<std::string> &headers) {
    std::string out = "key = 4660\ncheck = key\ncount = " + std::to_string(4 * headers.size()) + "\n";
    for (size_t s = 0; s < headers.size(); ++s) {
        const size_t m = 4 * s;
        out += "[" + std::to_string(m) + "]\nQuestion " + std::to_string(s + 1) + "\n";
        out += "[" + std::to_string(m + 2) + "]\nAnswers\n";
        out += "[" + std::to_string(m + 3) + "]\n" + headers[s] + "\n";
    }
    return out;
}

std::map<std::string, std::string> TrainingOverlay(const std::string &tables, int steps,
                                                   const std::string &iniExtra, const std::string &level) {
    const std::string base = CourseSource("basic");
    Source common = ParseSource(testsupport::ReadFileBytes(base + "/MSG/EN/COMMON.MSG.src"));
    // Assignment replaces a text the basic catalogue already has and adds the others; its
    // remaining entries are kept.
    for (const auto &[n, text] : kTrainingTexts)
        common.entries[n] = text;
    std::vector<std::string> headers;
    // Step s gets s as its first argument, so the generated headers run BR1:0, BR2:0 and so on.
    // They go unused when a level source is given.
    for (int s = 1; s <= steps; ++s)
        headers.push_back(StepHeader(s));
    // iniExtra is put straight behind the basic INI's last byte, so it must bring its own line
    // ends.
    return {
        {"MSG/EN/COMMON.MSG.src", Emit(common)},
        {"MSG/EN/LEVEL01.MSG.src", level.empty() ? LevelSource(headers) : level},
        {"DATA/DEMO/EN/TABLES.src", tables},
        {"DATA/MSG/EN/COMMON/DIAG01.MSG.src", "key = 4660\ncheck = default\n[0]\nDiagnosis\nLeak\nBlocked filter\nWorn pump\n"},
        {"sorbane.INI.src", testsupport::ReadFileBytes(base + "/sorbane.INI.src") + iniExtra},
    };
}

UserRecord ReadUser(const std::string &course, int group, int user) {
    // The group and user numbers go into the record first, because the search below takes its key
    // from this buffer; the read then fills the same buffer.
    UserRecord record = UserRecord::Blank();
    record.SetGroupNo(group);
    record.SetUserNo(user);
    ioIsam table;
    const std::string path = course + "/" + kTableFolder + "/USERS";
    // Read and write, as the program opens it: a change cut by a kill is finished first.
    EXPECT_GE(table.Open(path.c_str(), 2), 0) << path;
    table.Key().Preset(1);
    // These checks don't stop the function: for a user who is not found the test fails, but a
    // record is still returned.
    EXPECT_GE(table.Start(0, record.Data(), ISEQUAL), 0);
    EXPECT_GE(table.Read(record.Data(), ISEQUAL), 0);
    table.Close();
    return record;
}

std::string ScoreImage(const std::vector<int32_t> &values) {
    std::string out;
    // Bytes are written lowest first whatever the machine's order: 258 becomes 02 01 00 00. The
    // unsigned cast makes -1 four bytes of FF.
    for (int32_t v : values)
        for (int b = 0; b < 4; ++b)
            out.push_back(static_cast<char>(static_cast<uint32_t>(v) >> (8 * b)));
    return out;
}

std::vector<int32_t> ScoreValues(const std::string &bytes) {
    std::vector<int32_t> out;
    // One to three bytes left at the end are ignored, so 10 bytes give two values.
    for (size_t at = 0; at + 4 <= bytes.size(); at += 4) {
        uint32_t v = 0;
        // Without the unsigned char step, a byte such as 80 could be widened with its sign and
        // overwrite the higher bytes of the value.
        for (int b = 0; b < 4; ++b)
            v |= uint32_t(static_cast<unsigned char>(bytes[at + b])) << (8 * b);
        out.push_back(static_cast<int32_t>(v));
    }
    return out;
}

} // namespace apptest
