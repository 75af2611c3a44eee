#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// The program's texts (catalogues, record names, passwords, captions) are bytes of the Windows
// code page 1252. They are drawn as the characters they stand for, and what a user types
// (Unicode from the display) becomes such bytes before it reaches a control.
namespace platform::cp1252 {

// The character a byte stands for (bytes 0x81, 0x8D, 0x8F, 0x90 and 0x9D, which the code page
// leaves unassigned, stand for the control character of the same number).
uint32_t ToUnicode(unsigned char byte);
// The byte of a character, or -1 when the code page has none for it.
int FromUnicode(uint32_t character);
// The text for the display (window titles).
std::string ToUtf8(std::string_view text);

// Typed text: the UTF-8 text made into code page bytes. A character the code page has no byte
// for, an unassigned byte's control character and a broken sequence are refused: left out and
// counted in *refused.
std::string FromTyped(std::string_view utf8, int *refused = nullptr);

// Upper case in the code page (a-z, the accented letters, š œ ž ÿ); ß and µ have none and stay.
char ToUpper(char c);
// Lower case, the other way.
char ToLower(char c);

} // namespace platform::cp1252
