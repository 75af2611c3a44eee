/*
 * Turns a scene script in text form into little-endian instruction bytes by going over the whole
 * source twice, first to learn where the labels fall and then to write with those positions filled
 * in. A line is cut into tokens, loses its leading labels and goes to the directive or the
 * instruction path, both appending to one Writer. The label map survives from the first pass to
 * the second, while the Writer starts again empty. This works because no operand's encoded size
 * depends on a label's value, a rule that a new operand form must keep.
 */
#include "tools/ldeasm/Assembler.h"

#include <strings.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "foundation/Crypt.h"
#include "scene/Instructions.h"
#include "scene/SystemVars.h"

namespace ldeasm {

// The header's extern declaration gives this const array external linkage; without that include it
// would be private to this translation unit. As a raw string it shows its backslashes as written.
// The symbol, kind and directive names are repeated in the code below, so a change of syntax has
// to be made in both places.
const char kUsage[] = R"(usage: ldeasm [-o OUTPUT] SOURCE   assemble (SOURCE "-": standard input;
                                     OUTPUT "-" or none: standard output)
       ldeasm --list                 print the instruction table

One instruction per line. A line whose first non-blank character is '#' is a comment, and
';' outside a string starts a comment to the end of the line. Blank lines are ignored.

  [LABEL:] NAME [ARG ...] [on KIND ID] [-> RESULT]
  LABEL:                       alone on a line: the position of the next instruction

NAME    a command or keyword of the table (ldeasm --list), letters in any case. The names
        that stand for two codes (Random, Load, Mask, ClipCursor, DialogBox, ReadMessage,
        Avi) are told apart by their number of arguments.
ARG     one per letter of the signature, separated by blanks:
          12  -3  0x1F        integer (16-bit)
          1.5  -2.  1e3       real; in an R place an integer is written as a real
          "text"              string; escapes \\ \" \n \r \t \xHH
          $N                  commands: a reference to script variable N (from 1)
                              keywords: the condition code 400 + N
          %NAME%              keywords: the condition code 200 + system variable index
                              (LANG GAZ UNIT ID EVAL START LEVEL IP IPPORT ROOTDIR DIR EDIT
                              FLAG SYMBOL RESOLUTION RAND)
          @LABEL              the script position of a label (0 to 65535)
          SYMBOL              in an M place, a name of the command's list:
                              Play, Avi: SYNC ASYNC LOOP STOP
                              DialogBox: OK YESNO YESNOCANCEL
                              Color: WHITE BLACK GRAY RED BLUE YELLOW GREEN
          NAME                in an O place, the object id of an object name
          tag:T               commands: an argument with tag T and no payload
on KIND ID
        the object of a command that is not global (required for those, refused for the
        others). KIND: Background Panel Bmp Avi Var or a number; ID: an integer, or an
        object name whose id is its check hash with modulus 4001 (so "on Background
        Background" addresses the built-in background).
-> $N   the result goes to variable N (the result field N - 1); "-> [R]" writes the field R
        itself. Without it the field is -1.

Directives write raw bytes (for damaged or unusual scripts):
  .i16 V ...    16-bit little-endian values     .f32 V ...   32-bit reals
  .str "text"   the text and its NUL            .bytes HH ... bytes in hexadecimal

Example:
        Bmp "VALVE" 10 20 on Bmp Valve
        MoveTo 100 20 5   on Bmp Valve
        Sync
  top:  Loop 3 @done
        DialogBox "Open %LANG%?" YESNO -> $1
        If $1 "YES" @next
        Play "OPEN" ASYNC
  next: EndLoop @top
  done: Exit
)";

