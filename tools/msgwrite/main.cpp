// msgwrite: writes a message catalogue (or a ".CNV" conversion file) from a readable source.
#include "tools/common/ToolIO.h"
#include "tools/msgwrite/CatalogueWriter.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// A raw string, so the backslashes and quotes in the help text print as typed. It goes out through
// fputs or as a %s argument, so the percent signs in its example are printed literally.
const char kUsage[] = R"(usage: msgwrite [--damage KIND[:N[:N]]]... SOURCE OUTPUT
       (SOURCE "-" reads standard input)

Source file. Before the first entry, settings "name = value" (blank lines and lines
starting with '#' are ignored):
  key = K         scramble key, signed 32-bit; 0 (default) stores the texts plain
  check = M       modulus of the check values: a number, "default" (the program's check
                  constant, SORBANE_CHECK_CONSTANT when set), "key" (the scramble key);
                  0 writes check values 0
  version = X.Y   major and minor version, 0 to 255 each (default 1.0)
  stamp = S       time stamp word (default 0)
  eol = crlf|lf   line end joining the lines of a text (default crlf)
  trailer = auto|yes|no|open
                  argument-format trailer: auto (when an entry has a format), yes, no,
                  open (written without its final NUL)
  escapes = yes|no
                  yes: texts and formats take \\ \r \n \t \0 \xHH \[
  count = N       at least N messages (at most 1048576)
Entries:
  [N]             starts message N (0 to 1048575); numbers ascend, skipped numbers are
                  empty messages
  [N] FORMAT      the same with an argument format (e.g. "[3] %s %d"), no '#'
  the lines up to the next entry line are the text, joined with eol; trailing empty
  lines are dropped.

Damage (applied in order, after writing; N are numbers, decimal or 0x hex):
  empty             an empty file            truncate:LEN    cut the file to LEN bytes
  check:I           wrong check value of message I
  byte:OFF:VAL      byte OFF set to VAL      backwards:I     swap table entries I and I+1
  past-end:I        table entry I beyond the end of the file
  short-entry:I     message I shorter than its NUL and check value
  first-offset:V    table entry 0 set to V   table-offset:T  table offset of the header
  trailer-size:B    trailer length set to B
OUTPUT is replaced whole, or left as it was when anything fails.
)";

} // namespace

// Returns 0 after a written file or --help, 2 for a bad command line, and the value of
// toolio::Fail once the arguments are accepted but a later step fails. The bytes are built and
// damaged in memory and written last, so a failing step before that ends the run with no call to
// WriteOutput.
int main(int argc, char **argv)
{
    // Kept in command-line order, because each switch works on the bytes the one before it left.
    std::vector<std::string> damages;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (a == "--damage") {
            if (i + 1 >= argc) {
                std::fputs("msgwrite: --damage needs a value\n", stderr);
                return 2;
            }
            // Takes the next argument whatever it looks like, even one that starts with '-'.
            damages.push_back(argv[++i]);
        } else if (a.rfind("--damage=", 0) == 0) {
            // 9 is the length of "--damage=", so "--damage=check:3" yields "check:3".
            damages.push_back(a.substr(9));
        } else if (a.size() > 1 && a[0] == '-') {
            std::fprintf(stderr, "msgwrite: unknown option %s\n%s", a.c_str(), kUsage);
            return 2;
        } else {
            files.push_back(a);
        }
    }
    if (files.size() != 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    std::string input, error;
    if (!toolio::ReadInput(files[0], input, error))
        return toolio::Fail("msgwrite", error);
    // Comes before parsing, so an output refused here costs no further work.
    if (!toolio::CheckOutput(files[1], error))
        return toolio::Fail("msgwrite", error);
    msgwrite::Source source;
    // The parser's message names the line but not the file, so the source name is put in front.
    if (!msgwrite::ParseSource(input, source, error))
        return toolio::Fail("msgwrite", files[0] + ": " + error);
    std::string bytes = msgwrite::BuildCatalogue(source);
    // After "truncate:10" a following switch sees a file of 10 bytes. The first switch that fails
    // ends the run.
    for (const std::string &d : damages)
        if (!msgwrite::ApplyDamage(bytes, d, error))
            return toolio::Fail("msgwrite", error);
    if (!toolio::WriteOutput(files[1], bytes, error))
        return toolio::Fail("msgwrite", error);
    return 0;
}
