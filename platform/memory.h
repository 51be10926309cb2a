// The allocator.
#pragma once

#include <stdint.h>

// A block of `size` bytes, or null when no memory is left.
void *mem_alloc(uint16_t size);

// Gives a block from mem_alloc back; null is ignored.
void mem_free(void *block);