namespace {

// The kind keeps quoted text apart from bare words with the same characters: a quoted "on" or "->"
// stays an argument, while the bare word starts a trailing part of the instruction.
struct Token {
    enum Kind { Word, String } kind = Word;
    std::string text;
};

// Splits one line into words and decoded strings, appending to `out`. A blank line or a comment
// line gives no tokens and still succeeds, which Line takes as nothing to do. On a failure `out`
// may already hold the tokens before the bad spot, so the caller has to drop it.
bool Tokenize(const std::string &line, std::vector<Token> &out, std::string &error) {
    size_t i = 0;
    const size_t n = line.size();
    size_t first = line.find_first_not_of(" \t\r");
    if (first != std::string::npos && line[first] == '#')
        return true;
    while (i < n) {
        const char c = line[i];
        // Carriage return counts as a blank, so a source with CRLF line ends reads like one with
        // LF.
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        // A semicolon inside quotes doesn't get here, because the string branch below consumes it
        // as text.
        if (c == ';')
            break;
        if (c == '"') {
            Token t;
            t.kind = Token::String;
            ++i;
            bool closed = false;
            while (i < n) {
                char d = line[i++];
                if (d == '"') {
                    closed = true;
                    break;
                }
                if (d != '\\') {
                    t.text += d;
                    continue;
                }
                if (i >= n) {
                    error = "escape at the end of the line";
                    return false;
                }
                d = line[i++];
                switch (d) {
                case '\\': t.text += '\\'; break;
                case '"': t.text += '"'; break;
                case 'n': t.text += '\n'; break;
                case 'r': t.text += '\r'; break;
                case 't': t.text += '\t'; break;
                case 'x': {
                    // The bounds test comes first so that both digits exist before they are read.
                    // Exactly two digits are taken: \x414 gives the byte 0x41 followed by the
                    // character 4.
                    if (i + 2 > n || !std::isxdigit(static_cast<unsigned char>(line[i])) ||
                        !std::isxdigit(static_cast<unsigned char>(line[i + 1]))) {
                        error = "\\x needs two hexadecimal digits";
                        return false;
                    }
                    t.text += static_cast<char>(std::strtol(line.substr(i, 2).c_str(), nullptr, 16));
                    i += 2;
                    break;
                }
                default:
                    error = std::string("unknown escape \\") + d;
                    return false;
                }
            }
            if (!closed) {
                error = "string without its closing quote";
                return false;
            }
            out.push_back(t);
            continue;
        }
        Token t;
        // A word also ends at a quote or a semicolon, so no blank is needed there: Play"OPEN"
        // gives a word and a string. The first character has passed the tests above, so a word
        // holds at least one character, and Line can look at name[0].
        while (i < n && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' && line[i] != ';' &&
               line[i] != '"')
            t.text += line[i++];
        out.push_back(t);
    }
    return true;
}

// Base 0 lets strtol choose the base from the prefix: 0x1F is 31, and a leading zero means octal,
// so 010 is 8. The whole text must be consumed, which refuses 12abc and a lone minus sign. errno
// is cleared first because strtol sets it on overflow but doesn't reset it on success.
bool ParseInteger(const std::string &text, long &value) {
    if (text.empty())
        return false;
    errno = 0;
    char *end = nullptr;
    value = std::strtol(text.c_str(), &end, 0);
    return errno == 0 && end && *end == '\0';
}

// Accepts whatever strtod reads to the end of the text, so 3, 1.5 and -2. all pass, and an integer
// in a real's place becomes a real. A value too large for a double, such as 1e999, sets errno and
// is refused.
bool ParseReal(const std::string &text, double &value) {
    if (text.empty())
        return false;
    errno = 0;
    char *end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return errno == 0 && end && *end == '\0';
}

// The first character must be a letter or an underscore, so no number, $N, @LABEL or %NAME%
// passes. Callers depend on that to tell an object name from an integer before parsing it. Dots
// and hyphens are allowed after the first character.
bool IsIdentifier(const std::string &text) {
    if (text.empty() || !(std::isalpha(static_cast<unsigned char>(text[0])) || text[0] == '_'))
        return false;
    for (char c : text)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '-'))
            return false;
    return true;
}

