#pragma once
#include <string>

namespace isam {

// Checks a file set: key order in every index, that leaves point at live slots and every
// live record is indexed once, that the free lists are disjoint from the trees and hold
// deleted records only, and that the last numbers match the file sizes. Returns the number
// of problems found (each one a line in *report), or -1 when the set cannot be opened.
int CheckFileSet(const std::string &base, std::string *report);

} // namespace isam
