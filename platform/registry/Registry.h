#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// The system's registry, read only. Its values come from two places: a small values file
// named by the environment variable SORBANE_REGISTRY, and the desktop, which answers the keys
// of the programs registered for web pages and for "mailto":
//   HKEY_CLASSES_ROOT\.htm                         (default) "htmlfile"
//   HKEY_CLASSES_ROOT\htmlfile\shell\open\command  (default) the web browser
//   HKEY_CLASSES_ROOT\mailto\shell\open\command    (default) the mail program
// A command is the program's path in double quotes, then its arguments, "%1" where the
// document goes. The values file wins where both have a value.
//
// Values file: lines "[ROOT\key\path]" open a key; "name=value" lines give its values ("@"
// names the default value); empty lines and lines beginning with ';' are skipped. Key and
// value names ignore letter case.
using HKEY = uint32_t;
constexpr HKEY HKEY_CLASSES_ROOT = 0x80000000u, HKEY_CURRENT_USER = 0x80000001u,
               HKEY_LOCAL_MACHINE = 0x80000002u, HKEY_USERS = 0x80000003u;

class TRegistry {
public:
    TRegistry() = default;
    HKEY RootKey = HKEY_CURRENT_USER;
    // Opens a key: an absolute path with a leading '\', else below the open key. Nothing is
    // ever created: a key that does not exist fails, whatever `canCreate` says.
    bool OpenKey(std::string_view key, bool canCreate);
    bool OpenKeyReadOnly(std::string_view key) { return OpenKey(key, false); }
    bool KeyExists(std::string_view key) const;
    void CloseKey();
    bool ValueExists(std::string_view name) const;
    // A value of the open key ("" for the default value); empty when missing.
    std::string ReadString(std::string_view name) const;
    const std::string &CurrentPath() const { return current_; }

private:
    std::string Full(std::string_view key) const;
    bool Lookup(const std::string &key, std::string_view name, std::string &value) const;
    bool open_ = false;
    std::string current_;
};
