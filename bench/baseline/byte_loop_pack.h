// The byte-run packer as a plain byte loop: the baseline that pack_runs is
// measured and checked against.
#pragma once

#include <stdint.h>

// The same units as pack_runs, found one byte at a time.
uint8_t *pack_runs_byte_loop(const uint8_t *source, uint8_t *destination, int16_t count);
