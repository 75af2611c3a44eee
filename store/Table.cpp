/*
 * Keeps a table's path in parts and carries its operations to the record engine by file number.
 * OpenOrBuild splits the path, checks the data file and leaves the base name in path; Build and
 * OpenFile then set fileNumber, which the later operations pass to the engine. Close, Flush, Read,
 * Rewrite and Start clear lastError and run the hook before they look at fileNumber, so the hook
 * is told of calls on a closed table too. Build and Start need a key with at least one part, which
 * opening does not supply.
 */
#include "store/Table.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/files/FileSystem.h"
#include "platform/files/Path.h"

namespace {

bool IsSeparator(char c) { return platform::IsPathSeparator(c); }

// Copies a text into a fixed field; false when it does not fit.
bool CopyField(char *field, size_t size, const std::string &text) {
    // Equal sizes are refused as well, since the terminating zero needs a byte: fileName takes 255
    // characters at most.
    if (text.size() >= size)
        return false;
    std::memcpy(field, text.c_str(), text.size() + 1);
    return true;
}

} // namespace

isamCall::isamCall()
    : fileNumber(-1), drive{}, fileName{}, folder{}, path{}, dataMissing(0), openMode(0),
      lastError(0), lastMessage(nullptr), hook(nullptr), key(COMPRESS) {}

isamCall::~isamCall() { delete[] lastMessage; }

const char *isamCall::ErrorText(int errorNumber) { return IsamErrorText(errorNumber); }

// With the format "open %s" and the argument "users" the text becomes "open users : " followed by
// the error text. lastError takes over iserrno here.
const char *isamCall::ErrorMessage(const char *format, ...) {
    lastError = iserrno;
    delete[] lastMessage;
    lastMessage = nullptr;
    std::string message;
    if (format && *format) {
        char text[1025];
        va_list args;
        va_start(args, format);
        std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
        message = text;
        message += " : ";
    }
    message += ErrorText(iserrno);
    lastMessage = new char[message.size() + 1];
    std::memcpy(lastMessage, message.c_str(), message.size() + 1);
    return lastMessage;
}

void isamCall::RunHook() {
    if (hook)
        hook(fileNumber >= 0 ? 1 : 0, this);
}

// Both calls run the hook, even on a closed table, so the hook and whatever it uses must outlive
// the table.
ioIsam::~ioIsam() {
    Flush();
    Close();
}

int ioIsam::Open(const char *tablePath, int mode) { return OpenOrBuild(tablePath, 0, mode); }

int ioIsam::OpenOrBuild(const char *tablePath, int recordLength, int mode) {
    if (!tablePath || !*tablePath)
        return -1;
    openMode = mode;

    // Drive, directory, name and extension, as the runtime splits a path.
    const std::string whole(tablePath);
    size_t at = 0;
    std::string driveText;
    if (whole.size() >= 2 && whole[1] == ':') {
        driveText = whole.substr(0, 2);
        at = 2;
    }
    size_t nameStart = at;
    for (size_t i = at; i < whole.size(); ++i)
        if (IsSeparator(whole[i]))
            nameStart = i + 1;
    const std::string directory = whole.substr(at, nameStart - at);
    std::string name = whole.substr(nameStart);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        name.erase(dot);
    std::string folderText = directory;
    if (!folderText.empty() && IsSeparator(folderText.back()))
        folderText.pop_back();
    // Built from directory, which keeps its separator: for "/users.old" the folder field is empty
    // but the path is "/users.dat".
    const std::string dataPath = driveText + directory + name + ".dat";
    // All lengths are checked before the first copy, so a path that is too long leaves the earlier
    // parts in place.
    if (driveText.size() >= sizeof drive || name.size() >= sizeof fileName ||
        folderText.size() >= sizeof folder || dataPath.size() >= sizeof path)
        return -1;
    CopyField(drive, sizeof drive, driveText);
    CopyField(folder, sizeof folder, folderText);
    CopyField(fileName, sizeof fileName, name);
    CopyField(path, sizeof path, dataPath);

    const uint32_t attributes = platform::GetFileAttributes(path);
    if (attributes == platform::INVALID_FILE_ATTRIBUTES) {
        dataMissing = 1;
        if (recordLength == 0)
            return -1;
        // Create each missing folder of the path.
        const std::string p(path);
        // Starts at 1 so that a leading separator gives no empty folder name; "data/x/t.dat"
        // creates "data", then "data/x".
        for (size_t i = 1; i < p.size(); ++i) {
            if (!IsSeparator(p[i]))
                continue;
            const std::string prefix = p.substr(0, i);
            if (!platform::FileExists(prefix))
                platform::CreateFolder(prefix);
        }
    } else {
        dataMissing = 0;
        if (attributes & (platform::FILE_ATTRIBUTE_DIRECTORY | platform::FILE_ATTRIBUTE_DEVICE))
            return -1;
    }

    *std::strrchr(path, '.') = '\0'; // the base name
    // A record length builds even when the data file was found: Build erases the old file set
    // first.
    if (recordLength != 0) {
        fileNumber = Build(path, recordLength, mode);
    } else {
        fileNumber = OpenFile(path, mode);
        // Only a refused access is tried again; openMode then keeps the read-only mode, whatever
        // the second try gives.
        if (fileNumber < 0 && iserrno == EACCES) {
            // A medium that cannot be written: read-only, without lock file.
            openMode = mode + ISREADONLY;
            fileNumber = OpenFile(path, openMode);
        }
    }
    return fileNumber;
}

int ioIsam::Build(const char *baseName, int recordLength, int mode) {
    // Checked before Erase, so a table without key parts does not lose its existing files.
    if (key.partCount == 0 || !baseName)
        return -1;
    Erase(baseName);
    fileNumber = isbuild(baseName, recordLength, &key, mode);
    return fileNumber;
}

int ioIsam::OpenFile(const char *baseName, int mode) {
    Close();
    fileNumber = isopen(baseName, mode);
    return fileNumber;
}

int ioIsam::Close() {
    lastError = 0;
    RunHook();
    if (fileNumber < 0)
        return -1;
    const int result = isclose(fileNumber);
    if (result == 0)
        fileNumber = -1;
    return result;
}

int ioIsam::Erase(const char *baseName) {
    Close();
    const char *name = baseName && *baseName ? baseName : path;
    if (!*name)
        return -1;
    return iserase(name);
}

int ioIsam::Flush() {
    lastError = 0;
    RunHook();
    if (fileNumber < 0)
        return -1;
    return isflush(fileNumber);
}

int ioIsam::Start(int keyLength, char *record, int mode) {
    if (key.partCount == 0)
        return -1;
    lastError = 0;
    RunHook();
    if (fileNumber < 0)
        return -1;
    return isstart(fileNumber, &key, keyLength, record, mode);
}

int ioIsam::Read(char *record, int mode) {
    lastError = 0;
    RunHook();
    if (fileNumber < 0)
        return -1;
    return isread(fileNumber, record, mode);
}

int ioIsam::Rewrite(char *record) {
    lastError = 0;
    RunHook();
    if (fileNumber < 0)
        return -1;
    return isrewrite(fileNumber, record);
}
