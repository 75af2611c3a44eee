// The program's entry: the display, then the forms in their order and the loop.
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "app/Program.h"
#include "app/sorbane.h"
#include "platform/files/Path.h"
#include "platform/forms/Forms.h"
#include "platform/testing/Remote.h"

int main(int argc, char **argv) {
    // The program's INI and catalogues are found from its path: a course folder can name
    // the path the program stands for (as if it were installed there).
    if (const char *path = std::getenv("SORBANE_PROGRAM_PATH"); path && *path)
        platform::SetProgramPath(path);
    SetCommandLine(std::vector<std::string>(argv, argv + argc));
    int in = -1, out = -1;
    if (platform::testing::RemoteRequested(in, out)) {
        // Driven by a test through a pipe: the headless screen and the virtual clock.
        int status = 0;
        {
            platform::testing::Driver driver;
            status = platform::testing::ServeRemote(driver, in, out, [] { return StartProgram(); });
        }
        ExitMainUnit();
        return status;
    }
    try {
        Application->Initialize();
    } catch (const std::exception &e) {
        std::fprintf(stderr,
                     "sorbane: no display could be opened (%s).\n"
                     "The program needs a display; without one, xvfb-run gives it a virtual one:\n"
                     "  xvfb-run %s\n",
                     e.what(), argv[0]);
        return 1;
    }
    int status = WinMain();
    platform::ShutdownApplication();
    ExitMainUnit();
    return status;
}
