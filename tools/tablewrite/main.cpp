// tablewrite: builds the GROUP and USERS tables of a course folder from a readable listing,
// and dumps them back to one.
#include "tools/common/ToolIO.h"
#include <cstdio>
#include <string>

#include "foundation/CheckConstant.h"
#include "tools/tablewrite/TableListing.h"

namespace {

// Converts between a readable listing and a folder's two tables, the direction being chosen by the
// first of exactly two arguments. Both directions pass through a Listing in memory: reading fills
// it, then it is either printed or written out. Each step that fails stops the run before the next
// one starts. Usage mistakes return 2, while a failed dump, parse or table write returns 1.
const char kUsage[] = R"(usage: tablewrite LISTING FOLDER   build FOLDER/GROUP and FOLDER/USERS from LISTING
       tablewrite --dump FOLDER       print the two tables of FOLDER as a listing
       (LISTING "-" reads standard input)

Listing: one record a line; blank lines and lines starting with '#' are ignored.
  group GROUP NAME [FIELD=VALUE]...
  user GROUP USER NAME [FIELD=VALUE]...
GROUP and USER are 0 to 255. Words are separated by blanks; a word in double quotes may
hold blanks and the escapes \" \\ \xHH. Fields not given keep the blank record's value.
  group fields: RecordSize Reserved36 Reserved40 (56 bytes in hexadecimal)
  user fields:  RecordSize LevelNo StartLevel Reserved44 StepNo RetryState TotalSteps
                FirstStep EvalCounter TrainingState Score MaxScore TrainingLog StepStart
                ListMark DiagMode HighestLevel Password Reserved114 (2 bytes in hexadecimal)
                Reserved120 (28 bytes in hexadecimal)
Password is the plain password, at most 21 characters; it is stored upper case and scrambled
with the program's check constant (SORBANE_CHECK_CONSTANT when set).
FOLDER is made when it does not exist; its two tables are replaced whole, or left as they
were when anything fails.
Example:
  group 2 "Evening course"
  user 2 7 ANNA Password=secret LevelNo=2 TrainingState=1
)";

} // namespace

int main(int argc, char **argv) {
    // Help counts only as the sole argument: "--help x" has argc 3 and ends below as an unknown
    // option.
    if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc != 3) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    // Fetched before the mode is chosen because FormatListing and ParseListing both take it;
    // ReadTables and WriteTables work without it.
    const int32_t key = CheckConstant();
    std::string error;
    if (std::string(argv[1]) == "--dump") {
        Listing listing;
        if (!ReadTables(argv[2], listing, error)) {
            std::fprintf(stderr, "tablewrite: %s\n", error.c_str());
            return 1;
        }
        std::fputs(FormatListing(listing, key).c_str(), stdout);
        return 0;
    }
    // A lone "-" gets past this test and reaches ReadInput as the listing name, while "-x" is
    // refused.
    if (argv[1][0] == '-' && argv[1][1] != '\0') {
        std::fprintf(stderr, "tablewrite: unknown option %s\n%s", argv[1], kUsage);
        return 2;
    }
    std::string text;
    if (!toolio::ReadInput(argv[1], text, error))
        return toolio::Fail("tablewrite", error);
    Listing listing;
    // The whole listing must parse before WriteTables is called, so a bad record ends the run with
    // FOLDER untouched.
    if (!ParseListing(text, key, listing, error)) {
        std::fprintf(stderr, "tablewrite: %s:%s\n", argv[1], error.c_str());
        return 1;
    }
    if (!WriteTables(argv[2], listing, error)) {
        std::fprintf(stderr, "tablewrite: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
