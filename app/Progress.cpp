// The trainee's record, the score and history files, and the server.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/forms/ListUser.h"
#include "app/sorbane.h"
#include "foundation/BFile.h"
#include "foundation/CommonCatalogue.h"
#include "foundation/Config.h"
#include "foundation/Logerr.h"
#include "foundation/Messages.h"
#include "foundation/MsgBox.h"
#include "foundation/Product.h"
#include "foundation/ProgramFlags.h"
#include "foundation/Sound.h"
#include "foundation/TextUtil.h"
#include "platform/files/Clock.h"
#include "platform/files/FileSystem.h"
#include "platform/files/Path.h"
#include "platform/files/SystemBox.h"
#include "store/RemoteTable.h"
#include "store/Table.h"

namespace {

constexpr uint32_t MSG_STOP = 33, MSG_SCORE_FILE = 78, MSG_SCORE_CAPTION = 76, MSG_NO_SERVER = 81,
                   MSG_FETCHING = 82, MSG_SENDING = 83;
constexpr int kRecordSize = UserRecord::kSize;
constexpr int kScoreOpenWrite = 144, kScoreOpenRead = 160, kShare = 64;

// A trainee preset by the command line's s option leaves no trace in the tables or score files,
// and nothing is written when running from CD.
bool WritesProgress() { return !(gProgramFlags & FLAG_PRESET_USER) && !gRunningFromCD; }

std::string Common(uint32_t n) { return gMessages ? gMessages->GetText(n) : std::string(); }

// Appends the value lowest byte first, whatever the machine's own order: 258 becomes 02 01 00 00.
// GetInt32 is its inverse.
void PutInt32(std::vector<char> &out, int32_t value) {
    const uint32_t v = static_cast<uint32_t>(value);
    for (int b = 0; b < 4; ++b)
        out.push_back(static_cast<char>(v >> (8 * b)));
}

int32_t GetInt32(const unsigned char *p) {
    return static_cast<int32_t>(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                                uint32_t(p[3]) << 24);
}

// The arrays of the score file, in their order: 2 + 2 values, then six arrays of n.
std::vector<int32_t *> ScoreLayout(UserLog &log) {
    // This order is the file format. SaveScore and RestoreScore both walk it, and
    // UserLog::ReadScore reads the same sequence, so a change here must be made there too.
    return {log.Result, log.Points, log.Penalty, log.Seconds, log.Visits, log.Status};
}

} // namespace

std::string TableFolder(const isamCall *table) {
    return table ? std::string(table->Drive()) + table->Folder() : std::string();
}

// Turns a local path into the server's form: "?:" followed by the components, joined by
// backslashes. With the course in /course, both "/course/DATA/USERS" and "./DATA/USERS" become
// "?:\DATA\USERS".
std::string ServerName(const std::string &localPath) {
    std::string path = localPath;
    if (!path.empty() && path[0] == '/') {
        // An absolute path counts from the course folder when it lies inside it.
        char cwd[4096];
        if (::getcwd(cwd, sizeof cwd)) {
            const std::string base = platform::ResolvePath(cwd);
            const std::string full = platform::ResolvePath(path);
            // The separator after the base must match too, otherwise a neighbour such as /course2
            // would pass for a folder inside /course.
            if (full.compare(0, base.size(), base) == 0 && full.size() > base.size() && full[base.size()] == '/')
                path = full.substr(base.size() + 1);
        }
    }
    std::string name = "?:";
    size_t at = 0;
    bool first = true;
    // The bound includes path.size() so that an empty path or a trailing separator ends the loop
    // through an empty component, which is skipped; an empty path gives just "?:".
    while (at <= path.size()) {
        size_t end = at;
        while (end < path.size() && !platform::IsPathSeparator(path[end]))
            ++end;
        const std::string component = path.substr(at, end - at);
        at = end + 1;
        // Only the first component can be a drive; "C:" is dropped because the name already begins
        // with "?:".
        const bool drive = first && component.size() == 2 && component[1] == ':';
        first = false;
        if (component.empty() || component == "." || drive)
            continue;
        name += "\\" + component;
    }
    return name;
}

