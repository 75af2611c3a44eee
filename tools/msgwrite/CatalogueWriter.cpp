/*
 * Compiles a text source of numbered messages into a binary catalogue and can afterwards spoil
 * chosen parts of the finished bytes. ParseSource reads settings and then entries into a Source,
 * and BuildCatalogue lays that out as header, offset table, entries and an optional trailer. The
 * builder takes the highest message number from the last entry, so it depends on the ascending
 * order that the parser enforces. ApplyDamage works on the bytes alone and finds its way by the
 * offset table, so it can be applied several times in a row.
 */
#include "tools/msgwrite/CatalogueWriter.h"

#include "foundation/CatalogueFormat.h"
#include "foundation/CheckConstant.h"
#include "foundation/Crypt.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace msgwrite {
namespace {

using catalogue::GetU32;
using catalogue::PutU32;

// A decimal number, or hexadecimal after "0x"; optional leading '-' when `allowNegative`.
bool ParseNumber(const std::string &text, long long &value, bool allowNegative = false)
{
    // The magnitude is limited to 32 bits whatever the sign, so with `allowNegative` the result
    // lies between -4294967295 and 4294967295. Callers narrow it further. On failure `value` is
    // left alone.
    if (text.empty())
        return false;
    const char *p = text.c_str();
    bool negative = false;
    if (*p == '-') {
        if (!allowNegative)
            return false;
        negative = true;
        ++p;
    }
    // The base is fixed instead of left to strtoull, so a leading zero doesn't mean octal: 010 is
    // 10.
    int base = 10;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        base = 16;
        p += 2;
    }
    // strtoull would accept a sign of its own and wrap a negative number round, so a second sign
    // such as --5 or 0x-5 is refused here. A bare 0x is caught too.
    if (*p == '\0' || *p == '-' || *p == '+')
        return false;
    char *end = nullptr;
    errno = 0;
    unsigned long long v = std::strtoull(p, &end, base);
    if (*end != '\0' || errno != 0 || v > 0xFFFFFFFFull)
        return false;
    value = negative ? -static_cast<long long>(v) : static_cast<long long>(v);
    return true;
}

bool ParseU32(const std::string &text, uint32_t &value)
{
    long long v;
    if (!ParseNumber(text, v))
        return false;
    // Loses nothing, since ParseNumber has limited the value to 32 bits and refused a minus sign.
    value = static_cast<uint32_t>(v);
    return true;
}

std::string Trim(const std::string &s)
{
    size_t b = s.find_first_not_of(" \t");
    // Without this test a blank string would give npos as the start of the substring.
    if (b == std::string::npos)
        return "";
    size_t e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

// Gives -1 for anything but a hexadecimal digit, and Unescape uses the same value for a digit
// missing at the end.
int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// `out` must be a different string from `in`, because it is cleared first. On an error it holds
// the part decoded so far.
bool Unescape(const std::string &in, std::string &out, std::string &error)
{
    out.clear();
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] != '\\') {
            out += in[i];
            continue;
        }
        if (i + 1 >= in.size()) {
            error = "a backslash ends the line";
            return false;
        }
        char c = in[++i];
        switch (c) {
        case '\\': out += '\\'; break;
        case 'r': out += '\r'; break;
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        // Takes no further digits: \012 is a NUL followed by the characters 1 and 2.
        case '0': out += '\0'; break;
        // Lets a text line begin with a bracket. Entry lines are recognised before escapes are
        // decoded, so \[5] is text where [5] would start a new entry.
        case '[': out += '['; break;
        case 'x': {
            int hi = i + 1 < in.size() ? HexValue(in[i + 1]) : -1;
            int lo = i + 2 < in.size() ? HexValue(in[i + 2]) : -1;
            if (hi < 0 || lo < 0) {
                error = "\\x needs two hexadecimal digits";
                return false;
            }
            // For \x41 this is 4 * 16 + 1 = 65, the letter A.
            out += static_cast<char>(hi * 16 + lo);
            i += 2;
            break;
        }
        default:
            error = std::string("unknown escape \\") + c;
            return false;
        }
    }
    return true;
}

