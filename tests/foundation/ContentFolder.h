#pragma once
// A lesson folder for tests of the message box and the sounds: the current folder and the
// program's folder, with the language FR.
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "foundation/Config.h"
#include "foundation/ProgramFlags.h"
#include "platform/files/Path.h"
#include "platform/graphics/Bitmap.h"
#include "tests/support/Catalogue.h"
#include "tests/support/TempDir.h"
#include "tests/support/Tools.h"

namespace testsupport {

class ContentFolder {
public:
    ContentFolder() {
        char buffer[4096];
        if (::getcwd(buffer, sizeof buffer))
            oldCwd_ = buffer;
        (void)::chdir(dir_.path().c_str());
        platform::SetProgramPath(dir_.file("SORBANE.EXE"));
        gConfig.Store(CFG_LANGUAGE, "FR");
        gProgramFlags = 0;
        for (const char *folder : {"MSG", "MSG/FR", "BMP", "SND"})
            (void)::mkdir(dir_.file(folder).c_str(), 0777);
    }
    ~ContentFolder() {
        gProgramFlags = 0;
        platform::SetProgramPath("");
        if (!oldCwd_.empty())
            (void)::chdir(oldCwd_.c_str());
    }

    std::string Path(const std::string &relative) const { return dir_.file(relative); }
    // A catalogue written with the program's check constant.
    void Catalogue(const std::string &relative, const std::string &entries) {
        MakeCatalogue(Path(relative), "check = default\n" + entries);
    }
    // A picture of one colour.
    void Picture(const std::string &relative, int width, int height, uint32_t rgb) {
        TBitmap b(width, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                b.ScanLine(y)[x] = rgb;
        b.SaveToFile(Path(relative));
    }
    void Wave(const std::string &relative, int ms = 100) { MakeWav(Path(relative), {"--ms", std::to_string(ms)}); }

private:
    TempDir dir_;
    std::string oldCwd_;
};

} // namespace testsupport
