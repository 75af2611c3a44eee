// The settings dialog's menu item and the language switch.
#include <cerrno>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/forms/ListUser.h"
#include "app/forms/UserOpt.h"
#include "app/sorbane.h"
#include "foundation/CommonCatalogue.h"
#include "foundation/Config.h"
#include "foundation/Messages.h"
#include "foundation/TextUtil.h"
#include "platform/files/Errors.h"
#include "platform/files/FileSystem.h"
#include "platform/files/Path.h"

namespace {

// Replaces the value of every "Language=" line of a configuration file's bytes (the key's
// letter case ignored, as the reader does), or adds the line at the end; every other byte
// stays as it was.
std::string WithLanguage(const std::string &text, const std::string &code) {
    const std::string key = gConfigKeys[CFG_LANGUAGE];
    std::string out;
    bool found = false;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        end = end == std::string::npos ? text.size() : end + 1;
        std::string line = text.substr(at, end - at);
        if (line.size() >= key.size() && strncasecmp(line.c_str(), key.c_str(), key.size()) == 0) {
            size_t valueEnd = line.size();
            if (valueEnd > 0 && line[valueEnd - 1] == '\n')
                --valueEnd;
            if (valueEnd > key.size() && line[valueEnd - 1] == '\r')
                --valueEnd;
            line = line.substr(0, key.size()) + code + line.substr(valueEnd);
            found = true;
        }
        out += line;
        at = end;
    }
    if (!found) {
        if (!out.empty() && out.back() != '\n')
            out += "\r\n";
        out += key + code + "\r\n";
    }
    return out;
}

enum class Written { Yes, ReadOnlyMedium, Failed };

// Writes the new language into the program's configuration file.
Written WriteLanguage(const std::string &path, const std::string &code) {
    // Read-only by its permission bits (whoever runs the program, root included).
    if (platform::IsReadOnly(path)) {
        platform::SetLastError(platform::ERROR_ACCESS_DENIED);
        return Written::Failed;
    }
    const std::string real = platform::ResolvePath(path);
    int fd = ::open(real.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        platform::SetLastErrorFromErrno(err);
        return err == EROFS ? Written::ReadOnlyMedium : Written::Failed;
    }
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<size_t>(n));
    bool ok = n == 0;
    if (ok) {
        const std::string out = WithLanguage(text, code);
        ok = ::ftruncate(fd, 0) == 0;
        size_t done = 0;
        while (ok && done < out.size()) {
            ssize_t w = ::pwrite(fd, out.data() + done, out.size() - done, static_cast<off_t>(done));
            if (w <= 0)
                ok = false;
            else
                done += static_cast<size_t>(w);
        }
    }
    if (!ok)
        platform::SetLastErrorFromErrno(errno);
    ::close(fd);
    return ok ? Written::Yes : Written::Failed;
}

} // namespace

void TSorWin::ConfigClick(TObject *) {
    UserOption->Group = CurrentGroup.GroupNo();
    UserOption->User = CurrentUser.UserNo();
    if (UserOption->ShowModal() == mrOk)
        MoveStep(1, true);
}

void TSorWin::LanguageItemClick(TObject *Sender) {
    auto *item = dynamic_cast<TMenuItem *>(Sender);
    if (!item)
        return;
    const std::string &caption = item->Caption();
    const size_t open = caption.find('('), close = caption.find(')');
    const size_t start = open == std::string::npos ? 0 : open + 1;
    const std::string code =
        close == std::string::npos || close < start ? std::string() : caption.substr(start, close - start);
    if (code == gConfig[CFG_LANGUAGE] || !IsSafeName(code))
        return;
    // Only the Language= line of the program's file changes; from a CD-ROM or another
    // read-only medium nothing is written and the switch holds for this run.
    const std::string path = platform::ProgramIniPath();
    const Written written = gRunningFromCD ? Written::ReadOnlyMedium : WriteLanguage(path, code);
    if (written == Written::Failed)
        ShowSystemError(path.c_str(), static_cast<int>(platform::GetLastError()));
    else
        gConfig.Store(CFG_LANGUAGE, code.c_str());
    LoadCommonMessages();
    // The new catalogue starts without the message numbers: the check mark says again.
    if (gMessages && Messages->Checked())
        gMessages->options |= TMessages::OPT_SHOW_NUMBERS;
    FormShow(this);
    if (UsrList)
        UsrList->FormShow(UsrList);
}
