#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

// The GROUP and USERS tables as a readable listing, and back.
//
// Listing: one record a line; blank lines and lines starting with '#' are ignored.
//   group GROUP NAME [FIELD=VALUE]...
//   user GROUP USER NAME [FIELD=VALUE]...
// Words are separated by blanks; a word in double quotes may hold blanks and the escapes
// \" \\ and \xHH. Fields are named as in the records (without regard to case); numbers are
// decimal; Password is the plain password (blanks around it dropped, a to z made upper case,
// as the admission compares it), stored scrambled with the program's check constant;
// Reserved fields without a number of their own take hexadecimal bytes. Every field not
// given keeps the blank record's value.
constexpr size_t kGroupRecordSize = 96;
constexpr size_t kUserRecordSize = 148;
using GroupBytes = std::array<uint8_t, kGroupRecordSize>;
using UserBytes = std::array<uint8_t, kUserRecordSize>;

struct Listing {
    std::vector<GroupBytes> groups;
    std::vector<UserBytes> users;
};

GroupBytes BlankGroup();
UserBytes BlankUser();

// Parses a listing; false with "LINE: message" for the first fault.
bool ParseListing(const std::string &text, int32_t passwordKey, Listing &listing,
                  std::string &error);
// The listing of records, in the order given.
std::string FormatListing(const Listing &listing, int32_t passwordKey);

// Builds FOLDER/GROUP and FOLDER/USERS (replacing what was there) with the application's
// key presets 0 and 1; false with a message. A repeated key is refused.
bool WriteTables(const std::string &folder, const Listing &listing, std::string &error);
// Reads both tables of a folder in key order.
bool ReadTables(const std::string &folder, Listing &listing, std::string &error);