// The position of a name in its list is the value written to the script, so the order is part of
// the format: LOOP is 2 and YESNO is 1. A code without symbols gets the empty list, which leaves
// plain integers as the way to fill an M place.
const std::vector<const char *> &SymbolList(int code) {
    static const std::vector<const char *> modes = {"SYNC", "ASYNC", "LOOP", "STOP"};
    static const std::vector<const char *> dialogs = {"OK", "YESNO", "YESNOCANCEL"};
    static const std::vector<const char *> colours = {"WHITE", "BLACK", "GRAY", "RED",
                                                      "BLUE",  "YELLOW", "GREEN"};
    static const std::vector<const char *> none;
    switch (code) {
    case scene::CMD_PLAY:
    case scene::CMD_AVI_MODE: return modes;
    case scene::CMD_DIALOGBOX:
    case scene::CMD_DIALOGBOX_AT: return dialogs;
    case scene::CMD_COLOR: return colours;
    default: return none;
    }
}

// The index is the kind number stored in the instruction, so Bmp is 2. ObjectKind walks these five
// by a fixed count, which has to follow a change here.
const char *const kKindNames[] = {"Background", "Panel", "Bmp", "Avi", "Var"};

// Collects the output. The length of `bytes` is at the same time the script position of whatever
// is written next, which is how labels get their values.
class Writer {
public:
    // Keeps the low 16 bits and writes the low byte first: 300 (0x012C) becomes 2C 01. Since the
    // conversion wraps, -1 and 65535 both give FF FF, so signed values and positions above 32767
    // can share this method. Range checks belong to the callers.
    void I16(long v) {
        const uint16_t u = static_cast<uint16_t>(v);
        bytes.push_back(static_cast<char>(u & 0xFF));
        bytes.push_back(static_cast<char>(u >> 8));
    }
    // Narrows to a 32-bit float and writes its bit pattern from the lowest byte up, whatever the
    // byte order of the host. 1.0 is 0x3F800000 and becomes 00 00 80 3F.
    void F32(double v) {
        const float f = static_cast<float>(v);
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<char>((bits >> (8 * i)) & 0xFF));
    }
    // Adds the text's full length plus one byte, including NULs that came from \x00 escapes.
    void Str(const std::string &s) {
        bytes += s;
        bytes.push_back('\0');
    }
    std::string bytes;
};

// Holds the state of one assembly. An object serves for a single Run, because labels are not
// cleared and a second Run would report them as defined twice.
class Assembler {
public:
    bool Run(const std::string &source, std::string &out, std::string &error) {
        // Pass 1 finds the label positions (every instruction's size is known without
        // them), pass 2 writes with them.
        for (int pass = 1; pass <= 2; ++pass) {
            pass_ = pass;
            // Label positions count from the start of the output, so the second pass must begin
            // with an empty buffer too.
            writer_ = Writer();
            size_t start = 0;
            int lineNumber = 0;
            // The comparison includes the end position, so a last line without a newline is read,
            // and an empty source counts as one blank line. After the last line `start` is one
            // past the size, which ends the loop.
            while (start <= source.size()) {
                size_t end = source.find('\n', start);
                if (end == std::string::npos)
                    end = source.size();
                ++lineNumber;
                std::string message;
                if (!Line(source.substr(start, end - start), message)) {
                    error = "line " + std::to_string(lineNumber) + ": " + message;
                    return false;
                }
                start = end + 1;
            }
        }
        // Reached after both passes succeed, so a failed run leaves the caller's `out` as it was.
        out = writer_.bytes;
        return true;
    }

private:
    // Handles one line in either pass. Several labels may stand before an instruction and then
    // share one position. A line with labels alone writes nothing, so its labels point at whatever
    // the next line writes.
    bool Line(const std::string &line, std::string &error) {
        std::vector<Token> tokens;
        if (!Tokenize(line, tokens, error))
            return false;
        size_t i = 0;
        // Labels.
        while (i < tokens.size() && tokens[i].kind == Token::Word && tokens[i].text.size() > 1 &&
               tokens[i].text.back() == ':') {
            const std::string name = tokens[i].text.substr(0, tokens[i].text.size() - 1);
            if (!IsIdentifier(name)) {
                error = "bad label name '" + name + "'";
                return false;
            }
            // Labels are recorded in the first pass alone; in the second they are already in the
            // map, and the duplicate test would refuse them all.
            if (pass_ == 1) {
                if (labels_.count(name)) {
                    error = "label '" + name + "' defined twice";
                    return false;
                }
                // The bytes written so far in this pass are the position: after 12 bytes of output
                // the label gets 12.
                labels_[name] = static_cast<long>(writer_.bytes.size());
            }
            ++i;
        }
        if (i >= tokens.size())
            return true;
        if (tokens[i].kind != Token::Word) {
            error = "a line starts with a name, not a string";
            return false;
        }
        const std::string name = tokens[i++].text;
        std::vector<Token> rest(tokens.begin() + static_cast<long>(i), tokens.end());
        // The leading dot is what separates raw data from the instruction table, so a table name
        // starting with a dot could not be reached.
        if (name[0] == '.')
            return Directive(name, rest, error);
        return Instruction(name, rest, error);
    }

