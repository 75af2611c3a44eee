#pragma once
// Video clips for tests, written by tools/clipwrite, and where a clip's pictures show.
#include <string>
#include <vector>

class TControl;
class TCustomForm;

namespace testsupport {

// An AVI clip at `output` from clipwrite switches ("--codec", "cinepak" ...); fails the
// current test when the tool fails. Returns `output`.
std::string MakeClip(const std::string &output, const std::vector<std::string> &switches = {});

// Whether two colours ($00BBGGRR or $00RRGGBB alike) differ by at most `slack` in each byte
// (lossy codecs shift solid colours a little).
bool Near(unsigned a, unsigned b, unsigned slack = 12);

} // namespace testsupport
