/*
 * Builds a course folder by turning each source file into its finished form inside a scratch
 * folder, then swapping that folder into place. BuildCourse checks the sources and the
 * destination, and hands every regular file to BuildFile, which picks a converter from the file's
 * name or copies the bytes. The converters report failure through a bool and an error text, and
 * the first failure stops the build and deletes the scratch folder. The existing course is moved
 * only after everything has been built, and a marker file tells later runs that the folder may be
 * replaced.
 */
#include "tools/coursewrite/CourseWriter.h"

#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "foundation/CheckConstant.h"
#include "tools/bmpwrite/BmpWriter.h"
#include "tools/common/ToolIO.h"
#include "tools/ldeasm/Assembler.h"
#include "tools/msgwrite/CatalogueWriter.h"
#include "tools/tablewrite/TableListing.h"

// Handed to the wavwrite process so that it inherits this program's environment.
extern char **environ;

namespace coursewrite {

const char kUsage[] = R"(usage: coursewrite SOURCE... OUTPUT

Builds the course folder OUTPUT from one or more source folders; a later SOURCE adds to and
replaces the files of the earlier ones. A source folder mirrors the course folder: each file
lands at the same relative path. A file whose name ends in ".src" is converted by the kind
of the name before ".src" (letter case does not matter); every other file is copied byte
for byte.

  NAME.MSG.src  NAME.CNV.src   msgwrite source       -> NAME.MSG, NAME.CNV
  NAME.LDE.src                 ldeasm source         -> NAME (compiled scripts have no
                                                        extension: LDE/S1.LDE.src -> LDE/S1)
  NAME.BMP.src                 bmpwrite source       -> NAME.BMP
  NAME.WAV.src                 wavwrite switches on one line ("--ms 300 --hz 660";
                               '#' lines are comments) -> NAME.WAV
  TABLES.src                   tablewrite listing    -> the GROUP and USERS tables in
                                                        that folder
  NAME.I32.src                 32-bit integers, decimal, blank-separated ('#' starts a
                               comment), written little-endian -> NAME (score files:
                               SCO002.001.I32.src -> SCO002.001)
  NAME.EXT.src (any other EXT) a text file (program INI, PRODUCT.DAT, FLUID.DAT, PWD.DAT,
                               CFG and CTX files ...): written with CR LF line ends
                                                     -> NAME.EXT

A course folder usually holds: sorbane.INI (the program's INI, named after the program),
PRODUCT.DAT, MSG/SND.MSG, MSG/<language>/COMMON.MSG, MSGBOX.MSG, VTE.MSG, PASSWD.MSG,
ABOUT.MSG, the level catalogues and action files, MSG/<language>/COMMON/HELP00.MSG ...,
BMP/ (with BMP/MASK/), SND/, and under the product's data root FLUID.DAT, the tables,
LDE/, CFG/, CTX/ and MSG/<language>/COMMON/DIAGnn.MSG.

Catalogues and passwords use the program's check constant (SORBANE_CHECK_CONSTANT when set).
Nothing is written unless the whole course builds: it is made in a scratch folder beside
OUTPUT and put in place at the end. An existing OUTPUT is replaced only when it is empty or
was made by coursewrite (it holds the file .coursewrite).
)";

namespace fs = std::filesystem;

namespace {

// Written into each finished course and looked for by MayReplace; without it, a second build into
// the same folder would be refused.
constexpr const char *kMarker = ".coursewrite";

std::string Upper(std::string s) {
    // The unsigned char step matters because toupper is undefined for negative values, which bytes
    // above 127 can be when char is signed.
    for (char &c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Makes missing parent folders and replaces any file already there, which is how a later source
// overrides an earlier one. An error in making the folders is not tested by itself: opening the
// file then fails and is reported.
bool WriteBytes(const fs::path &path, const std::string &bytes, std::string &error) {
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())) || !out.flush()) {
        error = "cannot write " + path.string();
        return false;
    }
    return true;
}

// The lines of a text with CR LF ends; a last line without an end keeps none.
std::string WithCrLf(const std::string &text) {
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // A CR before LF is dropped here and put back with the LF, so text that already has CR LF
        // ends is not doubled. A lone CR is kept: "a\r\nb\n" becomes "a\r\nb\r\n".
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        if (c == '\n')
            out += "\r\n";
        else
            out += c;
    }
    return out;
}

