// bmpwrite: writes a BMP file in a chosen layout from a readable picture source.
#include <iostream>
#include <string>
#include <vector>

#include "tools/bmpwrite/BmpWriter.h"
#include "tools/common/ToolIO.h"

namespace {

// Goes to standard output when asked for with --help, and to standard error after a wrong command
// line.
const char kUsage[] = R"(usage: bmpwrite [--damage KIND:N[:V]]... SOURCE OUTPUT

Source: settings, then "pixels" and the rows from the top ('#' starts a comment):
  size W H                  bits 1|4|8|16|24|32 (default 24)
  rows bottomup|topdown     compression none|rle8|rle4|bitfields
  header 12|40|108|124      palette RRGGBB ... (for 8 bits or fewer)
  pixels                    then palette indexes (decimal, 8 bits or fewer) or RRGGBB (hex)
Damage (after writing; numbers decimal or 0x hex):
  truncate:LEN              cut the file to LEN bytes
  byte:OFF:VAL              byte OFF (inside the file) set to VAL (0 to 255)
OUTPUT is replaced whole, or left as it was when anything fails.
)";

// Applies one damage switch to the written bytes; false (with `error`) when it is not one.
bool ApplyDamage(const std::string &damage, std::string &bytes, std::string &error) {
    const size_t colon = damage.find(':');
    // Without a colon this is the whole text. A bare "truncate" then fails the test below and ends
    // up as unknown damage.
    const std::string kind = damage.substr(0, colon);
    std::string rest = colon == std::string::npos ? std::string() : damage.substr(colon + 1);
    long long a = 0, b = 0;
    if (kind == "truncate" && colon != std::string::npos) {
        if (!toolio::ParseNumber(rest, 0, 0x7FFFFFFF, a)) {
            error = toolio::RangeError("truncate", 0, 0x7FFFFFFF, rest);
            return false;
        }
        // Only ever shortens: a length at or beyond the end is accepted and changes nothing.
        if (static_cast<size_t>(a) < bytes.size())
            bytes.resize(static_cast<size_t>(a));
        return true;
    }
    // The byte kind needs a second colon; "byte:5" without a value is reported as unknown damage.
    const size_t second = rest.find(':');
    if (kind == "byte" && colon != std::string::npos && second != std::string::npos) {
        const std::string offset = rest.substr(0, second), value = rest.substr(second + 1);
        if (!toolio::ParseNumber(offset, 0, 0x7FFFFFFF, a)) {
            error = toolio::RangeError("byte offset", 0, 0x7FFFFFFF, offset);
            return false;
        }
        if (!toolio::ParseNumber(value, 0, 255, b)) {
            error = toolio::RangeError("byte value", 0, 255, value);
            return false;
        }
        // The number range alone does not tell whether the offset lies in this file, so it is
        // compared with the current size before the write.
        if (static_cast<size_t>(a) >= bytes.size()) {
            error = "byte " + offset + " is beyond the file";
            return false;
        }
        bytes[static_cast<size_t>(a)] = static_cast<char>(b);
        return true;
    }
    error = "unknown damage " + damage;
    return false;
}

} // namespace

int main(int argc, char **argv) {
    std::vector<std::string> damages;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Ends the program as soon as it is met, whatever was given before it.
        if (a == "--help" || a == "-h") {
            std::cout << kUsage;
            return 0;
        }
        if (a == "--damage") {
            // Checked before the index moves on, so a trailing --damage does not read past the
            // arguments.
            if (i + 1 >= argc)
                return toolio::Fail("bmpwrite", "--damage needs a value", 2);
            damages.push_back(argv[++i]);
        } else if (a.size() > 1 && a[0] == '-') {
            std::cerr << "bmpwrite: unknown option " << a << "\n" << kUsage;
            return 2;
        } else {
            files.push_back(a);
        }
    }
    if (files.size() != 2) {
        std::cerr << kUsage;
        return 2;
    }
    std::string text, error, bytes;
    if (!toolio::ReadInput(files[0], text, error))
        return toolio::Fail("bmpwrite", error);
    // The output is checked before any work is done, but written only as the last step, so an
    // error in the source or in a damage switch leaves an existing file untouched.
    if (!toolio::CheckOutput(files[1], error))
        return toolio::Fail("bmpwrite", error);
    bmpwrite::Picture picture;
    // Build runs only when parsing has succeeded, which gives it the matching size and pixel count
    // it relies on. Either message gets the source name in front.
    if (!bmpwrite::ParseSource(text, picture, error) || !bmpwrite::Build(picture, bytes, error))
        return toolio::Fail("bmpwrite", files[0] + ": " + error);
    // Switches apply in the order given, and the first bad one stops the run. Its status is 2, as
    // for other command-line mistakes.
    for (const std::string &d : damages)
        if (!ApplyDamage(d, bytes, error))
            return toolio::Fail("bmpwrite", error, 2);
    if (!toolio::WriteOutput(files[1], bytes, error))
        return toolio::Fail("bmpwrite", error);
    return 0;
}
