/*
 * Turns a sound name or catalogue number into a WAV path and hands it to the system player.
 * PlaySoundNumber looks the name up and passes it to PlayWave, which tests for the file first.
 * Error boxes appear only with FLAG_DEBUG set; otherwise a failure is just a false result.
 */
#include "foundation/Sound.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/CheckConstant.h"
#include "foundation/Messages.h"
#include "foundation/ProgramFlags.h"
#include "platform/files/FileSystem.h"
#include "platform/forms/Forms.h"
#include "platform/media/Sound.h"

namespace {

const char kSoundCatalogue[] = "MSG\\SND.MSG";

// The existence test of a wave file; errno tells why it failed.
bool WaveExists(const std::string &path) {
    errno = 0;
    if (platform::FileExists(path))
        return true;
    // The test can fail without setting errno; ENOENT then gives strerror a real reason to print.
    if (errno == 0)
        errno = ENOENT;
    return false;
}

} // namespace

bool PlayWave(const char *name, uint32_t flags) {
    if (!name || (gProgramFlags & FLAG_SILENT))
        return sndPlaySoundA(nullptr, SND_ASYNC);
    std::string path = std::string("SND\\") + name + ".WAV";
    if (WaveExists(path))
        return sndPlaySoundA(path.c_str(), flags);
    // Copied at once, since opening the catalogue below can overwrite errno.
    int error = errno;
    if (!(gProgramFlags & FLAG_DEBUG))
        return false;
    std::string text, caption;
    TMessages sounds(kSoundCatalogue, 0);
    if (sounds.state == TMessages::STATE_OPEN) {
        text = sounds.GetText(SND_MISSING_WAVE, path.c_str());
        text += "\n";
        text += std::strerror(error);
        caption = sounds.GetText(SND_CAPTION);
    } else {
        text = std::strerror(error);
        caption = path;
    }
    Application->MessageBox(text.c_str(), caption.c_str(), MB_OK | MB_ICONERROR);
    return false;
}

bool PlaySoundNumber(uint32_t n, uint32_t flags) {
    TMessages sounds(kSoundCatalogue, 0);
    if (sounds.state != TMessages::STATE_OPEN)
        return false;
    sounds.checkModulus = CheckConstant();
    // Valid numbers run from 0 to messageCount - 1; a number equal to the count already leads to
    // the bad-number box.
    if (n < sounds.messageCount) {
        std::string name = sounds.GetText(n);
        return PlayWave(name.c_str(), flags);
    }
    if (gProgramFlags & FLAG_DEBUG) {
        std::string text = sounds.GetText(SND_BAD_NUMBER);
        std::string caption = sounds.GetText(SND_CAPTION);
        Application->MessageBox(text.c_str(), caption.c_str(), MB_OK | MB_ICONERROR);
    }
    return false;
}