// Blank-separated decimal integers as little-endian 32-bit values.
bool Integers(const std::string &text, std::string &bytes, std::string &error) {
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        // Without a '#', find gives npos and substr keeps the whole line.
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        for (std::string word; words >> word;) {
            char *end = nullptr;
            errno = 0;
            long long v = std::strtoll(word.c_str(), &end, 10);
            // `*end` catches trailing characters as in "12a", and errno catches values too long
            // even for 64 bits. The range covers signed and unsigned readings alike, so -1 and
            // 4294967295 are both accepted and give the same bytes FF FF FF FF.
            if (*end || errno || v < INT32_MIN || v > UINT32_MAX) {
                error = "line " + std::to_string(number) + ": not a 32-bit number: " + word;
                return false;
            }
            toolio::Put32(bytes, static_cast<uint32_t>(v));
        }
    }
    return true;
}

// Runs wavwrite with the switches from the source text and the target path as its last argument.
// No shell is involved: words are split at blanks and quotes have no special meaning. A '#' starts
// a comment only as the first character of a line that is not blank.
bool RunWavwrite(const std::string &wavwrite, const std::string &switches, const fs::path &target,
                 std::string &error) {
    std::vector<std::string> words{wavwrite};
    std::istringstream lines(switches);
    std::string line;
    while (std::getline(lines, line)) {
        size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '#')
            continue;
        std::istringstream in(line);
        for (std::string w; in >> w;)
            words.push_back(w);
    }
    words.push_back(target.string());
    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
    // These pointers lead into the strings of `words`, so that list must not change from here
    // until the process has been started.
    std::vector<char *> argv;
    for (auto &w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    int status = 0;
    // A program name without a slash is looked up in PATH. Success needs a normal exit with status
    // 0, so an end by signal counts as failure too.
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0 ||
        waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        error = "wavwrite failed";
        return false;
    }
    return true;
}

// Converts or copies one source file into the course at `relative`.
bool BuildFile(const fs::path &source, const fs::path &course, fs::path relative,
               const std::string &wavwrite, std::string &error) {
    std::string input;
    if (!toolio::ReadAll(source.string(), input)) {
        error = "cannot read " + source.string();
        return false;
    }
    std::string name = relative.filename().string();
    // A file named just ".src" has nothing before the ending, so it is copied like any other file.
    if (name.size() <= 4 || Upper(name.substr(name.size() - 4)) != ".SRC")
        return WriteBytes(course / relative, input, error);

    std::string stem = name.substr(0, name.size() - 4);
    relative.replace_filename(stem);
    fs::path target = course / relative;
    size_t dot = stem.rfind('.');
    // The kind is the part after the last dot, or the whole stem when there is none:
    // HELP00.MSG.src has the kind MSG.
    std::string kind = dot == std::string::npos ? Upper(stem) : Upper(stem.substr(dot + 1));
    std::string bytes, why;
    bool ok = true;
    if (dot == std::string::npos && kind == "TABLES") {
        Listing listing;
        std::error_code ec;
        // WriteTables is given a folder rather than a file, so the folder is made beforehand.
        fs::create_directories(target.parent_path(), ec);
        ok = ParseListing(input, CheckConstant(), listing, why) &&
             WriteTables(target.parent_path().string(), listing, why);
        // The tables are already on disk, so this skips the common write at the end. A failure
        // falls through to the shared error report, and the WAV branch works the same way.
        if (ok)
            return true;
    } else if (kind == "MSG" || kind == "CNV") {
        msgwrite::Source parsed;
        ok = msgwrite::ParseSource(input, parsed, why);
        if (ok)
            bytes = msgwrite::BuildCatalogue(parsed);
    } else if (kind == "LDE") {
        ok = ldeasm::Assemble(input, bytes, why);
        // Drops the kind as well as ".src": S1.LDE.src has become S1.LDE and now becomes S1. The
        // I32 branch does likewise, so SCO002.001.I32.src ends as SCO002.001.
        target.replace_extension();
    } else if (kind == "I32") {
        ok = Integers(input, bytes, why);
        target.replace_extension();
    } else if (kind == "BMP") {
        bmpwrite::Picture picture;
        ok = bmpwrite::ParseSource(input, picture, why) && bmpwrite::Build(picture, bytes, why);
    } else if (kind == "WAV") {
        if (RunWavwrite(wavwrite, input, target, why))
            return true;
        ok = false;
    } else {
        bytes = WithCrLf(input);
    }
    if (!ok) {
        error = source.string() + ": " + why;
        return false;
    }
    return WriteBytes(target, bytes, error);
}