// "[N]" or "[N] FORMAT" starts an entry.
bool IsEntryLine(const std::string &line, std::string &number, std::string &format)
{
    // Anything that doesn't fit the pattern exactly is text, so [], [abc] and [5]x may stand in a
    // message. "[12] %s" gives the number 12 and the format %s.
    if (line.size() < 3 || line[0] != '[')
        return false;
    size_t close = line.find(']');
    if (close == std::string::npos || close == 1)
        return false;
    for (size_t i = 1; i < close; ++i)
        if (line[i] < '0' || line[i] > '9')
            return false;
    if (close + 1 < line.size() && line[close + 1] != ' ')
        return false;
    number = line.substr(1, close - 1);
    // The format starts after one blank and keeps any others. When the line ends right at that
    // blank, substr starts at the string's end and gives an empty format.
    format = close + 2 <= line.size() ? line.substr(close + 2) : "";
    return true;
}

// The entry being collected. Its lines stay separate until the next entry or the end of input,
// because trailing empty lines can be told from inner ones only then. `line` is where the entry
// began, for errors found that late.
struct Pending {
    bool open = false;
    size_t line = 0;
    Entry entry;
    std::vector<std::string> lines;
};

} // namespace

// Settings come first and the first entry line ends them for good. `out` is reset at the start,
// and after a failure it may hold the entries finished so far.
bool ParseSource(const std::string &input, Source &out, std::string &error)
{
    out = Source();
    out.checkModulus = static_cast<uint32_t>(CheckConstant());
    std::string eol = "\r\n";
    bool escapes = false;
    Pending pending;
    bool haveEntry = false;

    auto fail = [&](size_t line, const std::string &what) {
        error = "line " + std::to_string(line) + ": " + what;
        return false;
    };
    // Closes the open entry and moves it to the output; with none open it does nothing. It reads
    // `eol` and `escapes` by reference, and both are settled by then because no setting is read
    // after the first entry.
    auto finish = [&]() -> bool {
        if (!pending.open)
            return true;
        // Empty lines between entries are layout and not part of the message. Inner empty lines
        // stay, and so does a last line holding an escape such as \n, since it isn't empty before
        // decoding.
        while (!pending.lines.empty() && pending.lines.back().empty())
            pending.lines.pop_back();
        std::string text;
        for (size_t i = 0; i < pending.lines.size(); ++i) {
            if (i)
                text += eol;
            text += pending.lines[i];
        }
        std::string what;
        if (escapes) {
            std::string plain, format;
            if (!Unescape(text, plain, what) || !Unescape(pending.entry.format, format, what))
                return fail(pending.line, what);
            text = plain;
            pending.entry.format = format;
        }
        // Tested after decoding, so that \x23 is caught as well as a plain '#'.
        if (pending.entry.format.find('#') != std::string::npos)
            return fail(pending.line, "an argument format may not hold '#'");
        // Formats are separated by NUL in the trailer, so one inside a format would shift those of
        // all later messages.
        if (pending.entry.format.find('\0') != std::string::npos)
            return fail(pending.line, "an argument format may not hold NUL");
        pending.entry.text = text;
        out.entries.push_back(pending.entry);
        pending = Pending();
        return true;
    };

    size_t lineNo = 0;
    size_t pos = 0;
    while (pos < input.size()) {
        size_t nl = input.find('\n', pos);
        std::string line = input.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
        pos = nl == std::string::npos ? input.size() : nl + 1;
        ++lineNo;
        // Removes the CR of a CRLF line end, so the source's own line ends have no influence on
        // the stored ones.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();

        std::string number, format;
        if (IsEntryLine(line, number, format)) {
            // The previous entry must be in the output before the number is checked, because the
            // ascending test compares with out.entries.back().
            if (!finish())
                return false;
            uint32_t n;
            if (!ParseU32(number, n) || n >= kMaxMessages)
                return fail(lineNo, "bad message number (0 to " + std::to_string(kMaxMessages - 1) + ")");
            if (haveEntry && n <= out.entries.back().number)
                return fail(lineNo, "message numbers must ascend");
            haveEntry = true;
            pending.open = true;
            pending.line = lineNo;
            pending.entry.number = n;
            pending.entry.format = format;
            continue;
        }
        // After the first entry, lines starting with '#' and lines of the form name = value are
        // message text too.
        if (pending.open || haveEntry) {
            pending.lines.push_back(line);
            continue;
        }
        // Settings before the first entry.
        std::string t = Trim(line);
        if (t.empty() || t[0] == '#')
            continue;
        size_t eq = t.find('=');
        if (eq == std::string::npos)
            return fail(lineNo, "expected a setting \"name = value\" or an entry \"[N]\"");
        std::string name = Trim(t.substr(0, eq));
        std::string value = Trim(t.substr(eq + 1));
        long long v;
        if (name == "key") {
            // Limited to signed values, so a key with all bits set is written as -1 and not as
            // 0xFFFFFFFF.
            if (!ParseNumber(value, v, true) || v < INT32_MIN || v > INT32_MAX)
                return fail(lineNo, "key: a signed 32-bit number");
            out.key = static_cast<int32_t>(v);
        } else if (name == "check") {
            // Reset first so that the last check line decides. With "key" the modulus is looked up
            // when the catalogue is built, so the key line may also come later.
            out.checkFromKey = false;
            if (value == "key")
                out.checkFromKey = true;
            else if (value == "default")
                out.checkModulus = static_cast<uint32_t>(CheckConstant());
            else if (!ParseU32(value, out.checkModulus))
                return fail(lineNo, "check: a number, \"default\" or \"key\"");
        } else if (name == "version") {
            // Split at the first dot, and both parts are whole numbers: 1.10 has minor 10, and
            // 1.2.3 is refused because 2.3 is no number.
            size_t dot = value.find('.');
            uint32_t major, minor;
            if (dot == std::string::npos || !ParseU32(value.substr(0, dot), major) ||
                !ParseU32(value.substr(dot + 1), minor) || major > 255 || minor > 255)
                return fail(lineNo, "version: MAJOR.MINOR, each 0 to 255");
            out.major = major;
            out.minor = minor;
        } else if (name == "stamp") {
            if (!ParseU32(value, out.stamp))
                return fail(lineNo, "stamp: a number");
        } else if (name == "eol") {
            if (value == "crlf")
                eol = "\r\n";
            else if (value == "lf")
                eol = "\n";
            else
                return fail(lineNo, "eol: crlf or lf");
        } else if (name == "trailer") {
            if (value == "auto")
                out.trailer = Trailer::Auto;
            else if (value == "yes")
                out.trailer = Trailer::Yes;
            else if (value == "no")
                out.trailer = Trailer::No;
            else if (value == "open")
                out.trailer = Trailer::Open;
            else
                return fail(lineNo, "trailer: auto, yes, no or open");
        } else if (name == "escapes") {
            if (value != "yes" && value != "no")
                return fail(lineNo, "escapes: yes or no");
            escapes = value == "yes";
        } else if (name == "count") {
            // The limit itself is allowed here but not as a message number, since numbers start at
            // 0.
            if (!ParseU32(value, out.count) || out.count > kMaxMessages)
                return fail(lineNo, "count: a number up to " + std::to_string(kMaxMessages));
        } else {
            return fail(lineNo, "unknown setting \"" + name + "\"");
        }
    }
    return finish();
}

