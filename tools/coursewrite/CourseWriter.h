#pragma once
#include <string>
#include <vector>

// Builds a course folder from readable source folders (see kUsage for the format).
namespace coursewrite {

extern const char kUsage[];

// Builds `output` from the source folders, later ones adding to and replacing files of
// earlier ones. The course is made in a scratch folder beside `output` and put in place only
// when every file was written; false with a message naming the file on the first fault.
// `wavwrite` is the path of the wavwrite program.
bool BuildCourse(const std::vector<std::string> &sources, const std::string &output,
                 const std::string &wavwrite, std::string &error);

} // namespace coursewrite
