#pragma once
#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>

// One argument of TMessages::GetText. The caller's value keeps its type: a text, a signed or an
// unsigned integer, or a real; each placeholder formats it with the conversion of the message's
// argument format, converted to that conversion's type (32-bit for int and long).
class MsgArg {
public:
    enum class Type { Text, Signed, Unsigned, Real };

    MsgArg(const char *text) : type_(Type::Text), text_(text ? text : "") {}
    MsgArg(char *text) : MsgArg(static_cast<const char *>(text)) {}
    MsgArg(const std::string &text) : type_(Type::Text), text_(text.c_str()) {}
    template <std::signed_integral T>
    MsgArg(T value) : type_(Type::Signed), signed_(value) {}
    template <std::unsigned_integral T>
    MsgArg(T value) : type_(Type::Unsigned), unsigned_(value) {}
    MsgArg(char value) : type_(Type::Signed), signed_(static_cast<unsigned char>(value)) {}
    MsgArg(bool) = delete;
    MsgArg(double value) : type_(Type::Real), real_(value) {}
    MsgArg(float value) : MsgArg(static_cast<double>(value)) {}

    Type type() const { return type_; }
    // The value seen as each of the types; texts read as numbers by their leading digits.
    std::string AsText() const;
    int64_t AsSigned() const;
    uint64_t AsUnsigned() const;
    double AsReal() const;

private:
    Type type_;
    const char *text_ = "";
    int64_t signed_ = 0;
    uint64_t unsigned_ = 0;
    double real_ = 0;
};

// What a conversion's last character (and the one before it) says the argument is.
enum class ArgKindType { Text, Char, Int, Long, UInt, ULong, Double };
ArgKindType ArgKindOf(std::string_view conversion);

// The i-th conversion (from 1) of an argument format: its i-th '%' and what follows up to a
// blank, a '%' or the end; "%s" when the format has none.
std::string ConversionOf(const char *format, unsigned i);

// Longest text one placeholder inserts.
constexpr size_t kMaxArgumentText = 80;

// The text one placeholder inserts: the argument formatted with the conversion as printf does,
// cut to 80 characters; a text argument of the text kind longer than 80 characters gives its
// first 80 characters unformatted. "%n" writes nothing and inserts nothing.
std::string FormatArgument(std::string_view conversion, const MsgArg &arg);
