/*
 * Keeps the configuration values as texts and fills them from the program's INI file. LoadIni
 * reads the file line by line, ParseIniLine matches each line to a key, and Store saves a copy of
 * what follows the "=". The array holds plain pointers, while texts_ owns the copies behind them.
 */
#include "foundation/Config.h"

#include <strings.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/Logerr.h"
#include "foundation/TextUtil.h"
#include "platform/files/Path.h"

// The position in this list is the key number, so the order must match ConfigKey.
const char *const gConfigKeys[CFG_KEY_COUNT] = {
    "Language=", "Gaz=",    "Unit=",      "CheckID=", "Evaluate=", "Start=",
    "Level=",    "IPserv=", "IPport=",    "RootDir=", "Directory=", "Editor=",
    "Flag=",     "Symbol=", "Resolution=", "Random="};

namespace {
char gEmptyValue[1] = {'\0'};
}

Config gConfig;

Config::Config() : values(new TArray<char *>(CFG_KEY_COUNT)) {
    values->Insert(0, gEmptyValue, CFG_KEY_COUNT);
}

Config::~Config() { delete values; }

char *Config::Get(int key) const {
    char *value = values->At(key);
    return value ? value : gEmptyValue;
}

bool Config::Store(int key, const char *text) {
    if (key < 0 || key >= CFG_KEY_COUNT || !text)
        return false;
    const size_t length = std::strlen(text);
    std::unique_ptr<char[]> copy(new char[length + 1]);
    std::memcpy(copy.get(), text, length + 1);
    // The copy is handed to texts_ only after the array has accepted it; on failure it is freed
    // here and the old value stays.
    if (!values->Set(key, copy.get()))
        return false;
    texts_.push_back(std::move(copy));
    return true;
}

bool Config::Set(int key, const char *format, ...) {
    if (!format)
        return false;
    char text[SET_SIZE];
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (length < 0)
        return false;
    return Store(key, text);
}

bool ParseIniLine(Config &config, const char *line) {
    if (!line)
        return false;
    for (int key = 0; key < CFG_KEY_COUNT; ++key) {
        const size_t length = std::strlen(gConfigKeys[key]);
        // Case is ignored, but the key must start the line: "level=3" stores "3" under key 6,
        // while a leading space prevents a match.
        if (strncasecmp(line, gConfigKeys[key], length) == 0)
            return config.Store(key, line + length);
    }
    return false;
}

int LoadIni() {
    constexpr size_t kPathSize = 256;
    std::string path = platform::ProgramIniPath();
    if (path.size() >= kPathSize)
        path.resize(kPathSize - 1);
    TLogerr reader(path.c_str(), 32, '\n');
    if (!reader.Opened()) {
        ShowSystemError(path.c_str(), 2);
        return -1;
    }
    // One buffer serves the whole file, sized for its longest line plus the terminator.
    std::vector<char> line(static_cast<size_t>(reader.LongestLine()) + 1);
    while (reader.ReadLine(line.data(), 0))
        if (line[0])
            ParseIniLine(gConfig, line.data());
    return 0;
}
