// The allocator: first fit over the free memory of the program's segment, above the stack.
#include "platform/memory.h"

#include "platform/dos/dos.h"

extern "C" char __heap_start[];

// Every block begins with its size in bytes, this word included; a free block
// also holds the offset of the next free block, in address order.
//
//   used:  [size][data ...]        free:  [size][next][...]
struct FreeBlock {
    uint16_t size;
    uint16_t next;
};

enum : uint16_t {
    HEADER_SIZE = 2,
    BLOCK_MIN = sizeof(FreeBlock),
    NO_BLOCK = 0,
    SEGMENT_LIMIT = 0xFFF0,
    PSP_MEMORY_END = 0x0002,
    PARAGRAPH = 16,
};

static uint16_t first_free = NO_BLOCK;
static bool ready = false;

static FreeBlock *at(uint16_t offset)
{
    return reinterpret_cast<FreeBlock *>(static_cast<uintptr_t>(offset));
}

// The heap ends at the segment's end, or sooner when DOS gave us less.
static uint16_t heap_end(void)
{
    uint16_t own = dos_own_segment();
    uint16_t paragraphs = pc_peek_word(own, PSP_MEMORY_END) - own;
    if (paragraphs >= SEGMENT_LIMIT / PARAGRAPH)
        return SEGMENT_LIMIT;
    return static_cast<uint16_t>(paragraphs * PARAGRAPH);
}

static void prepare(void)
{
    ready = true;
    uint16_t start = (dos_offset(__heap_start) + 1) & ~1u;
    uint16_t end = heap_end();
    if (end < start + BLOCK_MIN)
        return;
    first_free = start;
    at(start)->size = static_cast<uint16_t>((end - start) & ~1u);
    at(start)->next = NO_BLOCK;
}

void *mem_alloc(uint16_t size)
{
    if (!ready)
        prepare();
    uint32_t need = (static_cast<uint32_t>(size) + HEADER_SIZE + 1) & ~1u;
    if (need < BLOCK_MIN)
        need = BLOCK_MIN;

    uint16_t *link = &first_free;
    for (uint16_t offset = first_free; offset != NO_BLOCK; offset = at(offset)->next) {
        FreeBlock *block = at(offset);
        if (block->size >= need) {
            if (block->size - need >= BLOCK_MIN) {
                uint16_t rest = static_cast<uint16_t>(offset + need);
                at(rest)->size = static_cast<uint16_t>(block->size - need);
                at(rest)->next = block->next;
                block->size = static_cast<uint16_t>(need);
                *link = rest;
            } else {
                *link = block->next;
            }
            return reinterpret_cast<char *>(block) + HEADER_SIZE;
        }
        link = &block->next;
    }
    return nullptr;
}

// Back into the list in address order, merged with the free neighbours.
void mem_free(void *pointer)
{
    if (pointer == nullptr)
        return;
    uint16_t offset = static_cast<uint16_t>(dos_offset(pointer) - HEADER_SIZE);
    FreeBlock *block = at(offset);

    uint16_t previous = NO_BLOCK;
    uint16_t next = first_free;
    while (next != NO_BLOCK && next < offset) {
        previous = next;
        next = at(next)->next;
    }

    block->next = next;
    if (next != NO_BLOCK && offset + block->size == next) {
        block->size = static_cast<uint16_t>(block->size + at(next)->size);
        block->next = at(next)->next;
    }
    if (previous == NO_BLOCK) {
        first_free = offset;
    } else if (previous + at(previous)->size == offset) {
        at(previous)->size = static_cast<uint16_t>(at(previous)->size + block->size);
        at(previous)->next = block->next;
    } else {
        at(previous)->next = offset;
    }
}
