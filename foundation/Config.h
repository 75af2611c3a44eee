#pragma once
#include <memory>
#include <vector>

#include "foundation/TArray.h"

// Key numbers of the 16 configuration values.
enum ConfigKey {
    CFG_LANGUAGE = 0,
    CFG_GAZ = 1,
    CFG_UNIT = 2,
    CFG_CHECKID = 3,
    CFG_EVALUATE = 4,
    CFG_START = 5,
    CFG_LEVEL = 6,
    CFG_IPSERV = 7,
    CFG_IPPORT = 8,
    CFG_ROOTDIR = 9,
    CFG_DIRECTORY = 10,
    CFG_EDITOR = 11,
    CFG_FLAG = 12,
    CFG_SYMBOL = 13,
    CFG_RESOLUTION = 14,
    CFG_RANDOM = 15,
    CFG_KEY_COUNT = 16
};

// The keys as they stand in configuration files, "=" included, in key-number order.
extern const char *const gConfigKeys[CFG_KEY_COUNT];

// The 16 configuration values as texts, by key number. A value is never null; a replaced
// text stays valid (it is kept until the object goes), so a pointer once read can be kept.
class Config {
public:
    static constexpr int SET_SIZE = 128; // Set's format buffer, terminator included

    Config();
    ~Config();
    Config(const Config &) = delete;
    Config &operator=(const Config &) = delete;

    char *operator[](int key) const { return Get(key); }
    char *Get(int key) const;
    // Formats printf-style (cut to 127 characters) and stores a copy as the key's value.
    bool Set(int key, const char *format, ...) __attribute__((format(printf, 3, 4)));
    // Stores a copy of the text as the key's value.
    bool Store(int key, const char *text);

    TArray<char *> *values;

private:
    std::vector<std::unique_ptr<char[]>> texts_; // every value text ever stored
};

extern Config gConfig;

// Applies one configuration line; false when it names no key.
bool ParseIniLine(Config &config, const char *line);

// Reads the program's configuration file into gConfig: 0, or -1 after the system error box.
int LoadIni();
