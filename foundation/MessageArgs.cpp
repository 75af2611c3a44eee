/*
 * Formats one message argument with a printf conversion taken from a message's argument format.
 * ConversionOf cuts the conversion out, Parse splits it into a Spec, and FormatArgument converts
 * the value to the C type the conversion needs. Head then builds a new conversion whose length
 * modifier fits the value passed, so the catalogue's own wording does not reach snprintf directly.
 */
#include "foundation/MessageArgs.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

std::string MsgArg::AsText() const
{
    char buf[64];
    switch (type_) {
    case Type::Text: return text_;
    case Type::Signed: std::snprintf(buf, sizeof buf, "%" PRId64, signed_); break;
    case Type::Unsigned: std::snprintf(buf, sizeof buf, "%" PRIu64, unsigned_); break;
    case Type::Real: std::snprintf(buf, sizeof buf, "%g", real_); break;
    }
    return buf;
}

int64_t MsgArg::AsSigned() const
{
    switch (type_) {
    case Type::Text: return std::strtoll(text_, nullptr, 10);
    case Type::Signed: return signed_;
    case Type::Unsigned: return static_cast<int64_t>(unsigned_);
    case Type::Real:
        // Converting NaN or a real outside the 64-bit range to an integer is undefined in C++. The
        // limits of 9.2e18 lie just inside that range, so values slightly below 2^63 saturate too.
        if (std::isnan(real_))
            return 0;
        if (real_ >= 9.2e18)
            return INT64_MAX;
        if (real_ <= -9.2e18)
            return INT64_MIN;
        return static_cast<int64_t>(real_);
    }
    return 0;
}

uint64_t MsgArg::AsUnsigned() const
{
    if (type_ == Type::Unsigned)
        return unsigned_;
    if (type_ == Type::Text)
        return std::strtoull(text_, nullptr, 10);
    // Signed values wrap, so -1 becomes 2^64 - 1. Reals go through AsSigned and saturate at
    // INT64_MAX.
    return static_cast<uint64_t>(AsSigned());
}

double MsgArg::AsReal() const
{
    switch (type_) {
    case Type::Text: return std::strtod(text_, nullptr);
    case Type::Signed: return static_cast<double>(signed_);
    case Type::Unsigned: return static_cast<double>(unsigned_);
    case Type::Real: return real_;
    }
    return 0;
}

// Looks at the last one or two characters and ignores the rest. With trailing text, as in "%s)",
// the last character is ')' and the kind is ULong, although Parse still finds the 's'.
ArgKindType ArgKindOf(std::string_view conversion)
{
    if (conversion.empty())
        return ArgKindType::ULong;
    char last = conversion.back();
    bool l = conversion.size() >= 2 && conversion[conversion.size() - 2] == 'l';
    switch (last) {
    case 's': return ArgKindType::Text;
    case 'c': return ArgKindType::Char;
    case 'd': case 'i': case 'o': case 'x': case 'X':
        return l ? ArgKindType::Long : ArgKindType::Int;
    case 'u': return l ? ArgKindType::ULong : ArgKindType::UInt;
    case 'D': case 'I': case 'O': return ArgKindType::Long;
    case 'e': case 'f': case 'g': case 'E': case 'G': return ArgKindType::Double;
    default: return ArgKindType::ULong;
    }
}

std::string ConversionOf(const char *format, unsigned i)
{
    if (format != nullptr && i > 0) {
        unsigned seen = 0;
        for (const char *p = format; *p; ++p) {
            // Every '%' counts, even one directly after another. In "%d, %s" the first conversion
            // is "%d," with its comma, and the second is "%s".
            if (*p != '%' || ++seen != i)
                continue;
            const char *end = p + 1;
            while (*end && *end != ' ' && *end != '%')
                ++end;
            return std::string(p, end);
        }
    }
    return "%s";
}

namespace {

// Widths and precisions beyond this give the same first 80 characters; bounding them keeps
// formatting cheap whatever a catalogue's format says.
constexpr long kMaxField = 512;

// A width or precision of -1 means that none was given, and Head leaves it out.
struct Spec {
    std::string flags;
    long width = -1;
    long precision = -1;
    int size = 0;  // -2 hh, -1 h, 0 none, 1 l (32 bits), 2 ll (64 bits), 3 L (real)
    char conv = 0; // 0: the conversion ends before its character
    std::string tail;
};

long ReadField(std::string_view s, size_t &i)
{
    if (i < s.size() && s[i] == '*') { // takes no argument here: no field
        ++i;
        return -1;
    }
    long v = 0;
    bool any = false;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
        // The number stops growing once it passes the limit, so a long digit run cannot overflow,
        // while its digits are still consumed. "99999" stops at 999 and gives 512.
        if (v <= kMaxField)
            v = v * 10 + (s[i] - '0');
        ++i;
        any = true;
    }
    return any ? (v > kMaxField ? kMaxField : v) : -1;
}