    // Writes its operands one after another without tags or a code in front, so the output is
    // exactly what the operands say. One directive may carry many values, and each is checked
    // before it is appended.
    bool Directive(const std::string &name, const std::vector<Token> &args, std::string &error) {
        for (const Token &t : args) {
            if (name == ".str") {
                if (t.kind != Token::String) {
                    error = ".str takes strings";
                    return false;
                }
                writer_.Str(t.text);
                continue;
            }
            if (t.kind != Token::Word) {
                error = name + " takes numbers";
                return false;
            }
            if (name == ".i16") {
                long v;
                // The range spans signed and unsigned 16-bit values, so -1 and 65535 are both
                // accepted and give the same two bytes. Going through Integer also lets @LABEL
                // stand here.
                if (!Integer(t.text, v, error, -32768, 65535))
                    return false;
                writer_.I16(v);
            } else if (name == ".f32") {
                double v;
                if (!ParseReal(t.text, v)) {
                    error = "bad real '" + t.text + "'";
                    return false;
                }
                writer_.F32(v);
            } else if (name == ".bytes") {
                char *end = nullptr;
                // Digits are read as hexadecimal with or without a prefix: 10 is sixteen. An
                // overflowing number comes back from strtol as an extreme value and fails the 0 to
                // 255 test.
                const long v = std::strtol(t.text.c_str(), &end, 16);
                if (t.text.empty() || *end || v < 0 || v > 255) {
                    error = "bad byte '" + t.text + "'";
                    return false;
                }
                writer_.bytes.push_back(static_cast<char>(v));
            } else {
                error = "unknown directive " + name;
                return false;
            }
        }
        return true;
    }

    // Reads a number or a label reference. `low` and `high` apply to written numbers; a label has
    // its own limit of 65535 whatever the caller passes. A label at 40000 is therefore accepted
    // even with the default limits and is stored as the pattern 0x9C40.
    bool Integer(const std::string &text, long &v, std::string &error, long low = -32768,
                 long high = 32767) {
        if (text.size() > 1 && text[0] == '@') {
            const std::string label = text.substr(1);
            // A label further down isn't known yet, so zero stands in for it. The field has the
            // same width either way, which keeps the measured positions right. Misspelt labels are
            // consequently reported in the second pass.
            if (pass_ == 1) {
                v = 0;
                return true;
            }
            auto it = labels_.find(label);
            if (it == labels_.end()) {
                error = "unknown label '" + label + "'";
                return false;
            }
            // Positions are stored in 16 bits, and a larger one would wrap round to some earlier
            // place in the script. The test applies when a label is used, so one beyond the limit
            // that nothing refers to is accepted.
            if (it->second > 65535) {
                error = "label '" + label + "' lies beyond position 65535";
                return false;
            }
            v = it->second;
            return true;
        }
        if (!ParseInteger(text, v)) {
            error = "bad integer '" + text + "'";
            return false;
        }
        if (v < low || v > high) {
            error = "integer " + text + " does not fit in 16 bits";
            return false;
        }
        return true;
    }