void TSorWin::WriteHistory(const char *format, ...) {
    if ((gProgramFlags & (FLAG_AUTO | FLAG_PRESET_USER)) || !gHistoryFile || !gHistoryFile->IsOpen())
        return;
    char line[2049];
    va_list args;
    va_start(args, format);
    // The buffer bounds the line: text beyond 2048 characters is cut, and the result is still
    // terminated.
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    // Written through at once: a line is on disk even if the program is ended next.
    if (gHistoryFile->Write(line, 1, static_cast<int32_t>(std::strlen(line))))
        gHistoryFile->Flush();
}

// Updates the trainee's row on the server, when there is one, and in the local table. The two are
// independent, so a failure in one does not stop the other.
void TSorWin::SaveUserRecord() {
    if (!WritesProgress())
        return;
    UserRecord record = CurrentUser;
    record.TrainingLog = nullptr;
    if (ServerTable) {
        UserRecord copy = record;
        // The row is looked up by group and user number, then read before it is rewritten. The
        // read lands in copy, so the new values in record are kept for the rewrite. A negative
        // result from either call leaves the row as it was.
        ServerTable->Key().Preset(1);
        if (ServerTable->Start(0, copy.Data(), kRecordSize, ISEQUAL) >= 0 &&
            ServerTable->Read(copy.Data(), kRecordSize, ISEQUAL) >= 0)
            ServerTable->RewriteCurrent(record.Data(), kRecordSize);
    }
    if (gUserTable) {
        UserRecord copy = record;
        gUserTable->Key().Preset(1);
        if (gUserTable->Start(0, copy.Data(), ISEQUAL) >= 0 && gUserTable->Read(copy.Data(), ISEQUAL) >= 0)
            gUserTable->Rewrite(record.Data());
    }
}

std::string TSorWin::ScoreFilePath() const {
    char path[600];
    // User 7 of group 2 gets SCO007.002 in the folder of the USERS table. The numbers are padded
    // to three digits, not cut to them.
    std::snprintf(path, sizeof path, "%s\\SCO%03d.%03d", TableFolder(gUserTable).c_str(), CurrentUser.UserNo(),
                  CurrentUser.GroupNo());
    return path;
}

std::string TSorWin::HistoryFilePath() const {
    char path[600];
    // Same naming as the score file, but placed in the folder of the GROUP table.
    std::snprintf(path, sizeof path, "%s\\HST%03d.%03d", TableFolder(gGroupTable).c_str(), CurrentUser.UserNo(),
                  CurrentUser.GroupNo());
    return path;
}

// Tells the trainee which file failed; without a catalogue the path alone is shown. The trace line
// adds the step count and the slot limit, because a count outside 1 to 1023 also ends up here.
void TSorWin::ScoreFileFailed(const char *direction, const std::string &path, const char *trace) {
    const int n = CurrentUser.TotalSteps();
    const std::string text = gMessages ? gMessages->GetText(MSG_SCORE_FILE, direction, path) : path;
    WinBox->Execute(text.c_str(), Common(MSG_SCORE_CAPTION).c_str(), 3, 16, 0, nullptr);
    if ((gProgramFlags & FLAG_TRACE) && TraceLog)
        TraceLog->Printf("%s %d %d", trace, n, UserLog::kSlots); // the log ends the line
}

// The score file is written beside itself and renamed over the old one, so it is always
// either the old file or the new one, whole.
void TSorWin::SaveScore() {
    if (!WritesProgress())
        return;
    UserLog *log = CurrentUser.TrainingLog;
    const std::string path = ScoreFilePath();
    const int n = CurrentUser.TotalSteps();
    bool saved = false;
    // The count must lie between 1 and 1023. Without a log or with a count outside that range no
    // file is touched, and the failure is still reported below.
    if (log && n > 0 && n < UserLog::kSlots) {
        std::vector<char> bytes;
        // Four leading values take 16 bytes and six arrays of n values take 24 * n, so 10 steps
        // make 256 bytes.
        bytes.reserve(16 + 24 * static_cast<size_t>(n));
        for (int32_t v : {log->StepsPerLevel[0], log->StepsPerLevel[1], log->LevelState[0], log->LevelState[1]})
            PutInt32(bytes, v);
        for (int32_t *array : ScoreLayout(*log))
            for (int s = 0; s < n; ++s)
                PutInt32(bytes, array[s]);
        const std::string temporary = path + "~";
        TBFile &file = *log->ScoreFileObject;
        if (file.Open(temporary.c_str(), kScoreOpenWrite, kShare)) {
            const bool written = file.Write(bytes.data(), 1, static_cast<int32_t>(bytes.size())) && file.Flush();
            // Closed whether or not the write worked, and before the rename, so that the complete
            // file is what takes the old one's place. A failed close counts as a failed save and
            // the temporary file is removed.
            const bool closed = file.Close();
            const std::string from = platform::ResolvePath(temporary);
            if (written && closed && std::rename(from.c_str(), platform::ResolvePath(path).c_str()) == 0)
                saved = true;
            else
                platform::DeleteFile(from);
        }
    }
    if (!saved)
        ScoreFileFailed("wr", path, ">saveScore>");
}