Spec Parse(std::string_view c)
{
    Spec s;
    size_t i = 1; // after '%'
    // strchr also finds the terminating NUL of its list, so a NUL byte in the conversion has to be
    // ruled out separately.
    while (i < c.size() && std::strchr("-+ #0", c[i]) && c[i] != '\0')
        s.flags += c[i++];
    s.width = ReadField(c, i);
    if (i < c.size() && c[i] == '.') {
        ++i;
        s.precision = ReadField(c, i);
        // A '.' without digits means precision 0, as in printf.
        if (s.precision < 0)
            s.precision = 0;
    }
    for (bool more = true; more && i < c.size();) {
        switch (c[i]) {
        case 'h': s.size = s.size == -1 ? -2 : -1; ++i; break;
        case 'l': s.size = s.size == 1 ? 2 : 1; ++i; break;
        case 'L': case 'q': case 'j': s.size = 2; ++i; break;
        case 'z': case 't': s.size = 1; ++i; break;
        default: more = false;
        }
    }
    if (i < c.size()) {
        // "%d)" gives the character 'd' and the tail ")", which FormatArgument appends after the
        // formatted value.
        s.conv = c[i++];
        s.tail = std::string(c.substr(i));
    }
    return s;
}

// Flags "-", width 5, precision 2, length "ll" and 'd' give "%-5.2lld".
std::string Head(const Spec &s, const char *length, char conv)
{
    std::string f = "%" + s.flags;
    if (s.width >= 0)
        f += std::to_string(s.width);
    if (s.precision >= 0)
        f += "." + std::to_string(s.precision);
    f += length;
    f += conv;
    return f;
}

// T must be the type that the format's length modifier and character call for, since snprintf
// cannot check it. The buffer size makes the cut at 80 characters.
template <typename T>
std::string Print(const std::string &format, T value)
{
    char buf[kMaxArgumentText + 1];
    int n = std::snprintf(buf, sizeof buf, format.c_str(), value);
    return n < 0 ? std::string() : std::string(buf); // a NUL from %c ends the text
}

// The value is narrowed before printing: with "hh", 300 prints as 44. A single 'l' takes the
// default branch and means 32 bits, so 2^32 + 5 prints as 5.
std::string FormatSigned(const Spec &s, int64_t v, char conv)
{
    switch (s.size) {
    case -2: return Print(Head(s, "", conv), static_cast<int>(static_cast<signed char>(v)));
    case -1: return Print(Head(s, "", conv), static_cast<int>(static_cast<int16_t>(v)));
    case 2: return Print(Head(s, "ll", conv), static_cast<long long>(v));
    default: return Print(Head(s, "", conv), static_cast<int>(static_cast<int32_t>(v)));
    }
}

std::string FormatUnsigned(const Spec &s, uint64_t v, char conv)
{
    switch (s.size) {
    case -2: return Print(Head(s, "", conv), static_cast<unsigned>(static_cast<unsigned char>(v)));
    case -1: return Print(Head(s, "", conv), static_cast<unsigned>(static_cast<uint16_t>(v)));
    case 2: return Print(Head(s, "ll", conv), static_cast<unsigned long long>(v));
    default: return Print(Head(s, "", conv), static_cast<unsigned>(static_cast<uint32_t>(v)));
    }
}

} // namespace

std::string FormatArgument(std::string_view conversion, const MsgArg &arg)
{
    // Shorter texts go on to the formatting below, so that width, precision and flags still apply
    // to them.
    if (ArgKindOf(conversion) == ArgKindType::Text && arg.type() == MsgArg::Type::Text) {
        std::string text = arg.AsText();
        if (text.size() > kMaxArgumentText)
            return text.substr(0, kMaxArgumentText);
    }
    if (conversion.empty() || conversion[0] != '%')
        return std::string(conversion.substr(0, kMaxArgumentText));
    Spec s = Parse(conversion);
    std::string out;
    switch (s.conv) {
    case 's': {
        std::string text = arg.AsText();
        out = Print(Head(s, "", 's'), text.c_str());
        break;
    }
    // The value 0 puts a NUL first, which ends the text in Print and leaves it empty.
    case 'c': out = Print(Head(s, "", 'c'), static_cast<int>(static_cast<unsigned char>(arg.AsSigned()))); break;
    case 'd': case 'i': out = FormatSigned(s, arg.AsSigned(), s.conv); break;
    case 'o': case 'u': case 'x': case 'X': out = FormatUnsigned(s, arg.AsUnsigned(), s.conv); break;
    // The capital letters stand for the long forms. An 'h' is overridden, "ll" keeps its 64 bits,
    // and printf gets the small letter.
    case 'D': case 'I': {
        Spec l = s;
        l.size = s.size == 2 ? 2 : 1;
        out = FormatSigned(l, arg.AsSigned(), 'd');
        break;
    }
    case 'O': case 'U': {
        Spec l = s;
        l.size = s.size == 2 ? 2 : 1;
        out = FormatUnsigned(l, arg.AsUnsigned(), s.conv == 'O' ? 'o' : 'u');
        break;
    }
    case 'e': case 'E': case 'f': case 'F': case 'g': case 'G': case 'a': case 'A':
        out = Print(Head(s, "", s.conv), arg.AsReal());
        break;
    // Prints the low 32 bits as eight hexadecimal digits; flags, width and precision are ignored.
    case 'p': {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%08X", static_cast<unsigned>(arg.AsUnsigned()));
        out = buf;
        break;
    }
    case 'n': return std::string(); // would write through the argument: nothing
    default:
        // Not a conversion printf knows: it comes out as written.
        return std::string(conversion.substr(0, kMaxArgumentText));
    }
    // The cut comes after the tail is added, so the limit covers value and tail together.
    out += s.tail;
    if (out.size() > kMaxArgumentText)
        out.resize(kMaxArgumentText);
    return out;
}
