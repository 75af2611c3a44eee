#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The system's own modal message box (no owner window). Until a window layer takes over,
// the default presenter records each box in memory and writes one line to stderr.
namespace platform {

// Button sets and icons, as the system numbers them.
constexpr uint32_t BOX_OK = 0x00;
constexpr uint32_t BOX_OK_CANCEL = 0x01;
constexpr uint32_t BOX_YES_NO = 0x04;
constexpr uint32_t BOX_ICON_ERROR = 0x10;
constexpr uint32_t BOX_ICON_QUESTION = 0x20;
constexpr uint32_t BOX_ICON_WARNING = 0x30;
constexpr uint32_t BOX_ICON_INFORMATION = 0x40;

// Modal results.
constexpr int BOX_RESULT_OK = 1;
constexpr int BOX_RESULT_CANCEL = 2;
constexpr int BOX_RESULT_YES = 6;
constexpr int BOX_RESULT_NO = 7;

struct SystemBoxRecord {
    std::string text;
    std::string caption;
    uint32_t icon = 0;
    uint32_t buttons = 0;
    int result = 0;
};

// Shows one box and returns its modal result once it is closed.
using SystemBoxPresenter = int (*)(const char *text, const char *caption, uint32_t icon,
                                   uint32_t buttons);

// Installs the presenter (null: the default); returns the one it replaces.
SystemBoxPresenter SetSystemBoxPresenter(SystemBoxPresenter presenter);

// Shows a box through the current presenter.
int ShowSystemBox(const char *text, const char *caption, uint32_t icon, uint32_t buttons);

// The default presenter: appends the box to the log, writes a line to stderr, returns OK.
int RecordSystemBox(const char *text, const char *caption, uint32_t icon, uint32_t buttons);

// Boxes recorded by the default presenter, oldest first.
std::vector<SystemBoxRecord> SystemBoxLog();
void ClearSystemBoxLog();

} // namespace platform
