// The 16 colours of the CGA, as every Linux program of the project shows them.
#pragma once

#include <cstdint>

namespace host {

struct Rgb {
    uint8_t red, green, blue;
};

// The 16 colours in attribute order (1 blue, 6 brown); the index's low four bits count.
Rgb cga_colour(int index);

}  // namespace host
