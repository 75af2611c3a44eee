/*
 * Boxes go through a replaceable function pointer, and the default one keeps them in a log. One
 * mutex guards both the pointer and the log.
 */
#include "platform/files/SystemBox.h"

#include <cstdio>
#include <mutex>

namespace platform {

namespace {

std::mutex gBoxMutex;
std::vector<SystemBoxRecord> gBoxLog;
SystemBoxPresenter gPresenter = nullptr;

} // namespace

SystemBoxPresenter SetSystemBoxPresenter(SystemBoxPresenter presenter) {
    std::lock_guard<std::mutex> lock(gBoxMutex);
    // The default is returned by its address, not as null, so a caller can install the result
    // again later.
    SystemBoxPresenter old = gPresenter ? gPresenter : &RecordSystemBox;
    gPresenter = presenter;
    return old;
}

int ShowSystemBox(const char *text, const char *caption, uint32_t icon, uint32_t buttons) {
    SystemBoxPresenter presenter;
    {
        // The lock covers just the copy of the pointer: RecordSystemBox takes the same mutex,
        // which is not recursive, so calling it under the lock would deadlock.
        std::lock_guard<std::mutex> lock(gBoxMutex);
        presenter = gPresenter ? gPresenter : &RecordSystemBox;
    }
    return presenter(text ? text : "", caption ? caption : "", icon, buttons);
}

int RecordSystemBox(const char *text, const char *caption, uint32_t icon, uint32_t buttons) {
    SystemBoxRecord record{text ? text : "", caption ? caption : "", icon, buttons,
                           BOX_RESULT_OK};
    std::fprintf(stderr, "system box [%s]: %s\n", record.caption.c_str(), record.text.c_str());
    std::lock_guard<std::mutex> lock(gBoxMutex);
    gBoxLog.push_back(std::move(record));
    return BOX_RESULT_OK;
}

std::vector<SystemBoxRecord> SystemBoxLog() {
    std::lock_guard<std::mutex> lock(gBoxMutex);
    return gBoxLog;
}

void ClearSystemBoxLog() {
    std::lock_guard<std::mutex> lock(gBoxMutex);
    gBoxLog.clear();
}

} // namespace platform