std::string BuildCatalogue(const Source &source)
{
    // The count can enlarge the catalogue but not cut entries off: count 3 with a last message 7
    // gives 8 messages.
    uint32_t n = source.count;
    if (!source.entries.empty() && source.entries.back().number + 1 > n)
        n = source.entries.back().number + 1;
    // Indexed by message number. Gaps stay null and are written as empty messages, so the table
    // has no holes.
    std::vector<const Entry *> byNumber(n, nullptr);
    bool anyFormat = false;
    for (const Entry &e : source.entries) {
        byNumber[e.number] = &e;
        anyFormat |= !e.format.empty();
    }
    // A negative key becomes a large unsigned modulus: -1 gives 4294967295.
    uint32_t modulus = source.checkFromKey ? static_cast<uint32_t>(source.key) : source.checkModulus;

    // The table has one offset more than there are messages, so the end of a message is the start
    // of the next, even for the last one.
    std::string out(catalogue::kHeaderSize + 4 * (n + 1), '\0');
    auto *head = reinterpret_cast<unsigned char *>(out.data());
    PutU32(head, catalogue::VersionWord(catalogue::kTableOffset, source.major, source.minor));
    PutU32(head + 4, static_cast<uint32_t>(source.key));
    PutU32(head + 8, source.stamp);

    std::vector<uint32_t> offsets;
    for (uint32_t i = 0; i < n; ++i) {
        // Taken before the entry is appended. The text Hi needs 2 bytes, a NUL and a 4-byte check,
        // so if it starts at 100 the next entry starts at 107.
        offsets.push_back(static_cast<uint32_t>(out.size()));
        std::string text = byNumber[i] ? byNumber[i]->text : std::string();
        std::string stored = text;
        // A key of 0 means that the text is stored as it is. The NUL and the check added below are
        // not scrambled in either case.
        if (source.key != 0 && !text.empty())
            ScrambleBytes(source.key, text.data(), stored.data(), static_cast<uint32_t>(text.size()));
        out += stored;
        out += '\0';
        unsigned char check[4];
        // The check is computed from the plain text and not from the stored bytes. A modulus of 0
        // switches checks off and leaves a zero in their place.
        PutU32(check, modulus ? HashText(text.c_str(), modulus) : 0);
        out.append(reinterpret_cast<char *>(check), 4);
    }
    // The end of the last entry, which is also where a trailer would begin.
    offsets.push_back(static_cast<uint32_t>(out.size()));
    // The buffer's address is fetched again because the appends may have moved it, which leaves
    // `head` unusable by now.
    for (uint32_t i = 0; i <= n; ++i)
        PutU32(reinterpret_cast<unsigned char *>(out.data()) + catalogue::kTableOffset + 4 * i, offsets[i]);

    bool trailer = source.trailer == Trailer::Yes || source.trailer == Trailer::Open ||
                   (source.trailer == Trailer::Auto && anyFormat);
    if (trailer) {
        std::string block;
        // Each message has a place here even without a format, so a format is found by counting
        // NULs. Two messages with the formats %s and none give 4 bytes, and the closing NUL below
        // makes 5, unless the trailer is left open.
        for (uint32_t i = 0; i < n; ++i) {
            if (byNumber[i])
                block += byNumber[i]->format;
            block += '\0';
        }
        if (source.trailer != Trailer::Open)
            block += '\0';
        // Scrambled as one block, separators included. The id and size in front stay plain, and
        // the size doesn't count those 8 bytes.
        if (source.key != 0 && !block.empty())
            ScrambleBytes(source.key, block.data(), block.data(), static_cast<uint32_t>(block.size()));
        unsigned char headBytes[8];
        PutU32(headBytes, catalogue::kTrailerId);
        PutU32(headBytes + 4, static_cast<uint32_t>(block.size()));
        out.append(reinterpret_cast<char *>(headBytes), 8);
        out += block;
    }
    return out;
}