void TSorWin::RestoreScore() {
    // Unlike saving, reading is not barred for a preset trainee: only running from CD skips it.
    if (gRunningFromCD)
        return;
    UserLog *log = CurrentUser.TrainingLog;
    const std::string path = ScoreFilePath();
    const int n = CurrentUser.TotalSteps();
    bool read = false;
    if (log && n > 0 && n < UserLog::kSlots) {
        TBFile &file = *log->ScoreFileObject;
        if (file.Open(path.c_str(), kScoreOpenRead, kShare)) {
            std::vector<unsigned char> bytes(16 + 24 * static_cast<size_t>(n));
            const int32_t got = file.Read(bytes.data(), 1, static_cast<int32_t>(bytes.size()));
            file.Close();
            // What the file holds fills the arrays in order; a short file leaves the rest.
            std::vector<int32_t *> targets = {&log->StepsPerLevel[0], &log->StepsPerLevel[1], &log->LevelState[0],
                                              &log->LevelState[1]};
            for (int32_t *array : ScoreLayout(*log))
                for (int s = 0; s < n; ++s)
                    targets.push_back(array + s);
            // Only whole values are taken: 18 bytes read give four values, and the last two bytes
            // are ignored.
            for (size_t k = 0; k < targets.size() && 4 * k + 4 <= static_cast<size_t>(got); ++k)
                *targets[k] = GetInt32(bytes.data() + 4 * k);
            read = true;
        }
    }
    if (!read)
        ScoreFileFailed("rd", path, ">restoreScore>");
}

bool TSorWin::ConnectServer() {
    ServerTable = nullptr;
    const char *address = gConfig[CFG_IPSERV];
    if (std::strcmp(address, "127.0.0.1") == 0)
        return true;
    ServerTable = new rmIsam(address, std::atoi(gConfig[CFG_IPPORT]), 10000);
    const char *title = gProduct && gProduct->title.Count() > 0 ? gProduct->title.At(0) : "";
    if (!ServerTable->Connect()) {
        const std::string text = gMessages ? gMessages->GetText(MSG_NO_SERVER, address, std::atoi(gConfig[CFG_IPPORT]))
                                           : std::string(address);
        platform::ShowSystemBox(text.c_str(), title, platform::BOX_ICON_ERROR, platform::BOX_OK);
        return false;
    }
    std::string product = gProduct && gProduct->fileName.Count() > 0 ? gProduct->fileName.At(0) : "";
    // Cuts at the first dot; a name without one is kept whole, since find then returns npos.
    product = product.substr(0, product.find('.'));
    for (const char *table : {"GROUP", "USERS"}) {
        char path[700];
        std::snprintf(path, sizeof path, "%s\\%s\\%s\\%s", gProduct ? gProduct->DataRoot() : "", product.c_str(),
                      gConfig[CFG_LANGUAGE], table);
        std::string folder = path;
        // Keeps everything up to and including the last backslash, because the entries found carry
        // only their names.
        folder.erase(folder.rfind('\\') + 1);
        for (const platform::FoundEntry &entry : platform::FindEntries(std::string(path) + ".*", 0)) {
            const std::string local = folder + entry.name;
            StatusBar->SetSimpleText(gMessages ? gMessages->GetText(MSG_FETCHING, local) : local);
            StatusBar->Repaint();
            ServerTable->GetFile(local.c_str(), ServerName(local).c_str());
        }
    }
    StatusBar->SetSimpleText("");
    return true;
}

