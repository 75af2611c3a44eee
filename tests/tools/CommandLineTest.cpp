// Every program under tools/ on its command line: --help (the benchmarks' too), and the refusals of a missing file,
// a folder in place of a file, a missing output folder and bad numbers, after which nothing
// is left behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include "tests/support/TempDir.h"
#include "tests/support/Tools.h"

using testsupport::TempDir;

namespace {

namespace fs = std::filesystem;

// The programs built under a folder of the build: in each of its folders, the program named
// `prefix` followed by the folder's name.
std::vector<std::string> BuiltPrograms(const std::string &folder, const std::string &prefix = "") {
    std::vector<std::string> programs;
    std::error_code ec;
    // With an error_code, a folder that cannot be opened gives an empty range instead of an
    // exception, so the result is then an empty list.
    for (const fs::directory_entry &e : fs::directory_iterator(std::string(SORBANE_BINARY_DIR) + "/" + folder, ec)) {
        // `tools/ldeasm` gives `tools/ldeasm/ldeasm`, the same text ToolPath builds, which the
        // search in the help test depends on. With the prefix `bench_`, a folder `bench/x` gives
        // `bench/x/bench_x`.
        const fs::path program = e.path() / (prefix + e.path().filename().string());
        // A folder without an executable of the expected name is passed over silently.
        if (e.is_directory() && fs::is_regular_file(program) && ::access(program.c_str(), X_OK) == 0)
            programs.push_back(program.string());
    }
    // Directory order is unspecified; sorting makes failures come in the same order on each run.
    std::sort(programs.begin(), programs.end());
    return programs;
}

// A source each tool takes, so that a case fails for the one thing it gets wrong.
const std::map<std::string, std::string> kSources = {
    {"msgwrite", "[1]\nhello\n"},
    {"ldeasm", ""},
    {"bmpwrite", "size 1 1\npixels\nFFFFFF\n"},
    {"tablewrite", "group 1 A\n"},
};

// In the arguments and the message: {src} a good source file, {dir} a folder, {set} a record
// set whose index is that folder, {missing} a file that does not exist, {out} an output file,
// {nofolder} a file in a folder that does not exist.
struct Case {
    // Names both the folder and the program under tools/, and is the key into kSources.
    const char *tool;
    std::vector<std::string> args;
    // The exact exit status. The tools differ here: a byte offset that is not a number gives 1
    // from msgwrite but 2 from bmpwrite.
    int status;
    // Text that must occur somewhere in standard error, so a case can give only the part that
    // matters.
    const char *message;
};

// Many numbers sit just outside what is accepted: port 65536 where 65535 is the highest, --ms
// 300001 above 300000, --rate 7999 below 8000. The twenty nines of --max-clients do not fit in 64
// bits, and `10x` is a number with text after it. 200 frames at 1 a second are each within their
// own range, but together make 200 seconds, over the 180 of the 3 minute limit. Each program built
// under tools/ needs at least one entry here, or the refusal test fails.
const Case kCases[] = {
    {"msgwrite", {"{missing}", "{out}"}, 1, "cannot read {missing}"},
    {"msgwrite", {"{dir}", "{out}"}, 1, "{dir} is a folder"},
    {"msgwrite", {"{src}", "{dir}"}, 1, "{dir} is a folder"},
    {"msgwrite", {"{src}", "{nofolder}"}, 1, "cannot write {nofolder}: the folder"},
    {"msgwrite", {"--damage", "byte:zero:1", "{src}", "{out}"}, 1, "bad number"},
    {"msgwrite", {"--damage", "byte:0:256", "{src}", "{out}"}, 1, "above 255"},
    {"msgwrite", {"--damage", "backwards:4294967295", "{src}", "{out}"}, 1, "no entry"},
    {"msgwrite", {"--frobnicate", "{src}", "{out}"}, 2, "unknown option --frobnicate"},
    {"msgwrite", {}, 2, "usage:"},

    {"ldeasm", {"{missing}"}, 1, "cannot read {missing}"},
    {"ldeasm", {"-o", "{out}", "{dir}"}, 1, "{dir} is a folder"},
    {"ldeasm", {"-o", "{dir}", "{src}"}, 1, "{dir} is a folder"},
    {"ldeasm", {"-o", "{nofolder}", "{src}"}, 1, "cannot write {nofolder}: the folder"},
    {"ldeasm", {"-o"}, 2, "-o needs a file"},
    {"ldeasm", {}, 2, "usage:"},

    {"tablewrite", {"{missing}", "{out}"}, 1, "cannot read {missing}"},
    {"tablewrite", {"{dir}", "{out}"}, 1, "{dir} is a folder"},
    {"tablewrite", {"{src}", "{src}"}, 1, "{src} is not a folder"},
    {"tablewrite", {"--dump", "{missing}"}, 1, "{missing}/GROUP: no such table"},
    {"tablewrite", {"--frobnicate", "{out}"}, 2, "unknown option --frobnicate"},
    {"tablewrite", {}, 2, "usage:"},

    {"tableserver", {"{missing}"}, 1, "cannot serve {missing}"},
    {"tableserver", {"{src}"}, 1, "cannot serve {src}: not a folder"},
    {"tableserver", {"--log", "{nofolder}", "{dir}"}, 1, "{nofolder}"},
    {"tableserver", {"--port", "http", "{dir}"}, 2, "--port takes 0 to 65535, not 'http'"},
    {"tableserver", {"--port", "65536", "{dir}"}, 2, "--port takes 0 to 65535"},
    {"tableserver", {"--port", "-1", "{dir}"}, 2, "--port takes 0 to 65535"},
    {"tableserver", {"--max-clients", "0", "{dir}"}, 2, "--max-clients takes 1 to 1000"},
    {"tableserver", {"--max-clients", "99999999999999999999", "{dir}"}, 2, "--max-clients takes"},
    {"tableserver", {}, 2, "usage:"},

    {"isamcheck", {"{missing}"}, 1, "cannot read {missing}.idx"},
    {"isamcheck", {"{set}"}, 1, "{dir} is a folder"},
    {"isamcheck", {}, 2, "usage:"},

    {"isamseed", {"{missing}"}, 1, "the folder {missing} does not exist"},
    {"isamseed", {"{src}"}, 1, "{src} is not a folder"},
    {"isamseed", {}, 2, "usage:"},

    {"bmpwrite", {"{missing}", "{out}"}, 1, "cannot read {missing}"},
    {"bmpwrite", {"{dir}", "{out}"}, 1, "{dir} is a folder"},
    {"bmpwrite", {"{src}", "{dir}"}, 1, "{dir} is a folder"},
    {"bmpwrite", {"{src}", "{nofolder}"}, 1, "cannot write {nofolder}: the folder"},
    {"bmpwrite", {"--damage", "byte:1:300", "{src}", "{out}"}, 2, "byte value takes 0 to 255, not '300'"},
    {"bmpwrite", {"--damage", "byte:x:1", "{src}", "{out}"}, 2, "byte offset takes"},
    {"bmpwrite", {"--damage", "byte:9999:1", "{src}", "{out}"}, 2, "beyond the file"},
    {"bmpwrite", {"--damage", "truncate:-1", "{src}", "{out}"}, 2, "truncate takes"},
    {"bmpwrite", {"--damage", "melt", "{src}", "{out}"}, 2, "unknown damage melt"},
    {"bmpwrite", {"--damage"}, 2, "--damage needs a value"},
    {"bmpwrite", {}, 2, "usage:"},

    {"wavwrite", {"{dir}"}, 1, "{dir} is a folder"},
    {"wavwrite", {"{nofolder}"}, 1, "cannot write {nofolder}: the folder"},
    {"wavwrite", {"--ms", "long", "{out}"}, 2, "--ms takes 0 to 300000, not 'long'"},
    {"wavwrite", {"--ms", "300001", "{out}"}, 2, "--ms takes 0 to 300000"},
    {"wavwrite", {"--ms", "10x", "{out}"}, 2, "--ms takes"},
    {"wavwrite", {"--rate", "0", "{out}"}, 2, "--rate takes 1000 to 192000"},
    {"wavwrite", {"--bits", "12", "{out}"}, 2, "--bits takes 8 or 16, not '12'"},
    {"wavwrite", {"--channels", "3", "{out}"}, 2, "--channels takes 1 to 2"},
    {"wavwrite", {"--hz", "-1", "{out}"}, 2, "--hz takes 0 to 96000"},
    {"wavwrite", {"--hz", "nan", "{out}"}, 2, "--hz takes"},
    {"wavwrite", {"--truncate", "-5", "{out}"}, 2, "--truncate takes"},
    {"wavwrite", {"--ms"}, 2, "--ms needs a value"},
    {"wavwrite", {}, 2, "usage:"},

    {"clipwrite", {"{dir}"}, 1, "{dir} is a folder"},
    {"clipwrite", {"{nofolder}"}, 1, "cannot write {nofolder}: the folder"},
    {"clipwrite", {"--size", "0x10", "{out}"}, 2, "--size takes WxH"},
    {"clipwrite", {"--size", "wide", "{out}"}, 2, "--size takes WxH"},
    {"clipwrite", {"--fps", "61", "{out}"}, 2, "--fps takes 1 to 60"},
    {"clipwrite", {"--frames", "10801", "{out}"}, 2, "--frames takes 1 to 10800"},
    {"clipwrite", {"--frames", "200", "--fps", "1", "{out}"}, 2, "at most 3 minutes"},
    {"clipwrite", {"--rate", "7999", "{out}"}, 2, "--rate takes 8000 to 48000"},
    {"clipwrite", {"--cut", "100", "{out}"}, 2, "--cut takes a percentage from 1 to 99"},
    {"clipwrite", {"--tone", "loud", "{out}"}, 2, "--tone takes 0 to 10000"},
    {"clipwrite", {"--bad-codec", "{out}"}, 2, "--bad-codec needs a codec with a name"},
    {"clipwrite", {}, 2, "no output file given"},

    {"coursewrite", {"{missing}", "{out}"}, 1, "no source folder {missing}"},
    {"coursewrite", {"{src}", "{out}"}, 1, "no source folder {src}"},
    {"coursewrite", {"{dir}", "{src}"}, 1, "{src} exists and is not a folder"},
    {"coursewrite", {"--frobnicate", "{dir}", "{out}"}, 2, "unknown switch --frobnicate"},
    {"coursewrite", {"{dir}"}, 2, "usage:"},
    {"demodraw", {}, 2, "usage:"},
    {"demodraw", {"--frobnicate"}, 2, "usage:"},
    {"demodraw", {"{src}"}, 1, "cannot write {src}/BMP/DEMO.BMP"},
};

// Replaces each placeholder wherever it occurs, so `{missing}/GROUP: no such table` becomes the
// full path of missing.txt followed by `/GROUP: no such table`. The search starts from the
// beginning after each replacement, so a value must not contain its own placeholder, or the loop
// would not end. text is a copy, which leaves the table's strings unchanged.
std::string Fill(std::string text, const std::map<std::string, std::string> &places) {
    for (const auto &[name, value] : places)
        for (size_t at; (at = text.find(name)) != std::string::npos;)
            text.replace(at, name.size(), value);
    return text;
}

// Paths of the files and folders at every depth below the folder. Two of these sets compare names,
// not contents.
std::set<std::string> Contents(const std::string &folder) {
    std::set<std::string> names;
    for (const fs::directory_entry &e : fs::recursive_directory_iterator(folder))
        names.insert(e.path().string());
    return names;
}

} // namespace