    // Resolves a name and argument count to a code.
    bool FindCode(const std::string &name, size_t argCount, int &code, std::string &error) {
        // Remembers whether the name matched at all, so that the error can tell a wrong argument
        // count from an unknown name.
        bool named = false;
        for (int s = 0; s < scene::kSignatureCount; ++s) {
            if (strcasecmp(scene::kCodeNames[s], name.c_str()) != 0)
                continue;
            named = true;
            // A name can occur twice in the table with different signatures, so a wrong count
            // moves on to the next entry instead of failing. The first entry that fits both name
            // and count wins.
            if (size_t(scene::ArgumentCount(scene::kSignatures[s])) == argCount) {
                // The table lists commands first and keywords after them. A command's index is its
                // code, while keyword codes are shifted by a fixed base. ListTable repeats this
                // mapping, and the two have to agree.
                code = s < scene::kCommandCount ? s : s + scene::kKeywordSignatureBase;
                return true;
            }
        }
        error = named ? name + " does not take " + std::to_string(argCount) + " argument(s)"
                      : "unknown instruction '" + name + "'";
        return false;
    }

    // Takes the arguments by value because it removes the trailing parts from them. What remains
    // must be the signature's arguments alone, since FindCode picks the code by their count. The
    // result and object parts may come in either order, and if one is repeated the last one
    // counts.
    bool Instruction(const std::string &name, std::vector<Token> args, std::string &error) {
        // Trailing parts: "-> RESULT" and "on KIND ID".
        long result = -1;
        bool hasObject = false;
        long objectKind = 0, objectId = 0;
        for (size_t k = 0; k < args.size(); ++k) {
            if (args[k].kind != Token::Word)
                continue;
            if (args[k].text == "->") {
                if (k + 1 >= args.size() || args[k + 1].kind != Token::Word) {
                    error = "-> needs a variable";
                    return false;
                }
                const std::string &r = args[k + 1].text;
                long v;
                // Variables count from 1 in the source and from 0 in the field: $1 stores 0 and
                // $32768 stores 32767, the largest signed 16-bit value. The bracket form below
                // skips the subtraction.
                if (r.size() > 1 && r[0] == '$' && ParseInteger(r.substr(1), v) && v >= 1 &&
                    v <= 32768) {
                    result = v - 1;
                } else if (r.size() > 2 && r.front() == '[' && r.back() == ']' &&
                           ParseInteger(r.substr(1, r.size() - 2), v) && v >= -32768 &&
                           v <= 32767) {
                    result = v;
                } else {
                    error = "bad result '" + r + "'";
                    return false;
                }
                // Removes the arrow and its operand, which also ends the life of the reference
                // `r`. The index steps back so that the loop's increment lands on the token that
                // moved up. At index 0 it wraps to the largest size_t and the increment brings it
                // back to 0.
                args.erase(args.begin() + static_cast<long>(k), args.begin() + static_cast<long>(k) + 2);
                --k;
                continue;
            }
            if (args[k].text == "on") {
                if (k + 2 >= args.size() || args[k + 1].kind != Token::Word ||
                    args[k + 2].kind != Token::Word) {
                    error = "on needs a kind and an id";
                    return false;
                }
                // Kind and id are parsed before the erase, while their tokens are still in place.
                if (!ObjectKind(args[k + 1].text, objectKind, error) ||
                    !ObjectId(args[k + 2].text, objectId, error))
                    return false;
                hasObject = true;
                args.erase(args.begin() + static_cast<long>(k), args.begin() + static_cast<long>(k) + 3);
                --k;
            }
        }
        int code;
        if (!FindCode(name, args.size(), code, error))
            return false;
        const bool command = scene::IsCommand(code);
        // The object can be judged only now, because whether it is needed depends on the code, and
        // the code depends on the argument count left after the removals.
        const bool needsObject = command && !scene::IsGlobal(code);
        if (needsObject && !hasObject) {
            error = name + " needs its object: on KIND ID";
            return false;
        }
        if (!needsObject && hasObject) {
            error = name + " takes no object";
            return false;
        }
        // Keywords have no result field to write to. An explicit -> [-1] equals the default and
        // passes this test.
        if (!command && result != -1) {
            error = "a keyword has no result";
            return false;
        }
        // From here on the fields go out in stream order: the code, the result for commands, the
        // arguments, then the object. A failure can leave half an instruction in the Writer, which
        // does no harm because Run gives up at the first error.
        writer_.I16(code);
        if (command)
            writer_.I16(result);
        std::vector<char> letters;
        // Collects the type letters up to the closing parenthesis and skips punctuation. The loop
        // below indexes them by argument, so there must be as many letters as scene::ArgumentCount
        // reported for the same signature.
        for (const char *p = scene::CodeSignature(code); *p && *p != ')'; ++p)
            if (std::isalpha(static_cast<unsigned char>(*p)))
                letters.push_back(*p);
        for (size_t a = 0; a < args.size(); ++a) {
            if (!Argument(code, command, letters[a], args[a], error)) {
                error = "argument " + std::to_string(a + 1) + " of " + name + ": " + error;
                return false;
            }
        }
        if (needsObject) {
            // The id precedes the kind in the stream, the reverse of the source order: on Bmp 7
            // writes 7 and then 2.
            writer_.I16(objectId);
            writer_.I16(objectKind);
        }
        return true;
    }

