#pragma once
#include <string>
#include <string_view>

namespace platform {

// The text with its letters A to Z made lower case (other bytes unchanged).
std::string LowerAscii(std::string_view text);

// True for both separators the program's paths use.
constexpr bool IsPathSeparator(char c) { return c == '\\' || c == '/'; }

// Turns a program path ('\' or '/' separators, a drive letter kept as text, absolute only
// when it starts with '/', otherwise relative to the current folder) into the Linux path to
// open. Each component that exists with its exact case is kept; otherwise the entry of that
// folder that matches it without regard to letter case; otherwise the component as given.
// Empty components are dropped; a trailing separator is kept as '/'.
std::string ResolvePath(std::string_view programPath);
// ResolvePath made absolute: a relative result is taken from the current folder.
std::string AbsolutePath(std::string_view programPath);

// The absolute path of the running executable, or the one set by SetProgramPath.
const std::string &ProgramPath();
// Replaces the program path (tests); an empty text goes back to the executable's own path.
void SetProgramPath(std::string_view path);

// The configuration file name of a program path: the file name's extension replaced by
// ".INI", or ".INI" appended when the file name has none (a '.' in a folder does not count).
std::string IniPathFor(std::string_view programPath);
// IniPathFor(ProgramPath()).
std::string ProgramIniPath();

} // namespace platform
