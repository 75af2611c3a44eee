#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Turns the readable catalogue source into catalogue bytes exactly as TMessages reads them.
namespace msgwrite {

// Most messages one catalogue may hold here; each number of the source is below it.
constexpr uint32_t kMaxMessages = 1u << 20;

enum class Trailer { Auto, Yes, No, Open };

struct Entry {
    uint32_t number = 0;
    std::string text;   // plain text, line ends already joined
    std::string format; // argument format, may be empty
};

struct Source {
    int32_t key = 0;
    bool checkFromKey = false;
    uint32_t checkModulus = 0; // 0: check values 0
    uint32_t major = 1, minor = 0;
    uint32_t stamp = 0;
    Trailer trailer = Trailer::Auto;
    uint32_t count = 0;
    std::vector<Entry> entries; // ascending numbers
};

// Parses the source text; false with a message (naming the line) on an error.
bool ParseSource(const std::string &input, Source &out, std::string &error);

// The catalogue bytes of a parsed source.
std::string BuildCatalogue(const Source &source);

// Applies one damage switch ("check:N", "truncate:LEN", ...) to built bytes; false with a
// message when the switch is unknown or does not fit the file.
bool ApplyDamage(std::string &bytes, const std::string &damage, std::string &error);

} // namespace msgwrite
