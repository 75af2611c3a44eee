/*
 * Converts GROUP and USERS records between listing text, fixed-size byte arrays and indexed table
 * files. Two field tables give the name, place, width and kind of each part of a record, and both
 * parsing and formatting are driven by them. Parsing starts from a blank record and overlays what
 * the line gives; formatting leaves out named fields that equal the blank, so the two directions
 * must share the same blanks and the same password key. Writing builds both tables in a scratch
 * folder before moving them into place, and reading appends the records it finds to the caller's
 * listing.
 */
#include "tools/tablewrite/TableListing.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include <stdlib.h>

#include "foundation/Crypt.h"
#include "store/Table.h"

namespace {

enum class Kind { Int32, Int16, Text, Hex, Password };

// Positional fields are printed without a name and refused as FIELD=VALUE; the others are the
// reverse.
struct Field {
    const char *name;
    size_t offset;
    size_t width;
    Kind kind;
    bool positional; // given by its place on the line
};

// The fields cover all 96 bytes without a gap (40 + 56 = 96). A byte outside every field would
// vanish from a formatted listing without notice. WriteTables takes GroupNo by its index 1, so the
// order matters too.
const Field kGroupFields[] = {
    {"RecordSize", 0, 4, Kind::Int32, false},  {"GroupNo", 4, 4, Kind::Int32, true},
    {"GroupName", 8, 28, Kind::Text, true},    {"Reserved36", 36, 4, Kind::Int32, false},
    {"Reserved40", 40, 56, Kind::Hex, false},
};

// Covers all 148 bytes without a gap (120 + 28 = 148). WriteTables takes UserNo and GroupNo by the
// indexes 1 and 2, so new entries must not shift them.
const Field kUserFields[] = {
    {"RecordSize", 0, 4, Kind::Int32, false},    {"UserNo", 4, 4, Kind::Int32, true},
    {"GroupNo", 8, 4, Kind::Int32, true},        {"UserName", 12, 24, Kind::Text, true},
    {"LevelNo", 36, 4, Kind::Int32, false},      {"StartLevel", 40, 4, Kind::Int32, false},
    {"Reserved44", 44, 4, Kind::Int32, false},   {"StepNo", 48, 4, Kind::Int32, false},
    {"RetryState", 52, 4, Kind::Int32, false},   {"TotalSteps", 56, 4, Kind::Int32, false},
    {"FirstStep", 60, 4, Kind::Int32, false},    {"EvalCounter", 64, 4, Kind::Int32, false},
    {"TrainingState", 68, 4, Kind::Int32, false}, {"Score", 72, 4, Kind::Int32, false},
    {"MaxScore", 76, 4, Kind::Int32, false},     {"TrainingLog", 80, 4, Kind::Int32, false},
    {"StepStart", 84, 4, Kind::Int32, false},    {"ListMark", 88, 2, Kind::Int16, false},
    {"Password", 90, 22, Kind::Password, false}, {"DiagMode", 112, 2, Kind::Int16, false},
    {"Reserved114", 114, 2, Kind::Hex, false},   {"HighestLevel", 116, 4, Kind::Int32, false},
    {"Reserved120", 120, 28, Kind::Hex, false},
};

// Stores the lowest byte first whatever the machine's own order: 148 in four bytes becomes 94 00
// 00 00 in hexadecimal, and -1 becomes FF FF FF FF.
void Put(uint8_t *record, size_t offset, size_t width, int64_t value) {
    for (size_t i = 0; i < width; ++i)
        record[offset + i] = static_cast<uint8_t>(static_cast<uint64_t>(value) >> (8 * i));
}

// The inverse of Put: it starts from the highest byte and shifts the lower ones in.
int64_t Get(const uint8_t *record, const Field &f) {
    uint32_t v = 0;
    for (size_t i = f.width; i-- > 0;)
        v = v << 8 | record[f.offset + i];
    // The cast to the field's own width restores the sign: FF FF in a two-byte field gives 65535
    // in v and -1 here.
    return f.width == 2 ? static_cast<int16_t>(v) : static_cast<int32_t>(v);
}

struct Word {
    std::string text;     // with quotes and escapes undone
    // Counted in the unescaped text, so it can be used directly to cut it. For LevelNo=5 it is 7.
    // It stays npos for "A=B" in quotes, which lets a quoted name hold an equals sign.
    size_t equals = std::string::npos; // place of the first '=' outside quotes
};

// Splits a line into words; false with a message.
bool SplitWords(const std::string &line, std::vector<Word> &words, std::string &error) {
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r'))
            ++i;
        if (i >= line.size())
            break;
        Word w;
        bool quoted = false;
        // Quotes may open and close inside a word, so Password="A B" is one word with the text
        // Password=A B. A bare pair of quotes still yields a word, an empty one.
        while (i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t' &&
                                              line[i] != '\r'))) {
            const char c = line[i++];
            if (c == '"') {
                quoted = !quoted;
            } else if (quoted && c == '\\') {
                if (i >= line.size()) {
                    error = "'\\' at the end of the line";
                    return false;
                }
                const char e = line[i++];
                if (e == 'x' || e == 'X') {
                    // The length is tested first, so the digits are never read past the end of the
                    // line. \x41 becomes the letter A.
                    if (i + 2 > line.size() || !std::isxdigit(static_cast<unsigned char>(line[i])) ||
                        !std::isxdigit(static_cast<unsigned char>(line[i + 1]))) {
                        error = "\\x needs two hexadecimal digits";
                        return false;
                    }
                    w.text += static_cast<char>(std::strtol(line.substr(i, 2).c_str(), nullptr, 16));
                    i += 2;
                } else if (e == '"' || e == '\\') {
                    w.text += e;
                } else {
                    error = std::string("unknown escape \\") + e;
                    return false;
                }
            } else {
                if (c == '=' && !quoted && w.equals == std::string::npos)
                    w.equals = w.text.size();
                w.text += c;
            }
        }
        if (quoted) {
            error = "unclosed '\"'";
            return false;
        }
        words.push_back(w);
    }
    return true;
}

