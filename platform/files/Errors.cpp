/*
 * Translates errno values from Linux calls into Windows error codes, keeps one such code per
 * thread, and turns codes into English text. A caller passes errno to SetLastErrorFromErrno right
 * after the failing call, the switch in ErrorFromErrno picks the code, and GetLastError reads it
 * back later on the same thread. Text lookup is separate: it works on a code passed in and never
 * touches the stored one.
 */
#include "platform/files/Errors.h"

#include <cerrno>

namespace platform {

namespace {

struct ErrorEntry {
    uint32_t code;
    const char *text;
};

// Searched from top to bottom by ErrorText, so order matters only if a code were listed twice: the
// first entry would win. A new code needs a row here before it has a text.
constexpr ErrorEntry kErrorTexts[] = {
    {ERROR_SUCCESS, "The operation completed successfully."},
    {ERROR_INVALID_FUNCTION, "Incorrect function."},
    {ERROR_FILE_NOT_FOUND, "The system cannot find the file specified."},
    {ERROR_PATH_NOT_FOUND, "The system cannot find the path specified."},
    {ERROR_TOO_MANY_OPEN_FILES, "The system cannot open the file."},
    {ERROR_ACCESS_DENIED, "Access is denied."},
    {ERROR_INVALID_HANDLE, "The handle is invalid."},
    {ERROR_NOT_ENOUGH_MEMORY, "Not enough storage is available to process this command."},
    {ERROR_INVALID_DATA, "The data is invalid."},
    {ERROR_OUTOFMEMORY, "Not enough storage is available to complete this operation."},
    {ERROR_NOT_SAME_DEVICE, "The system cannot move the file to a different disk drive."},
    {ERROR_NO_MORE_FILES, "There are no more files."},
    {ERROR_WRITE_PROTECT, "The media is write protected."},
    {ERROR_NOT_READY, "The device is not ready."},
    {ERROR_WRITE_FAULT, "The system cannot write to the specified device."},
    {ERROR_READ_FAULT, "The system cannot read from the specified device."},
    {ERROR_GEN_FAILURE, "A device attached to the system is not functioning."},
    {ERROR_SHARING_VIOLATION,
     "The process cannot access the file because it is being used by another process."},
    {ERROR_LOCK_VIOLATION, "The process cannot access the file because another process has "
                           "locked a portion of the file."},
    {ERROR_HANDLE_DISK_FULL, "The disk is full."},
    {ERROR_FILE_EXISTS, "The file exists."},
    {ERROR_INVALID_PARAMETER, "The parameter is incorrect."},
    {ERROR_BROKEN_PIPE, "The pipe has been ended."},
    {ERROR_DISK_FULL, "There is not enough space on the disk."},
    {ERROR_INVALID_NAME, "The filename, directory name, or volume label syntax is incorrect."},
    {ERROR_DIR_NOT_EMPTY, "The directory is not empty."},
    {ERROR_ALREADY_EXISTS, "Cannot create a file when that file already exists."},
    {ERROR_FILENAME_EXCED_RANGE, "The filename or extension is too long."},
    {ERROR_DIRECTORY, "The directory name is invalid."},
    {ERROR_IO_DEVICE, "The request could not be performed because of an I/O device error."},
};

// Each thread has its own copy that starts at ERROR_SUCCESS, so a failure on one thread cannot
// overwrite the code another is about to read. Reading does not reset it.
thread_local uint32_t tLastError = ERROR_SUCCESS;

} // namespace

// An unlisted code gives an empty string rather than an error, so callers that show the text need
// their own fallback, such as the number.
std::string ErrorText(uint32_t code) {
    for (const ErrorEntry &e : kErrorTexts)
        if (e.code == code)
            return e.text;
    return std::string();
}

// Several errno values share one code, so the mapping cannot be reversed: ENOSPC, EFBIG and EDQUOT
// all become 112.
uint32_t ErrorFromErrno(int err) {
    switch (err) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case EACCES:
    case EPERM:
    case EISDIR: return ERROR_ACCESS_DENIED;
    case EBADF: return ERROR_INVALID_HANDLE;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EXDEV: return ERROR_NOT_SAME_DEVICE;
    case EROFS: return ERROR_WRITE_PROTECT;
    case EBUSY:
    case ETXTBSY: return ERROR_SHARING_VIOLATION;
    case EAGAIN: return ERROR_LOCK_VIOLATION;
    case EEXIST: return ERROR_FILE_EXISTS;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case EPIPE: return ERROR_BROKEN_PIPE;
    case ENOSPC:
    case EFBIG:
    case EDQUOT: return ERROR_DISK_FULL;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case ENXIO:
    case ENODEV: return ERROR_NOT_READY;
    case EIO: return ERROR_IO_DEVICE;
    // An errno without a case still becomes a failure code, 31, so an unknown error can never be
    // taken for ERROR_SUCCESS.
    default: return ERROR_GEN_FAILURE;
    }
}

uint32_t GetLastError() { return tLastError; }
void SetLastError(uint32_t code) { tLastError = code; }
// For ENOENT this stores 2 and returns 2, which lets a caller record and use the code in one step.
// Passing 0 stores ERROR_SUCCESS.
uint32_t SetLastErrorFromErrno(int err) {
    tLastError = ErrorFromErrno(err);
    return tLastError;
}

} // namespace platform