// Takes one instruction such as byte:10:255, a kind followed by its numbers. The numbers are
// parsed before the kind is looked at, so a bad number is reported first. Every failure is found
// before a byte is changed.
bool ApplyDamage(std::string &bytes, const std::string &damage, std::string &error)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t colon = damage.find(':', start);
        parts.push_back(damage.substr(start, colon == std::string::npos ? std::string::npos : colon - start));
        if (colon == std::string::npos)
            break;
        start = colon + 1;
    }
    const std::string &kind = parts[0];
    std::vector<uint32_t> args;
    for (size_t i = 1; i < parts.size(); ++i) {
        uint32_t v;
        if (!ParseU32(parts[i], v)) {
            error = "damage " + damage + ": bad number";
            return false;
        }
        args.push_back(v);
    }
    auto need = [&](size_t count) {
        if (args.size() == count)
            return true;
        error = "damage " + kind + " takes " + std::to_string(count) + " number(s)";
        return false;
    };
    auto *data = reinterpret_cast<unsigned char *>(bytes.data());
    uint32_t size = static_cast<uint32_t>(bytes.size());
    // Table entries as the first offset gives them, but never more than the file holds (an
    // earlier switch may have cut the file or changed that offset).
    uint32_t entries = 0;
    if (size >= catalogue::kTableOffset + 4) {
        const uint32_t inFile = (size - catalogue::kTableOffset) / 4;
        const uint32_t first = GetU32(data + catalogue::kTableOffset);
        // The first message starts right after the table, so the distance between the two gives
        // the number of offsets: 12 bytes mean 3 offsets, or 2 messages. An offset before the
        // table would wrap the unsigned subtraction, so the file's size decides instead.
        entries = first >= catalogue::kTableOffset ? (first - catalogue::kTableOffset) / 4 : inFile;
        if (entries > inFile)
            entries = inFile;
    }
    auto offsetAt = [&](uint32_t i) { return data + catalogue::kTableOffset + 4 * i; };
    // Takes 64 bits so that callers can pass an index plus one: 4294967295 + 1 stays out of range
    // instead of wrapping to entry 0.
    auto needEntry = [&](uint64_t i) {
        if (i < entries)
            return true;
        error = "damage " + damage + ": the table has no entry " + std::to_string(i);
        return false;
    };

    if (kind == "empty") {
        if (!need(0))
            return false;
        bytes.clear();
    } else if (kind == "truncate") {
        if (!need(1))
            return false;
        // Can shorten the file but not lengthen it; a larger number changes nothing.
        if (args[0] < size)
            bytes.resize(args[0]);
    } else if (kind == "byte") {
        if (!need(2))
            return false;
        if (args[0] >= size || args[1] > 255) {
            error = "damage byte: offset beyond the file or value above 255";
            return false;
        }
        data[args[0]] = static_cast<unsigned char>(args[1]);
    } else if (kind == "check") {
        if (!need(1) || !needEntry(uint64_t{args[0]} + 1))
            return false;
        // The check is the last 4 bytes before the next offset. The test that follows keeps the
        // subtraction from going below the start of the file.
        const uint32_t end = GetU32(offsetAt(args[0] + 1));
        if (end < 4 || end > size) {
            error = "damage " + damage + ": the entry ends outside the file";
            return false;
        }
        unsigned char *p = data + end - 4;
        PutU32(p, GetU32(p) + 1);
    } else if (kind == "backwards") {
        if (!need(1) || !needEntry(uint64_t{args[0]} + 1))
            return false;
        // Both offsets are read before either is written, so that they are truly exchanged: 100
        // and 107 become 107 and 100.
        uint32_t a = GetU32(offsetAt(args[0])), b = GetU32(offsetAt(args[0] + 1));
        PutU32(offsetAt(args[0]), b);
        PutU32(offsetAt(args[0] + 1), a);
    } else if (kind == "past-end") {
        if (!need(1) || !needEntry(args[0]))
            return false;
        PutU32(offsetAt(args[0]), size + 4096);
    } else if (kind == "short-entry") {
        if (!need(1) || !needEntry(uint64_t{args[0]} + 1))
            return false;
        // Leaves 2 bytes between the offsets, while even an empty message needs 5 for its NUL and
        // check. The following message's start moves as well, because the two share this offset.
        PutU32(offsetAt(args[0] + 1), GetU32(offsetAt(args[0])) + 2);
    } else if (kind == "first-offset") {
        if (!need(1) || !needEntry(0))
            return false;
        // A later call counts the table from this value, so the order of several damages matters.
        PutU32(offsetAt(0), args[0]);
    } else if (kind == "table-offset") {
        if (!need(1))
            return false;
        if (size < 4) {
            error = "damage table-offset: the file has no header";
            return false;
        }
        // The table offset sits in the upper 16 bits, and the lower half is kept. Bits of the
        // number above 16 are shifted out, so 65536 acts like 0.
        PutU32(data, (GetU32(data) & 0xFFFF) | (args[0] << 16));
    } else if (kind == "trailer-size") {
        if (!need(1) || !needEntry(0))
            return false;
        // The last offset is the end of the messages. needEntry(0) has made sure that there is at
        // least one, so the subtraction doesn't wrap.
        uint32_t end = GetU32(offsetAt(entries - 1));
        // The size test comes first and in 64 bits, so the id is read only when all 8 bytes of the
        // trailer's head lie in the file.
        if (uint64_t(end) + 8 > size || GetU32(data + end) != catalogue::kTrailerId) {
            error = "damage trailer-size: the catalogue has no trailer";
            return false;
        }
        PutU32(data + end + 4, args[0]);
    } else {
        error = "unknown damage \"" + kind + "\"";
        return false;
    }
    return true;
}

} // namespace msgwrite
