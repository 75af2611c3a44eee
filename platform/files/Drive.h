#pragma once
#include <string>
#include <string_view>
#include <vector>

// Drive types, with the platform's numbers. Linux has no drive letters: the "drive" of a path
// is the mount that holds it, and a CD-ROM drive is a read-only iso9660 or udf mount.
namespace platform {

constexpr unsigned DRIVE_UNKNOWN = 0, DRIVE_NO_ROOT_DIR = 1, DRIVE_REMOVABLE = 2, DRIVE_FIXED = 3,
                   DRIVE_REMOTE = 4, DRIVE_CDROM = 5, DRIVE_RAMDISK = 6;

// The type of the drive that holds the path (a program path, resolved as Path.h says).
unsigned DriveTypeOf(std::string_view path);

// Tests: every path inside one of these folders counts as lying on a CD-ROM drive (an empty
// list: only the real mounts count).
void SetCdromFolders(std::vector<std::string> folders);

} // namespace platform
