/*
 * Turns scrambled bytes back into text and text into scrambled bytes, and computes the hash that
 * check values are compared with. Both directions take the same digit sequence from the decimal
 * form of a key. Unscrambling first makes room in the object's buffer, then writes the input there
 * back to front, then combines the digits in place, so its three steps depend on that order.
 */
#include "foundation/Crypt.h"
#include "foundation/CheckConstant.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

uint32_t HashText(const char *text, uint32_t modulus)
{
    uint32_t h = 0;
    // The remainder below would divide by zero, so a zero modulus gives 0.
    if (modulus == 0 || text == nullptr)
        return 0;
    // Bytes are read unsigned, otherwise those from 0x80 up could count as negative. "AB" with
    // modulus 1000 gives 65, then (65 * 31 + 66) % 1000 = 81.
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p; ++p)
        h = (h * kHashMultiplier + *p) % modulus;
    return h;
}

namespace {

// The key's decimal digits as the amounts to combine with (8-bit, so '-' gives 0xFD).
int KeyDigits(int32_t key, unsigned char digits[16])
{
    char text[16];
    // Between 1 ("0") and 11 ("-2147483648") characters, so callers can divide by the count.
    int k = std::snprintf(text, sizeof text, "%ld", static_cast<long>(key));
    for (int i = 0; i < k; ++i)
        digits[i] = static_cast<unsigned char>(text[i] - '0');
    return k;
}

} // namespace

TCrypt::TCrypt(int32_t key) : key_(key) {}

TCrypt::~TCrypt() { delete[] buffer_; }

bool TCrypt::Reserve(uint32_t length)
{
    if (length == 0)
        return false;
    // The capacity leaves out the extra byte for the NUL. The old buffer is freed after the new
    // one is obtained, so a failure leaves the object unchanged.
    if (capacity_ < length) {
        char *fresh = new (std::nothrow) char[static_cast<size_t>(length) + 1]();
        if (fresh == nullptr)
            return false;
        delete[] buffer_;
        buffer_ = fresh;
        capacity_ = length;
    }
    return true;
}

void TCrypt::Reverse(const void *bytes, uint32_t length)
{
    const unsigned char *in = static_cast<const unsigned char *>(bytes);
    unsigned char *out = reinterpret_cast<unsigned char *>(buffer_);
    std::vector<unsigned char> copy;
    if (in < out + capacity_ + 1 && out < in + length) { // the input may be our own buffer
        copy.assign(in, in + length);
        in = copy.data();
    }
    // Eight bytes at a time, each word byte-swapped, from both ends.
    uint32_t i = 0;
    // For length 10, bytes 0 to 7 land at 9 down to 2, and the loop after this one puts bytes 8
    // and 9 at 1 and 0.
    for (; i + 8 <= length; i += 8) {
        uint64_t word;
        std::memcpy(&word, in + i, 8);
        word = __builtin_bswap64(word);
        std::memcpy(out + length - 8 - i, &word, 8);
    }
    for (; i < length; ++i)
        out[length - 1 - i] = in[i];
    out[length] = '\0';
}

void TCrypt::XorDigits(uint32_t length)
{
    // The digits repeated over k words of eight bytes (a whole number of periods), so that the
    // bytes are combined a word at a time.
    unsigned char digits[16];
    const uint32_t k = static_cast<uint32_t>(KeyDigits(key_, digits));
    unsigned char pattern[8 * 16];
    for (uint32_t i = 0; i < 8 * k; ++i)
        pattern[i] = digits[i % k];
    uint64_t words[16];
    std::memcpy(words, pattern, 8 * k);
    unsigned char *out = reinterpret_cast<unsigned char *>(buffer_);
    uint32_t i = 0;
    for (uint32_t w = 0; i + 8 <= length; i += 8) {
        uint64_t word;
        std::memcpy(&word, out + i, 8);
        word ^= words[w];
        std::memcpy(out + i, &word, 8);
        if (++w == k)
            w = 0;
    }
    // i still counts from the start of the text, so the digits go on in step.
    for (; i < length; ++i)
        out[i] ^= digits[i % k];
    out[length] = '\0';
}

const char *TCrypt::Unscramble(const void *bytes, uint32_t length)
{
    // A null text arrives here with length 0 and gives the empty text.
    if (!Reserve(length)) {
        if (buffer_)
            buffer_[0] = '\0';
        return Buffer();
    }
    Reverse(bytes, length);
    XorDigits(length);
    return buffer_;
}

const char *TCrypt::UnscrambleText(const char *text)
{
    return Unscramble(text, text ? static_cast<uint32_t>(std::strlen(text)) : 0);
}

void ScrambleBytes(int32_t key, const void *in, void *out, uint32_t length)
{
    unsigned char digits[16];
    int k = KeyDigits(key, digits);
    const unsigned char *src = static_cast<const unsigned char *>(in);
    std::vector<unsigned char> plain(src, src + length);
    unsigned char *dst = static_cast<unsigned char *>(out);
    // Key 12 turns 0x41 0x42 into 0x40 0x40: 0x41 ^ 1 goes last, 0x42 ^ 2 first.
    for (uint32_t i = 0; i < length; ++i)
        dst[length - 1 - i] = plain[i] ^ digits[i % k];
}

int32_t ParseCheckConstant(const char *text)
{
    // strtol would skip blanks and accept a sign, so the first character must be a digit.
    if (text == nullptr || *text < '0' || *text > '9')
        return -1;
    char *end = nullptr;
    long value = std::strtol(text, &end, 10);
    if (*end != '\0' || value < 1 || value > 65535)
        return -1;
    return static_cast<int32_t>(value);
}

int32_t CheckConstant()
{
    int32_t value = ParseCheckConstant(std::getenv(kCheckConstantSetting));
    return value > 0 ? value : kCheckConstantDefault;
}
