// Arbitrary bytes as a configuration file, as Flag= words and as field records.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "foundation/Config.h"
#include "foundation/Logerr.h"
#include "foundation/TextUtil.h"

namespace {

// In the current folder, which the fuzz runner makes and removes.
const std::string &ScratchPath() {
    static const std::string path = "textfile-" + std::to_string(::getpid()) + ".tmp";
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string &path = ScratchPath();
    FILE *out = std::fopen(path.c_str(), "wb");
    if (!out)
        return 0;
    std::fwrite(data, 1, size, out);
    std::fclose(out);

    Config config;
    TLogerr reader(path.c_str(), 32, '\n');
    if (reader.Opened()) {
        std::vector<char> line(static_cast<size_t>(reader.LongestLine()) + 1);
        while (reader.ReadLine(line.data(), 0))
            if (line[0])
                ParseIniLine(config, line.data());
        for (int n = reader.LineCount(); n >= 1; n -= 7)
            reader.ReadLine(line.data(), n);
    }

    const std::string text(reinterpret_cast<const char *>(data), size);
    const char *c = text.c_str(); // stops at the first NUL, as the program's texts do
    TArray<char *> words(10);
    SplitChar(words, c, ' ');
    ResetOptionParsers();
    for (int i = 0; i < 64 && GetOptList(words, "r:x:SDiwCtgbeV?") != -1; ++i) {
    }
    FreeTexts(words);
    SplitFields(words, c, '[');
    FreeTexts(words);
    SplitAt(words, c, ';');
    FreeTexts(words);
    SplitText(words, c, "\n## ");
    FreeTexts(words);
    FieldIndex(c, "S01", '[', 0);
    GetField(c, 3, '#', '#');
    HexToInt(c, 0);
    config.Set(CFG_FLAG, "%s", c);
    return 0;
}
