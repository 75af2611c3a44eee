#pragma once
#include <cstdint>

// Sound playback: "SND\%s.WAV" by name, or by number through the catalogue "MSG\SND.MSG".
// Flags are the system's: 0 wait, 1 asynchronous, 8 loop, 16 no interruption. FLAG_SILENT
// turns every request into a stop; missing sounds are reported only in author mode.

// Plays "SND\%s.WAV" of the name; a null name (or FLAG_SILENT) stops the playing sound.
// True when the system call succeeded.
bool PlayWave(const char *name, uint32_t flags);
// Plays the sound whose name is entry n of "MSG\SND.MSG".
bool PlaySoundNumber(uint32_t n, uint32_t flags);

// Sound numbers the program uses.
constexpr uint32_t SND_CAPTION = 0;       // caption of the sound error boxes
constexpr uint32_t SND_MISSING_WAVE = 1;  // text of the missing-wave box (the path)
constexpr uint32_t SND_BAD_NUMBER = 2;    // text of the box for a number beyond the catalogue
constexpr uint32_t SND_WARNING = 3;
constexpr uint32_t SND_QUESTION = 4;
constexpr uint32_t SND_ERROR = 5;
constexpr uint32_t SND_INFORMATION = 6;
constexpr uint32_t SND_CLOSE = 10;
constexpr uint32_t SND_EVALUATION = 13;
constexpr uint32_t SND_RIGHT = 15;
constexpr uint32_t SND_WRONG = 16;
constexpr uint32_t SND_STOP = 18;
constexpr uint32_t SND_GIVE_UP = 19;