TEST(ToolCommandLines, EveryToolAndBenchmarkPrintsItsUsageOnHelp) {
    // The programs are found by looking in the build, so a new tool is tested here without being
    // listed.
    std::vector<std::string> programs = BuiltPrograms("tools");
    // A search that found nothing would let the loop below pass without running a program. These
    // names turn a tool absent from the build into a failure.
    for (const char *known : {"msgwrite", "ldeasm", "tablewrite", "tableserver", "isamcheck", "isamseed",
                              "bmpwrite", "wavwrite", "clipwrite"})
        EXPECT_NE(std::find(programs.begin(), programs.end(), testsupport::ToolPath(known)), programs.end())
            << known << " is not built";
    // Without a bench folder this adds nothing, so the benchmarks may be left out of a build.
    for (const std::string &bench : BuiltPrograms("bench", "bench_"))
        programs.push_back(bench);
    for (const std::string &program : programs) {
        const std::string name = fs::path(program).filename().string();
        const testsupport::ToolRun r = testsupport::RunProgram({program, "--help"});
        EXPECT_EQ(r.status, 0) << name;
        // rfind from position 0 can match only at the very start, so 0 means the output begins
        // with `usage: ` and the program's name; otherwise the result is npos.
        EXPECT_EQ(r.output.rfind("usage: " + name, 0), 0u) << name << ":\n" << r.output;
        // At least two line ends are needed, so a bare usage line is not enough.
        EXPECT_GT(std::count(r.output.begin(), r.output.end(), '\n'), 1) << name << " tells its input";
        // Help that was asked for belongs on standard output, with nothing on the error stream.
        EXPECT_EQ(r.errors, "") << name;
    }
}

