#pragma once
#include <string>

// Turns the readable form of a scene script into the compiled instruction stream that the
// scene engine reads (see kUsage for the format).
namespace ldeasm {

extern const char kUsage[];

// Assembles a whole source; false with a message naming the line on an error.
bool Assemble(const std::string &source, std::string &bytes, std::string &error);

// The instruction table as text: one line per code with its name, signature and scope.
std::string ListTable();

// The object id that an object name gives: the check hash of the name, modulus 4001.
int ObjectIdOf(const std::string &name);

} // namespace ldeasm
