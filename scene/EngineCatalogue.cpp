// The engine's own catalogue VTE.MSG and the catalogues scripts read.
#include <string>

#include "foundation/CheckConstant.h"
#include "foundation/CommonCatalogue.h"
#include "foundation/Config.h"
#include "foundation/Messages.h"
#include "foundation/Product.h"
#include "foundation/ProgramFlags.h"
#include "scene/Engine.h"
#include "scene/EngineSystem.h"

namespace {

// Argument formats of the engine's messages, by number.
const char *const kVteFormats[] = {"", "", "", "", "%s %d %s %d", "%s %d %s %s %d",
                                   "%d %s %s %d", "%d %s %s %d", "", "", "", "", nullptr};

} // namespace

// Opens the engine's message catalogue for the configured language and reads texts from it, and
// also reads single messages from the catalogues scripts name. The engine's catalogue stays open
// from construction to destruction, while a script's catalogue is opened and closed within one
// call. A missing text becomes an empty string, so callers get no null pointer.
void TVTE::OpenCatalogue() {
    const std::string path =
        std::string("MSG\\") + gConfig.Get(CFG_LANGUAGE) + "\\VTE.MSG";
    vteMessages = new TMessages(nullptr, 0);
    vteMessages->debug = (gProgramFlags & FLAG_DEBUG) ? 1 : 0;
    vteMessages->Open(path.c_str(), 0);
    if (gMessages && vteMessages->state == TMessages::STATE_OPEN)
        vteMessages->CheckVersion(static_cast<int>((gMessages->header[0] >> 8) & 0xFF),
                                  static_cast<int>(gMessages->header[0] & 0xFF));
    vteMessages->checkModulus = CheckConstant();
    vteMessages->SetArgFormats(kVteFormats);
}

void TVTE::CloseCatalogue() {
    delete vteMessages;
    vteMessages = nullptr;
}

namespace scene::sys {

const char *DataRoot() { return gProduct ? gProduct->DataRoot() : ""; }

// The braces at the call site become an array with a length, so a message without arguments is
// asked for with {}.
const char *ErrorText(TVTE &engine, int n, std::initializer_list<MsgArg> args) {
    if (!engine.vteMessages)
        return "";
    const char *text = engine.vteMessages->GetTextArgs(static_cast<uint32_t>(n), args.begin(),
                                                       args.size());
    return text ? text : "";
}

bool ReadCatalogueMessage(const char *path, int n, std::string &text) {
    TMessages catalogue(nullptr, 0);
    catalogue.debug = (gProgramFlags & FLAG_DEBUG) ? 1 : 0;
    // On failure text is left as it was, which lets ReadMessage keep the script variable
    // unchanged.
    if (!catalogue.Open(path, 0) || catalogue.state != TMessages::STATE_OPEN)
        return false;
    const char *message = catalogue.GetText(static_cast<uint32_t>(n));
    // Copied before Close, so the result does not depend on the catalogue's memory. A missing
    // message still counts as success and gives an empty text.
    text = message ? message : "";
    catalogue.Close();
    return true;
}

} // namespace scene::sys
