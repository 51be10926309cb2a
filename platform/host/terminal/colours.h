// Text attributes as terminal styles: an attribute byte to the SGR sequence that shows it.
#pragma once

#include <cstdint>
#include <string>

#include "platform/host/cga_palette.h"

namespace host {

// What colours the terminal takes.
enum class ColourDepth {
    none,        // NO_COLOR or a monochrome terminal: bold, underline, reverse only
    eight,       // SGR 30-37/40-47; a bright foreground shows as bold
    sixteen,     // SGR 90-97 for the bright foregrounds
    palette256,  // SGR 38;5;n: the palette entries nearest the CGA colours
    truecolour,  // SGR 38;2;r;g;b: the CGA colours exactly
};

// The entry of the 256-colour palette (16 to 255) nearest a CGA colour.
int palette256_index(int cga_index);

// How a cell looks, in parts: the SGR parameters of its colours (empty for
// the terminal's default), its renditions, and whether its character shows at
// all (mode 7 attribute 00h is black on black).
struct CellLook {
    std::string foreground;
    std::string background;
    bool bold = false;
    bool underline = false;
    bool reverse = false;
    bool visible = true;
};

// The same as one SGR sequence that starts from a reset.
struct CellStyle {
    std::string sgr;
    bool visible;
};

// `monochrome`: the screen is in mode 7 and the attribute means underline,
// intensity and reverse as on the monochrome display. Bit 7 (blink) is
// ignored: the background keeps its low intensity and the text stands still.
CellLook cell_look(uint8_t attribute, bool monochrome, ColourDepth depth);
CellStyle cell_style(uint8_t attribute, bool monochrome, ColourDepth depth);

// From what terminfo says (`colours` from "colors", `direct` from RGB/Tc),
// COLORTERM and NO_COLOR (null when unset).
ColourDepth colour_depth(int colours, bool direct, const char *colorterm, const char *no_color);

}  // namespace host
