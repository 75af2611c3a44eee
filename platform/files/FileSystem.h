#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Files and folders by program path (see Path.h); failures set the last error (Errors.h).
namespace platform {

constexpr uint32_t FILE_ATTRIBUTE_READONLY = 0x01;
constexpr uint32_t FILE_ATTRIBUTE_HIDDEN = 0x02;
constexpr uint32_t FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr uint32_t FILE_ATTRIBUTE_DEVICE = 0x40; // anything that is neither file nor folder
constexpr uint32_t FILE_ATTRIBUTE_NORMAL = 0x80;
constexpr uint32_t INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;

// The attributes of a file or folder, INVALID_FILE_ATTRIBUTES when it does not exist.
// Read-only comes from the permission bits that apply to the caller (the owner's for root),
// never from access(); Linux has no hidden attribute.
uint32_t GetFileAttributes(std::string_view path);
// Read-only set: every write bit is cleared; clear: the owner's write bit is set.
// Other attributes have no meaning here. False when the file does not exist.
bool SetFileAttributes(std::string_view path, uint32_t attributes);

bool FileExists(std::string_view path);   // a file or folder of that name exists
bool IsRegularFile(std::string_view path);
bool IsReadOnly(std::string_view path);   // exists and carries the read-only attribute
bool CreateFolder(std::string_view path); // one level; true when created
bool DeleteFile(std::string_view path);
int64_t FileSize(std::string_view path);  // -1 when missing

// Directory search: the entries of a folder whose names match a pattern of '*' and '?'
// (without regard to case; "*.*" matches every name), in name order without regard to case.
// Folders are listed only when `attributes` has FILE_ATTRIBUTE_DIRECTORY; "." and ".." never.
struct FoundEntry {
    std::string name;
    uint32_t attributes = 0;
    int64_t size = 0;
};
std::vector<FoundEntry> FindEntries(std::string_view pattern, uint32_t attributes);
bool MatchesPattern(std::string_view name, std::string_view pattern);

} // namespace platform
