#pragma once

// Registers the program's own bitmaps (the flags of the language menu, the pictures of the
// Reset, Topics and About items) with the layer's resources; once is enough, more is harmless.
void RegisterProgramBitmaps();
