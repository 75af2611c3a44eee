#pragma once
#include <cstdint>

class TMessages;
class TRichEdit;

// Paints markup runs into a rich edit: one run with a colour code times 16 (16 red, 32 green,
// 48 blue, 80 yellow, 96 white, anything else black), style bits (1 bold, 2 underline,
// 4 strike-out, 8 italic), a font name (empty: unchanged) and a size (0: unchanged). Runs start
// `Tag` characters into the control's text.
void RichEditSetRun(TRichEdit &control, uint32_t start, uint32_t length, uint32_t colour,
                    uint32_t style, const char *font, int32_t size);
// The whole text in the reader's default colour, font and size, without style.
void RichEditApplyDefault(TRichEdit &control, const TMessages &reader);
// The default, then every span of the reader's last parse in order, at the control's font size.
void RichEditApplyMarkup(TRichEdit &control, TMessages &reader);