// The server's USERS table for this training: the program names itself and the trainee,
// then opens the table. False (after the system error box) when the server refuses.
bool TSorWin::OpenServerUsers() {
    char ident[63] = {};
    char group[GroupRecord::kGroupNameWidth + 1], user[UserRecord::kUserNameWidth + 1];
    CurrentGroup.GroupName(group, sizeof group);
    CurrentUser.UserName(user, sizeof user);
    const char *title = gProduct && gProduct->title.Count() > 0 ? gProduct->title.At(0) : "";
    // Three texts of at most 20 characters, each ended by a zero byte.
    const char *texts[] = {title, group, user};
    // Text t starts at 21 * t, so at 0, 21 and 42, which fills the 63 bytes exactly. At most 20
    // bytes are copied and the zeroed array supplies the end of each text.
    for (int t = 0; t < 3; ++t)
        std::memcpy(ident + 21 * t, texts[t], std::min<size_t>(std::strlen(texts[t]), 20));
    ServerTable->SendText(ident);
    const std::string name = ServerName(gUserTable ? gUserTable->Path() : "USERS");
    if (ServerTable->Open(name.c_str(), 0x802) < 0) {
        const int error = ServerTable->Packet().error;
        ShowSystemError(name.c_str(), error > 0 ? error : 2);
        return false;
    }
    return true;
}

// A step left before it was finished: its time is counted and it plays again at the next
// start. A second try stays on its step (it resumes as a second try), and a closed step that
// was being played again is not stepped back over.
void TSorWin::SaveUnfinishedStep() {
    UserLog *log = CurrentUser.TrainingLog;
    const int i = StepSlot();
    // The slot is taken and its time added before MoveStep, which may change the current step. A
    // negative slot means there is no step to charge.
    if (i >= 0)
        log->Seconds[i] += static_cast<int32_t>(platform::WallTime()) - CurrentUser.StepStart();
    const bool answered = i >= 0 && log->Result[i] != -1;
    // Stepping back comes before the two saves, so that they store the position to resume from.
    if (CurrentUser.RetryState() == 0 && !answered)
        MoveStep(2, false);
    SaveUserRecord();
    SaveScore();
}

void TSorWin::SaveOnClose() {
    // BitBtn2Click sets this mark once it has saved and freed the log, so nothing is left to do
    // here.
    if (UsrList->Tag == -1)
        return;
    // BitBtn5 shown but disabled is taken as the sign that a step is under way.
    if (BitBtn5->Visible() && !BitBtn5->Enabled() && CurrentUser.TrainingLog)
        SaveUnfinishedStep();
    // The log goes last, since SaveScore writes through the file object that it owns.
    CurrentUser.FreeLog();
}

void TSorWin::BitBtn2Click(TObject *) {
    // Drops the leading character of the menu caption: "&Quit" gives "Quit". The empty case is
    // split off because substr(1) would throw on it.
    const std::string caption = Quit->Caption().empty() ? std::string() : Quit->Caption().substr(1);
    if (WinBox->Execute(Common(MSG_STOP).c_str(), caption.c_str(), 8, 32, 0, nullptr) != mrYes)
        return;
    PlaySoundNumber(SND_STOP, 1);
    if (BitBtn5->Visible() && !BitBtn5->Enabled() && CurrentUser.TrainingLog)
        SaveUnfinishedStep();
    CurrentUser.FreeLog();
    UsrList->Tag = -1;

    if (ServerTable) {
        // Flushed first so that the file sent below holds every line written so far.
        if (gHistoryFile)
            gHistoryFile->Flush();
        // The log is already freed, which also closed its score file. Both paths are still
        // available, as they depend only on the numbers in CurrentUser and the table folders.
        for (const std::string &local : {ScoreFilePath(), HistoryFilePath()}) {
            StatusBar->SetSimplePanel(true);
            StatusBar->SetSimpleText(gMessages ? gMessages->GetText(MSG_SENDING, local) : local);
            StatusBar->Repaint();
            ServerTable->SendFile(ServerName(local).c_str(), local.c_str());
        }
    }
    Config->SetVisible(false);
    CommencerClick(nullptr);
}