// First checks that no built tool lacks a case, then runs each case in a folder of its own and
// compares status, message and folder contents.
TEST(ToolCommandLines, RefuseBadArgumentsByNameAndLeaveNothingBehind) {
    for (const std::string &program : BuiltPrograms("tools")) {
        const std::string tool = fs::path(program).filename().string();
        // An EXPECT lets the loop go on, so one run names all the tools without cases. c.tool is
        // compared with a std::string, hence by its text and not by pointer.
        EXPECT_TRUE(std::any_of(std::begin(kCases), std::end(kCases), [&](const Case &c) { return c.tool == tool; }))
            << tool << " has no cases here: add its refusals to kCases";
    }
    for (const Case &c : kCases) {
        // A new folder for each case, so that what one case leaves cannot change the outcome of
        // the next.
        TempDir dir;
        const std::string tool = c.tool;
        const std::string src = dir.file("source.txt");
        const auto source = kSources.find(tool);
        // A tool without an entry in kSources gets an empty file; tableserver, for one, uses {src}
        // only as something that is not a folder. The ASSERT ends the whole test, since a case
        // means nothing without its source.
        ASSERT_TRUE(testsupport::WriteFileBytes(src, source == kSources.end() ? "" : source->second));
        // The .idx ending serves {set}, the same path without it: isamcheck adds .idx to the name
        // it is given and so meets a folder where its index file should be.
        const std::string folder = dir.file("folder.idx");
        fs::create_directory(folder);
        // Only {src} and {dir} exist at this point. The paths for {missing}, {out} and {nofolder}
        // are just names, and the folder of the last one is not made either.
        const std::map<std::string, std::string> places = {
            {"{src}", src},
            {"{dir}", folder},
            {"{set}", dir.file("folder")},
            {"{missing}", dir.file("missing.txt")},
            {"{out}", dir.file("out.bin")},
            {"{nofolder}", dir.file("nofolder/out.bin")},
        };
        std::vector<std::string> args;
        // Keeps the placeholders, so a failure reads like its entry in kCases, such as `tablewrite
        // {src} {src}`, and not as temporary paths.
        std::string shown = tool;
        for (const std::string &a : c.args) {
            args.push_back(Fill(a, places));
            shown += " " + a;
        }
        // Taken after the setup, so the source and the folder count as already there, and an
        // out.bin made by the tool shows up as a difference.
        const std::set<std::string> before = Contents(dir.path());
        // The wait for the program has no time limit, so a case must make it exit; a tableserver
        // that accepted its arguments and went on serving would hold the test here.
        const testsupport::ToolRun r = testsupport::RunTool(tool, args);
        EXPECT_EQ(r.status, c.status) << shown << "\n" << r.errors;
        // The wanted message goes through the same places as the arguments, so a path in it must
        // match the one the tool was given.
        EXPECT_NE(r.errors.find(Fill(c.message, places)), std::string::npos)
            << shown << ": wanted \"" << Fill(c.message, places) << "\", got:\n" << r.errors;
        // Checked even when the status or message was wrong, because the expectations above do not
        // end the case.
        EXPECT_EQ(Contents(dir.path()), before) << shown << " left a file behind";
    }
}