// Guards against wiping a folder that holds someone's own files: only a missing path, an empty
// folder or one with the marker passes.
bool MayReplace(const fs::path &output, std::string &error) {
    std::error_code ec;
    if (!fs::exists(output, ec))
        return true;
    if (!fs::is_directory(output, ec)) {
        error = output.string() + " exists and is not a folder";
        return false;
    }
    if (fs::is_empty(output, ec) || fs::exists(output / kMarker, ec))
        return true;
    error = output.string() + " is a folder that coursewrite did not make; not replaced";
    return false;
}

} // namespace

bool BuildCourse(const std::vector<std::string> &sources, const std::string &outputName,
                 const std::string &wavwrite, std::string &error) {
    std::error_code ec;
    fs::path output = fs::absolute(outputName, ec);
    if (ec || output.filename().empty())
        output = fs::path(outputName);
    // A trailing slash leaves the last part of the path empty. Taking the parent turns "course/"
    // into "course", which the scratch name below needs as its base.
    if (output.filename().empty())
        output = output.parent_path();
    for (const std::string &s : sources)
        if (!fs::is_directory(s, ec)) {
            error = "no source folder " + s;
            return false;
        }
    if (!MayReplace(output, error))
        return false;
    fs::create_directories(output.parent_path(), ec);
    // Made in the output's parent folder because a folder can be renamed only within one file
    // system. mkdtemp replaces the six X's with characters that make the name unique.
    std::string scratchName = (output.parent_path() / (output.filename().string() + ".tmp-XXXXXX")).string();
    if (!::mkdtemp(scratchName.data())) {
        error = "cannot make a folder beside " + output.string();
        return false;
    }
    fs::path scratch = scratchName;
    // Removes the scratch folder and returns false; `error` must be set beforehand.
    auto fail = [&] {
        fs::remove_all(scratch, ec);
        return false;
    };
    for (const std::string &s : sources) {
        std::vector<fs::path> files;
        for (fs::recursive_directory_iterator it(s, ec), end; !ec && it != end; it.increment(ec))
            if (it->is_regular_file())
                files.push_back(it->path());
        if (ec) {
            error = "cannot read the folder " + s;
            return fail();
        }
        // Directory order varies between systems, so sorting makes the result repeatable. If a
        // folder holds both A.INI and A.INI.src, the second sorts later and its converted text is
        // what remains.
        std::sort(files.begin(), files.end());
        for (const fs::path &f : files)
            if (!BuildFile(f, scratch, fs::relative(f, s), wavwrite, error))
                return fail();
    }
    if (!WriteBytes(scratch / kMarker, "made by coursewrite\n", error))
        return fail();
    // mkdtemp makes a folder only its owner can enter, so the finished course is opened to reading
    // by everyone.
    fs::perms mode = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                     fs::perms::others_read | fs::perms::others_exec;
    fs::permissions(scratch, mode, ec);
    fs::path old;
    if (fs::exists(output, ec)) {
        // Reuses the scratch folder's six unique characters: course.tmp-Ab12Cd gives
        // course.old-Ab12Cd.
        old = output.string() + ".old-" + scratch.filename().string().substr(scratch.filename().string().size() - 6);
        fs::rename(output, old, ec);
        if (ec) {
            error = "cannot replace " + output.string();
            return fail();
        }
    }
    fs::rename(scratch, output, ec);
    if (ec) {
        // Puts the earlier course back, so a failed swap does not leave the output path empty.
        if (!old.empty())
            fs::rename(old, output, ec);
        error = "cannot put the course at " + output.string();
        return fail();
    }
    // The new course is already in place, so trouble in deleting the old one does not fail the
    // build.
    if (!old.empty())
        fs::remove_all(old, ec);
    return true;
}

} // namespace coursewrite
