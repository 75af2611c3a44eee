#pragma once
#include <cstdint>

// Multiplier of HashText. With moduli up to 65535 the running hash stays below 2^32.
constexpr uint32_t kHashMultiplier = 31;

// Keyed hash of a NUL-terminated text: h = (h * kHashMultiplier + byte) mod modulus over its
// bytes taken as 0 to 255. The modulus must not be 0.
uint32_t HashText(const char *text, uint32_t modulus);

// Undoes the scrambling of catalogue entries, argument-format blocks and stored passwords:
// reverses the bytes and combines them by exclusive or with the decimal digits of the key.
// One object serves one operation; its result lives in the object's buffer.
class TCrypt {
public:
    explicit TCrypt(int32_t key);
    ~TCrypt();
    TCrypt(const TCrypt &) = delete;
    TCrypt &operator=(const TCrypt &) = delete;

    // The unscrambled form of `length` bytes as a NUL-terminated text of `length` bytes; the
    // empty text for length 0 or when no buffer can be had. Valid until the next operation.
    const char *Unscramble(const void *bytes, uint32_t length);
    const char *UnscrambleText(const char *text);
    uint32_t Hash(const char *text, uint32_t modulus) const { return HashText(text, modulus); }

    // The steps of Unscramble.
    bool Reserve(uint32_t length);
    void Reverse(const void *bytes, uint32_t length);
    void XorDigits(uint32_t length);

    int32_t Key() const { return key_; }
    const char *Buffer() const { return buffer_ ? buffer_ : ""; }
    uint32_t Capacity() const { return capacity_; }

private:
    int32_t key_;
    char *buffer_ = nullptr;
    uint32_t capacity_ = 0;
};

// The inverse of TCrypt::Unscramble, for the writers of catalogues and passwords:
// out[n - 1 - i] = in[i] XOR (digit i mod k of the key). `out` holds `length` bytes; it may be `in`.
void ScrambleBytes(int32_t key, const void *in, void *out, uint32_t length);
