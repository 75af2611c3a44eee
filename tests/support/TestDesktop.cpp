/*
 * Points the XDG variables of the test process at a temporary folder and fills it with desktop
 * entries, default applications and small shell programs. Program and ArgsOf meet through a
 * `<name>.args` file, which the script writes and ArgsOf polls. The environment belongs to the
 * whole process, so two of these objects must not live at once.
 */
#include "tests/support/TestDesktop.h"

#include <chrono>
#include <cstdlib>
#include <sys/stat.h>
#include <thread>

namespace testsupport {

TestDesktop::TestDesktop() {
    // mkdir makes one level at a time, so `data` has to come before `data/applications`.
    for (const char *d : {"config", "data", "data/applications", "bin"})
        ::mkdir(dir_.file(d).c_str(), 0755);
    setenv("XDG_CONFIG_HOME", dir_.file("config").c_str(), 1);
    setenv("XDG_CONFIG_DIRS", dir_.file("none").c_str(), 1);
    setenv("XDG_DATA_HOME", dir_.file("data").c_str(), 1);
    setenv("XDG_DATA_DIRS", dir_.file("none").c_str(), 1);
    unsetenv("XDG_CURRENT_DESKTOP");
}

TestDesktop::~TestDesktop() {
    for (const char *v : {"XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_HOME", "XDG_DATA_DIRS"})
        unsetenv(v);
}

std::string TestDesktop::Program(const std::string &name) {
    const std::string path = dir_.file("bin/" + name);
    WriteFileBytes(path, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + dir_.file(name + ".args") +
                             "'\n");
    ::chmod(path.c_str(), 0755);
    return path;
}

std::string TestDesktop::ArgsOf(const std::string &name) const {
    // 300 waits of 10 ms, about 3 seconds. An empty file counts as not written yet, because the
    // shell creates it before the first printf fills it.
    for (int i = 0; i < 300; ++i) {
        std::string s = ReadFileBytes(dir_.file(name + ".args"));
        if (!s.empty())
            return s;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return {};
}

void TestDesktop::Entry(const std::string &id, const std::string &exec) {
    WriteFileBytes(dir_.file("data/applications/" + id),
                   "[Desktop Entry]\nType=Application\nName=App\nExec=" + exec + "\n");
}

std::string TestDesktop::Register(const std::string &type, const std::string &exec) {
    const std::string id = "app" + std::to_string(++entries_) + ".desktop";
    Entry(id, exec);
    std::string list = ReadFileBytes(dir_.file("config/mimeapps.list"));
    // The group header goes in once, ahead of the first association.
    if (list.empty())
        list = "[Default Applications]\n";
    WriteFileBytes(dir_.file("config/mimeapps.list"), list + type + "=" + id + "\n");
    return id;
}

} // namespace testsupport
