#pragma once
// Running programs, and the content writers under tools/, from tests.
#include <string>
#include <vector>

namespace testsupport {

struct ToolRun {
    int status = -1;    // exit status; -1 when the program did not run or ended by a signal
    std::string output; // what it wrote on standard output
    std::string errors; // what it wrote on standard error
};
using ToolResult = ToolRun;

// Runs args[0] with the rest as its arguments and waits for it, capturing both outputs.
ToolRun RunProgram(const std::vector<std::string> &args);
// Runs tools/<name>/<name> with the arguments.
ToolRun RunTool(const std::string &name, const std::vector<std::string> &args);
// The same with `source` written to `input` first (a failed write gives status -1).
ToolRun RunToolOn(const std::string &name, const std::string &input, const std::string &source,
                  const std::vector<std::string> &args);

// A BMP file at `output` from a bmpwrite source (with damage switches); fails the current
// test when the tool fails. Returns `output`.
std::string MakeBmp(const std::string &output, const std::string &source,
                    const std::vector<std::string> &damages = {});
// A WAV file at `output` from wavwrite switches ("--ms", "100" ...). Returns `output`.
std::string MakeWav(const std::string &output, const std::vector<std::string> &switches = {});

} // namespace testsupport
