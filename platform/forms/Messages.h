#pragma once
#include <cstdint>

// Window messages with their platform numbers. Messages are delivered in the GUI thread:
// SendMessage and SendNotifyMessage run the window's WndProc (and so its Dispatch) at once;
// PostMessage queues the message for the application's loop.

struct HWND__;
using HWND = HWND__ *;

struct TMessage {
    uint32_t Msg = 0;
    uintptr_t WParam = 0;
    intptr_t LParam = 0;
    intptr_t Result = 0;
};

constexpr uint32_t WM_NULL = 0x0000;
constexpr uint32_t WM_MOVE = 0x0003;
constexpr uint32_t WM_SIZE = 0x0005;
constexpr uint32_t WM_ACTIVATE = 0x0006;
constexpr uint32_t WM_SETFOCUS = 0x0007;
constexpr uint32_t WM_KILLFOCUS = 0x0008;
constexpr uint32_t WM_ENABLE = 0x000A;
constexpr uint32_t WM_SETTEXT = 0x000C;
constexpr uint32_t WM_PAINT = 0x000F;
constexpr uint32_t WM_CLOSE = 0x0010;
constexpr uint32_t WM_QUIT = 0x0012;
constexpr uint32_t WM_ERASEBKGND = 0x0014;
constexpr uint32_t WM_SHOWWINDOW = 0x0018;
constexpr uint32_t WM_SETCURSOR = 0x0020;
constexpr uint32_t WM_KEYDOWN = 0x0100;
constexpr uint32_t WM_KEYUP = 0x0101;
constexpr uint32_t WM_CHAR = 0x0102;
constexpr uint32_t WM_COMMAND = 0x0111;
constexpr uint32_t WM_TIMER = 0x0113;
constexpr uint32_t WM_MOUSEMOVE = 0x0200;
constexpr uint32_t WM_LBUTTONDOWN = 0x0201;
constexpr uint32_t WM_LBUTTONUP = 0x0202;
constexpr uint32_t WM_LBUTTONDBLCLK = 0x0203;
constexpr uint32_t WM_RBUTTONDOWN = 0x0204;
constexpr uint32_t WM_RBUTTONUP = 0x0205;
constexpr uint32_t WM_MBUTTONDOWN = 0x0207;
constexpr uint32_t WM_MBUTTONUP = 0x0208;
constexpr uint32_t WM_USER = 0x0400;
// The form library's own messages.
constexpr uint32_t CM_BASE = 0xB000;
constexpr uint32_t CM_RELEASE = CM_BASE + 33;

// Sends to every top-level window of the program.
inline HWND const HWND_BROADCAST = reinterpret_cast<HWND>(0xFFFF);

// Runs the window's message handling now and returns its result (0 for no such window).
intptr_t SendMessage(HWND window, uint32_t msg, uintptr_t wParam = 0, intptr_t lParam = 0);
inline intptr_t SendMessageA(HWND window, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
    return SendMessage(window, msg, wParam, lParam);
}
// The same, without a result; false for no such window.
bool SendNotifyMessage(HWND window, uint32_t msg, uintptr_t wParam = 0, intptr_t lParam = 0);
inline bool SendNotifyMessageA(HWND window, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
    return SendNotifyMessage(window, msg, wParam, lParam);
}
// Queues the message; the application's loop delivers it. False for no such window.
bool PostMessage(HWND window, uint32_t msg, uintptr_t wParam = 0, intptr_t lParam = 0);
// True while the handle names a live window of the program.
bool IsWindow(HWND window);