    // Tries the known names in any letter case and then falls back to a number, so kinds outside
    // the list can still be written.
    bool ObjectKind(const std::string &text, long &kind, std::string &error) {
        for (long k = 0; k < 5; ++k)
            if (strcasecmp(text.c_str(), kKindNames[k]) == 0) {
                kind = k;
                return true;
            }
        return Integer(text, kind, error);
    }

    // A name is turned into its hash, and anything that cannot be a name is read as an integer.
    // The identifier test leaves no text that fits both.
    bool ObjectId(const std::string &text, long &id, std::string &error) {
        if (IsIdentifier(text)) {
            id = ObjectIdOf(text);
            return true;
        }
        return Integer(text, id, error);
    }

    // Encodes one argument. A command's argument begins with a 16-bit tag that says what follows,
    // whereas keywords take bare values through KeywordArgument. The tag: and $N forms are tested
    // before the letter, so they are accepted in a place of any type, including one for a string.
    bool Argument(int code, bool command, char letter, const Token &t, std::string &error) {
        if (!command)
            return KeywordArgument(letter, t, error);
        if (t.kind == Token::String) {
            if (letter != 'S') {
                error = "a string in a number's place";
                return false;
            }
            writer_.I16(scene::TAG_STRING);
            writer_.Str(t.text);
            return true;
        }
        const std::string &s = t.text;
        if (s.rfind("tag:", 0) == 0) {
            long tag;
            if (!Integer(s.substr(4), tag, error))
                return false;
            writer_.I16(tag);
            return true;
        }
        if (s.size() > 1 && s[0] == '$') {
            long v;
            if (!Integer(s.substr(1), v, error))
                return false;
            // The number after the dollar sign is stored as written, unlike in a result: $1 as an
            // argument stores 1, but -> $1 stores 0.
            writer_.I16(scene::TAG_REFERENCE);
            writer_.I16(v);
            return true;
        }
        switch (letter) {
        case 'S':
            error = "a string is written in quotes";
            return false;
        case 'R': {
            double v;
            if (!ParseReal(s, v)) {
                error = "bad real '" + s + "'";
                return false;
            }
            writer_.I16(scene::TAG_REAL);
            writer_.F32(v);
            return true;
        }
        case 'M': {
            // A symbol becomes an ordinary tagged integer, so Play "OPEN" ASYNC and Play "OPEN" 1
            // give the same bytes. A word not in the list drops to the integer parser below.
            const auto &list = SymbolList(code);
            for (size_t k = 0; k < list.size(); ++k)
                if (strcasecmp(list[k], s.c_str()) == 0) {
                    writer_.I16(scene::TAG_INTEGER);
                    writer_.I16(static_cast<long>(k));
                    return true;
                }
            break;
        }
        case 'O':
            // A name is stored as its hash under the integer tag, and the stream keeps no trace of
            // the name.
            if (IsIdentifier(s)) {
                writer_.I16(scene::TAG_INTEGER);
                writer_.I16(ObjectIdOf(s));
                return true;
            }
            break;
        default:
            break;
        }
        // Shared ending for plain numbers, labels, and M or O places filled with a number.
        long v;
        if (!Integer(s, v, error))
            return false;
        writer_.I16(scene::TAG_INTEGER);
        writer_.I16(v);
        return true;
    }

