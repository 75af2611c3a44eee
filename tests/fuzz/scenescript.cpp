// Arbitrary bytes as a compiled scene script: read instruction by instruction, then played by
// the engine on a headless host for a bounded number of ticks.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Config.h"
#include "foundation/TextUtil.h"
#include "platform/files/SystemBox.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/forms/Forms.h"
#include "platform/testing/Driver.h"
#include "scene/Engine.h"
#include "scene/Instructions.h"

namespace {

constexpr int kTicks = 200;

struct Host {
    Host() {
        // The runner works in a scratch folder of its own.
        ::mkdir("LDE", 0755);
        ::mkdir("BMP", 0755);
        gConfig.Store(CFG_LANGUAGE, "FR");
        platform::SetSystemBoxPresenter(
            [](const char *, const char *, uint32_t, uint32_t) { return 1; });
        form = NewForm<TForm>(Application);
        form->SetBounds(0, 0, 320, 240);
        image = new TImage(form);
        image->SetParent(form);
        image->SetBounds(0, 0, 320, 240);
        image->Picture()->Bitmap()->SetSize(320, 240);
        panel = new TPanel(form);
        panel->SetParent(form);
        form->Show();
        engine = std::make_unique<TVTE>();
        engine->SetHosts(form, panel, nullptr, image);
        char *cwd = ::getcwd(nullptr, 0);
        path = std::string(cwd ? cwd : ".") + "/LDE/F";
        std::free(cwd);
    }

    platform::testing::Driver driver;
    TForm *form = nullptr;
    TImage *image = nullptr;
    TPanel *panel = nullptr;
    std::unique_ptr<TVTE> engine;
    std::string path;
};

// Code 46 saves pictures to paths the script names: not run here.
bool Saves(const uint8_t *data, size_t size) {
    for (size_t i = 0; i + 1 < size; ++i)
        if (data[i] == scene::CMD_SAVETOFILE && data[i + 1] == 0)
            return true;
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static Host *host = new Host; // lives for the whole run
    if (Saves(data, size))
        return 0;

    // The reader alone, over an exact-size copy.
    std::vector<uint8_t> copy(data, data + size);
    TArray<char *> variables(10);
    variables.Insert(0, NewText("12"));
    variables.Insert(1, NewText("-7.5"));
    scene::SceneInstruction in;
    const uint8_t *cursor = copy.data();
    const uint8_t *end = copy.data() + copy.size();
    for (int n = 0; n < 100000 && scene::ReadInstruction(cursor, end, variables, in, true); ++n) {
    }
    FreeTexts(variables);

    // The engine playing it.
    FILE *out = std::fopen(host->path.c_str(), "wb");
    if (!out)
        return 0;
    std::fwrite(data, 1, size, out);
    std::fclose(out);
    TVTE &engine = *host->engine;
    engine.Reset();
    engine.ResizeBackground(320, 240, 0xFFFFFF);
    engine.OpenScript(host->path.c_str(), -1);
    for (int tick = 0; tick < kTicks; ++tick) {
        host->driver.Clock().Set(host->driver.Clock().Milliseconds() + 50);
        engine.OnTimer(nullptr);
    }
    engine.Reset();
    host->driver.ClearLogs();
    return 0;
}
