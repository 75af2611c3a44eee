#pragma once
#include <cstdint>

// The option word set at start-up from Flag= and the command line, read everywhere.
extern uint32_t gProgramFlags;

constexpr uint32_t FLAG_DEBUG = 0x1;            // D: author mode
constexpr uint32_t FLAG_AUTO = 0x2;             // x: automatic mode
constexpr uint32_t FLAG_LANGUAGE_MENU = 0x4;    // i: the Language menu shows
constexpr uint32_t FLAG_NO_SPLASH = 0x20;       // w: no splash window
constexpr uint32_t FLAG_SHOW_IN_AUTO = 0x80;    // C: end-of-training message in automatic mode
constexpr uint32_t FLAG_TRACE = 0x100;          // r: trace log
constexpr uint32_t FLAG_SILENT = 0x200;         // S: no sounds
constexpr uint32_t FLAG_PREV_BUTTON = 0x400;    // b: the Prev button shows
constexpr uint32_t FLAG_NO_SCENES = 0x800;      // g: scenes are not played
constexpr uint32_t FLAG_PRESET_USER = 0x1000;   // -s on the command line
constexpr uint32_t FLAG_OPTION_MENU = 0x4000;   // e: the Option menu shows
constexpr uint32_t FLAG_T = 0x10000;            // t: set, read by nobody