    // Writes the value without a tag, so the signature letter alone decides how the bytes are laid
    // out. Variables and system variables have no tag to mark them here and are folded into number
    // ranges starting at 400 and 200.
    bool KeywordArgument(char letter, const Token &t, std::string &error) {
        if (letter == 'S') {
            if (t.kind != Token::String) {
                error = "a string is written in quotes";
                return false;
            }
            writer_.Str(t.text);
            return true;
        }
        if (t.kind == Token::String) {
            error = "a string in a number's place";
            return false;
        }
        const std::string &s = t.text;
        if (letter == 'R') {
            double v;
            if (!ParseReal(s, v)) {
                error = "bad real '" + s + "'";
                return false;
            }
            writer_.F32(v);
            return true;
        }
        long v;
        if (s.size() > 1 && s[0] == '$') {
            // The upper limit leaves room for the addition: 32367 + 400 is 32767, the largest
            // signed 16-bit value. $1 becomes 401.
            if (!Integer(s.substr(1), v, error, 0, 32767 - 400))
                return false;
            writer_.I16(400 + v);
            return true;
        }
        // The comparison is exact in letter case, unlike that of instruction names and symbols.
        // The offset is the name's index in the table, so the entry at index 3 gives 203.
        if (s.size() > 2 && s.front() == '%' && s.back() == '%') {
            const std::string var = s.substr(1, s.size() - 2);
            for (int k = 0; k < scene::kSystemVarCount; ++k)
                if (var == scene::kSystemVarNames[k]) {
                    writer_.I16(200 + k);
                    return true;
                }
            error = "unknown system variable '" + var + "'";
            return false;
        }
        // Jump targets and counts: positions up to 65535 are written as 16-bit patterns.
        if (!Integer(s, v, error, -32768, 65535))
            return false;
        writer_.I16(v);
        return true;
    }

    int pass_ = 1;
    Writer writer_;
    // Filled in the first pass and read in the second. Names are compared with their letter case.
    std::map<std::string, long> labels_;
};

} // namespace

int ObjectIdOf(const std::string &name) {
    // Narrowed to the signed 16 bits of an id field, so callers see the value that the stream
    // holds.
    return static_cast<int16_t>(HashText(name.c_str(), 4001));
}

// Uses a fresh Assembler for each call, so labels of one source are not visible in the next.
// `bytes` changes only on success.
bool Assemble(const std::string &source, std::string &bytes, std::string &error) {
    Assembler assembler;
    return assembler.Run(source, bytes, error);
}

std::string ListTable() {
    std::string out;
    for (int s = 0; s < scene::kSignatureCount; ++s) {
        // The same mapping from index to code as in FindCode.
        const int code = s < scene::kCommandCount ? s : s + scene::kKeywordSignatureBase;
        const char *scope = !scene::IsCommand(code) ? "keyword"
                            : scene::IsGlobal(code) ? "global"
                                                    : "object";
        // An empty signature is printed as "none" so that the column isn't left blank.
        const char *sig = scene::kSignatures[s];
        out += std::to_string(code) + "\t" + scene::kCodeNames[s] + "\t" +
               (*sig ? sig : "none") + "\t" + scope + "\n";
    }
    return out;
}

} // namespace ldeasm