bool ParseInt(const std::string &text, int64_t low, int64_t high, int64_t &out) {
    // strtoll reads an empty text as 0 with nothing left over, so it has to be refused here.
    if (text.empty())
        return false;
    errno = 0;
    char *end = nullptr;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    // errno catches values beyond 64 bits, *end catches trailing characters such as the x in 12x,
    // and the bounds do the rest.
    if (errno || *end || v < low || v > high)
        return false;
    out = v;
    return true;
}

bool EqualNoCase(const std::string &a, const char *b) {
    if (a.size() != std::strlen(b))
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Checks a value by the field's kind and stores it. On failure the record may already be partly
// changed, as with a bad digit late in a Hex value; ParseListing then drops the record.
bool SetField(uint8_t *record, const Field &f, const std::string &value, int32_t key,
              std::string &error) {
    int64_t number = 0;
    switch (f.kind) {
    case Kind::Int32:
        if (!ParseInt(value, INT32_MIN, INT32_MAX, number)) {
            error = std::string(f.name) + " takes a 32-bit number";
            return false;
        }
        Put(record, f.offset, 4, number);
        return true;
    case Kind::Int16:
        if (!ParseInt(value, INT16_MIN, INT16_MAX, number)) {
            error = std::string(f.name) + " takes a 16-bit number";
            return false;
        }
        Put(record, f.offset, 2, number);
        return true;
    case Kind::Text:
        // One byte is kept for the closing zero, so the 24-byte UserName takes 23 characters. A
        // zero inside the value, possible through \x00, would cut the text short when it is read
        // back.
        if (value.size() >= f.width || value.find('\0') != std::string::npos) {
            error = std::string(f.name) + " holds at most " + std::to_string(f.width - 1) +
                    " characters";
            return false;
        }
        // Clearing the whole field first leaves zeros after the text, so equal names give equal
        // bytes.
        std::memset(record + f.offset, 0, f.width);
        std::memcpy(record + f.offset, value.data(), value.size());
        return true;
    case Kind::Hex: {
        // The exact length is required, so no byte is left to a default: the two-byte Reserved114
        // takes four digits.
        if (value.size() != 2 * f.width) {
            error = std::string(f.name) + " takes " + std::to_string(f.width) +
                    " bytes in hexadecimal";
            return false;
        }
        for (size_t i = 0; i < f.width; ++i) {
            const std::string pair = value.substr(2 * i, 2);
            if (!std::isxdigit(static_cast<unsigned char>(pair[0])) ||
                !std::isxdigit(static_cast<unsigned char>(pair[1]))) {
                error = std::string(f.name) + " takes hexadecimal digits";
                return false;
            }
            record[f.offset + i] = static_cast<uint8_t>(std::strtol(pair.c_str(), nullptr, 16));
        }
        return true;
    }
    case Kind::Password: {
        // Drops every byte up to 0x20 at both ends, control characters included. This comes before
        // the length test, so padding does not count towards the 21 characters allowed.
        size_t b = 0, e = value.size();
        while (b < e && static_cast<unsigned char>(value[b]) <= 0x20)
            ++b;
        while (e > b && static_cast<unsigned char>(value[e - 1]) <= 0x20)
            --e;
        std::string plain = value.substr(b, e - b);
        for (char &c : plain)
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
        if (plain.size() >= f.width) {
            error = "Password holds at most " + std::to_string(f.width - 1) + " characters";
            return false;
        }
        std::memset(record + f.offset, 0, f.width);
        ScrambleBytes(key, plain.data(), record + f.offset, static_cast<uint32_t>(plain.size()));
        // The stored length is found by looking for the first zero byte, so a character that
        // scrambles to zero would shorten the password on reading. An empty password passes, since
        // there is nothing to search.
        if (std::memchr(record + f.offset, 0, plain.size())) {
            error = "Password has a character that cannot be stored";
            return false;
        }
        return true;
    }
    }
    return false;
}

std::string Quote(const uint8_t *bytes, size_t length) {
    std::string out = "\"";
    for (size_t i = 0; i < length; ++i) {
        // Unsigned, so bytes from 0x80 up are copied as they are instead of comparing as negative
        // and being escaped. A newline becomes \x0A, which keeps each record on one line.
        const unsigned char c = bytes[i];
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

std::string FieldText(const uint8_t *record, const Field &f, int32_t key) {
    switch (f.kind) {
    case Kind::Int32:
    case Kind::Int16:
        return std::to_string(Get(record, f));
    case Kind::Text:
        // strnlen stops at the field's width, so a name that fills its field without a closing
        // zero does not run into the next field.
        return Quote(record + f.offset, strnlen(reinterpret_cast<const char *>(record + f.offset),
                                                f.width));
    case Kind::Hex: {
        std::string out;
        char hex[4];
        for (size_t i = 0; i < f.width; ++i) {
            std::snprintf(hex, sizeof hex, "%02X", record[f.offset + i]);
            out += hex;
        }
        return out;
    }
    case Kind::Password: {
        const size_t n = strnlen(reinterpret_cast<const char *>(record + f.offset), f.width);
        // The length is taken from the scrambled bytes and handed on to Quote, so the result does
        // not depend on a closing zero in plain. Quote copies the bytes while crypt still exists.
        TCrypt crypt(key);
        const char *plain = crypt.Unscramble(record + f.offset, static_cast<uint32_t>(n));
        return Quote(reinterpret_cast<const uint8_t *>(plain), n);
    }
    }
    return "";
}

template <size_t N, size_t F>
std::string FormatRecord(const char *kind, const std::array<uint8_t, N> &record,
                         const std::array<uint8_t, N> &blank, const Field (&fields)[F],
                         int32_t key) {
    std::string line = kind;
    // Positional fields in the order of the line: group, user, name.
    for (const char *name : {"GroupNo", "UserNo", "GroupName", "UserName"})
        for (const Field &f : fields)
            if (f.positional && std::strcmp(f.name, name) == 0)
                line += " " + FieldText(record.data(), f, key);
    // Compares raw bytes with the blank and skips equal fields, since parsing puts them back. A
    // LevelNo of 1 is left out, but an EvalCounter of 0 is printed because its blank value is -1.
    for (const Field &f : fields) {
        if (f.positional ||
            std::memcmp(record.data() + f.offset, blank.data() + f.offset, f.width) == 0)
            continue;
        line += " " + std::string(f.name) + "=" + FieldText(record.data(), f, key);
    }
    return line + "\n";
}

// numbers is how many numbers follow the keyword: 1 for a group, 2 for a user. The record must
// come in as a blank one, because fields not on the line are left untouched.
template <size_t N, size_t F>
bool ParseRecord(const std::vector<Word> &words, size_t numbers, const Field (&fields)[F],
                 std::array<uint8_t, N> &record, int32_t key, std::string &error) {
    // Keyword, numbers and name are required: three words for a group, four for a user. This also
    // makes the fixed indexes below valid.
    if (words.size() < numbers + 2) {
        error = numbers == 1 ? "group NUMBER NAME expected" : "user GROUP USER NAME expected";
        return false;
    }
    // In the order of the line, which has the group first although a user record stores UserNo
    // first. Fields are found by name, so their order in the table does not matter here.
    const char *numberFields[] = {"GroupNo", "UserNo"};
    for (size_t i = 0; i < numbers; ++i) {
        int64_t n = 0;
        if (!ParseInt(words[1 + i].text, 0, 255, n)) {
            error = std::string(i == 0 ? "group" : "user") + " number must be 0 to 255";
            return false;
        }
        for (const Field &f : fields)
            if (std::strcmp(f.name, numberFields[i]) == 0)
                Put(record.data(), f.offset, 4, n);
    }
    const Word &name = words[1 + numbers];
    // An unquoted equals sign here means the name was left out and a field follows, so it is
    // refused instead of being stored as the name.
    if (name.equals != std::string::npos) {
        error = "a name in place of " + name.text;
        return false;
    }
    // Each field table has a single Text field, so this sets GroupName or UserName without naming
    // it.
    for (const Field &f : fields)
        if (f.kind == Kind::Text && !SetField(record.data(), f, name.text, key, error))
            return false;
    // Fields are applied from left to right, so a repeated one overwrites the earlier: LevelNo=3
    // LevelNo=5 leaves 5.
    for (size_t i = 2 + numbers; i < words.size(); ++i) {
        const Word &w = words[i];
        if (w.equals == std::string::npos) {
            error = "FIELD=VALUE expected: " + w.text;
            return false;
        }
        const std::string fieldName = w.text.substr(0, w.equals);
        const Field *field = nullptr;
        for (const Field &f : fields)
            if (EqualNoCase(fieldName, f.name))
                field = &f;
        if (!field) {
            error = "unknown field " + fieldName;
            return false;
        }
        if (field->positional) {
            error = fieldName + " is given by its place on the line";
            return false;
        }
        if (!SetField(record.data(), *field, w.text.substr(w.equals + 1), key, error))
            return false;
    }
    return true;
}

// Reads iserrno at the moment of the call, so it must be called before another engine call can
// change it.
std::string EngineError(const std::string &what) {
    return what + ": " + isamCall::ErrorText(iserrno) + " (" + std::to_string(iserrno) + ")";
}

} // namespace

// These values are what a listing means by a field it leaves out. Changing one changes how
// existing listings are read, not just how new ones are written.
GroupBytes BlankGroup() {
    GroupBytes g{};
    Put(g.data(), 0, 4, static_cast<int64_t>(kGroupRecordSize));
    Put(g.data(), 4, 4, 1);
    return g;
}

UserBytes BlankUser() {
    UserBytes u{};
    Put(u.data(), 0, 4, static_cast<int64_t>(kUserRecordSize));
    Put(u.data(), 4, 4, 1);   // UserNo
    Put(u.data(), 8, 4, 1);   // GroupNo
    Put(u.data(), 36, 4, 1);  // LevelNo
    Put(u.data(), 40, 4, 1);  // StartLevel
    Put(u.data(), 44, 4, 1);  // Reserved44
    Put(u.data(), 64, 4, -1); // EvalCounter
    Put(u.data(), 116, 4, 1); // HighestLevel
    return u;
}

// Adds to the listing without clearing it. On failure the records of the lines before the fault
// stay in it.
bool ParseListing(const std::string &text, int32_t passwordKey, Listing &listing,
                  std::string &error) {
    size_t start = 0;
    // The number advances in the loop header, so blank lines and comments count too and messages
    // match the text as an editor shows it. A final newline does not start another line.
    for (int lineNumber = 1; start < text.size(); ++lineNumber) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        std::vector<Word> words;
        std::string why;
        bool ok = SplitWords(line, words, why);
        // The first word can be empty when it is written as a pair of quotes, hence the test
        // before looking at its first character. Such a line goes on to be refused below.
        if (ok && (words.empty() || (!words[0].text.empty() && words[0].text[0] == '#')))
            continue;
        if (ok && EqualNoCase(words[0].text, "group")) {
            // A fresh blank for each line, so no value carries over from the record before. It
            // joins the listing only when the whole line has parsed.
            GroupBytes g = BlankGroup();
            ok = ParseRecord(words, 1, kGroupFields, g, passwordKey, why);
            if (ok)
                listing.groups.push_back(g);
        } else if (ok && EqualNoCase(words[0].text, "user")) {
            UserBytes u = BlankUser();
            ok = ParseRecord(words, 2, kUserFields, u, passwordKey, why);
            if (ok)
                listing.users.push_back(u);
        } else if (ok) {
            why = "\"group\" or \"user\" expected: " + words[0].text;
            ok = false;
        }
        if (!ok) {
            error = std::to_string(lineNumber) + ": " + why;
            return false;
        }
    }
    return true;
}

std::string FormatListing(const Listing &listing, int32_t passwordKey) {
    std::string out;
    const GroupBytes blankGroup = BlankGroup();
    const UserBytes blankUser = BlankUser();
    for (const GroupBytes &g : listing.groups)
        out += FormatRecord("group", g, blankGroup, kGroupFields, passwordKey);
    for (const UserBytes &u : listing.users)
        out += FormatRecord("user", u, blankUser, kUserFields, passwordKey);
    return out;
}

bool WriteTables(const std::string &folder, const Listing &listing, std::string &error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (fs::exists(folder, ec) && !fs::is_directory(folder, ec)) {
        error = folder + " is not a folder";
        return false;
    }
    // The return value is false when the folder already exists, so only ec tells a failure.
    fs::create_directories(folder, ec);
    if (ec) {
        error = "cannot make the folder " + folder + ": " + ec.message();
        return false;
    }
    // Both tables are built in a scratch folder beside them and moved in once complete, so a
    // refused listing leaves the folder as it was.
    std::string scratch = folder + "/.tablewrite-XXXXXX";
    // mkdtemp writes the chosen name over the X characters in place, so scratch then holds the
    // real path. Being inside the target folder, it allows plain renames later.
    if (!::mkdtemp(scratch.data())) {
        error = "cannot write in " + folder + ": " + std::strerror(errno);
        return false;
    }
    // Removes the scratch folder on every return from here on, whether it holds half-built tables
    // or has been emptied by the moves. Errors are ignored because a destructor has no way to
    // report them.
    struct Remove {
        std::string path;
        ~Remove() {
            std::error_code ignored;
            fs::remove_all(path, ignored);
        }
    } removeScratch{scratch};
    struct Table {
        const char *name;
        int preset;
        size_t size;
    };
    const Table tables[] = {{"GROUP", 0, kGroupRecordSize}, {"USERS", 1, kUserRecordSize}};
    for (const Table &t : tables) {
        ioIsam table;
        table.key.Preset(t.preset);
        // path is used in messages only, so they name the table the caller asked for; the engine
        // works on building.
        const std::string path = folder + "/" + t.name;
        const std::string building = scratch + "/" + t.name;
        if (table.OpenOrBuild(building.c_str(), static_cast<int>(t.size), ISINOUT | ISEXCLLOCK) < 0) {
            error = EngineError("cannot build " + path);
            return false;
        }
        const size_t count = t.preset == 0 ? listing.groups.size() : listing.users.size();
        for (size_t i = 0; i < count; ++i) {
            std::vector<char> record(t.size);
            if (t.preset == 0)
                std::memcpy(record.data(), listing.groups[i].data(), t.size);
            else
                std::memcpy(record.data(), listing.users[i].data(), t.size);
            // The table's unique key finds duplicates, not a search of the listing. Get takes the
            // numbers back out of the record, so the message can say "user 1 5 is listed twice".
            if (iswrite(table.fileNumber, record.data()) < 0) {
                const int32_t group = static_cast<int32_t>(
                    Get(reinterpret_cast<const uint8_t *>(record.data()),
                        t.preset == 0 ? kGroupFields[1] : kUserFields[2]));
                std::string what = "group " + std::to_string(group);
                if (t.preset == 1)
                    what = "user " + std::to_string(group) + " " +
                           std::to_string(Get(reinterpret_cast<const uint8_t *>(record.data()),
                                              kUserFields[1]));
                error = iserrno == EDUPL ? what + " is listed twice"
                                         : EngineError("cannot write " + what + " to " + path);
                return false;
            }
        }
        // Closed and checked before the moves begin, so a failure here leaves the old tables in
        // place.
        if (table.Close() < 0) {
            error = EngineError("cannot close " + path);
            return false;
        }
    }
    // The new files replace the old ones; files the old sets had beside them and the new do
    // not (a journal, a link) go, so nothing of the old sets is taken for the new.
    std::vector<std::string> moved;
    for (const fs::directory_entry &entry : fs::directory_iterator(scratch, ec)) {
        const std::string name = entry.path().filename().string();
        fs::rename(entry.path(), fs::path(folder) / name, ec);
        if (ec) {
            error = "cannot write " + folder + "/" + name + ": " + ec.message();
            return false;
        }
        moved.push_back(name);
    }
    // If the scratch folder cannot be opened, the loop above runs zero times and only ec shows it.
    // After successful renames ec is clear.
    if (ec) {
        error = "cannot write in " + folder + ": " + ec.message();
        return false;
    }
    for (const Table &t : tables)
        for (const char *extension : {".idx", ".dat", ".lck", ".lnk", ".jnl"}) {
            const std::string name = std::string(t.name) + extension;
            // Names just moved in are spared. Removing a file that does not exist is not an error,
            // and the result in ec is not used.
            if (std::find(moved.begin(), moved.end(), name) == moved.end())
                fs::remove(fs::path(folder) / name, ec);
        }
    return true;
}

bool ReadTables(const std::string &folder, Listing &listing, std::string &error) {
    // Much longer than either record. Only the first 96 or 148 bytes of what is read are kept.
    std::vector<char> record(65536 + 64);
    for (const char *name : {"GROUP", "USERS"}) {
        const bool groups = std::strcmp(name, "GROUP") == 0;
        ioIsam table;
        const std::string path = folder + "/" + name;
        if (table.Open(path.c_str(), ISINPUT) < 0) {
            error = table.dataMissing ? path + ": no such table" : EngineError("cannot open " + path);
            return false;
        }
        // The first read positions on the lowest key and each later one steps to the next.
        for (int mode = ISFIRST;; mode = ISNEXT) {
            // Cleared before each read, so a record shorter than expected ends in zeros and not in
            // bytes of the one before.
            std::fill(record.begin(), record.end(), 0);
            if (table.Read(record.data(), mode) < 0) {
                // Both codes mean there are no more records, so an empty table adds nothing and is
                // no error. Any other code ends the reading with a message.
                if (iserrno == EENDFILE || iserrno == ENOREC)
                    break;
                error = EngineError("cannot read " + path);
                return false;
            }
            if (groups) {
                GroupBytes g;
                std::memcpy(g.data(), record.data(), g.size());
                listing.groups.push_back(g);
            } else {
                UserBytes u;
                std::memcpy(u.data(), record.data(), u.size());
                listing.users.push_back(u);
            }
        }
    }
    return true;
}
