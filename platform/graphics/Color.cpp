#include "platform/graphics/Color.h"

TColor ColorToRGB(TColor color) {
    if (color == clNone || color == clDefault)
        return clBlack;
    if ((static_cast<uint32_t>(color) & 0x80000000u) == 0)
        return color & 0xFFFFFF;
    // The classic scheme.
    static const TColor kSystem[] = {
        0xC0C0C0, // scroll bar
        0x808000, // desktop
        0x800000, // active caption
        0x808080, // inactive caption
        0xC0C0C0, // menu
        0xFFFFFF, // window
        0x000000, // window frame
        0x000000, // menu text
        0x000000, // window text
        0xFFFFFF, // caption text
        0xC0C0C0, // active border
        0xC0C0C0, // inactive border
        0x808080, // application work space
        0x800000, // highlight
        0xFFFFFF, // highlight text
        0xC0C0C0, // button face
        0x808080, // button shadow
        0x808080, // grey text
        0x000000, // button text
        0xC0C0C0, // inactive caption text
        0xFFFFFF, // button highlight
        0x000000, // 3D dark shadow
        0xDFDFDF, // 3D light
        0x000000, // info text
        0xE1FFFF, // info background
    };
    unsigned index = static_cast<uint32_t>(color) & 0xFF;
    if (index < sizeof kSystem / sizeof kSystem[0])
        return kSystem[index];
    return clBlack;
}
