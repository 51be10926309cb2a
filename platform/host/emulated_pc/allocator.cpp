// The allocator: heap blocks with live counts and a failure that tests can arrange.
#include <cstdio>
#include <cstdlib>
#include <unordered_map>

#include "platform/host/emulated_pc/machine_state.h"
#include "platform/memory.h"

namespace host {

namespace {

constexpr int32_t NEVER_FAIL = -1;

std::unordered_map<void *, std::size_t> blocks;
std::unordered_map<void *, std::size_t> earlier_blocks;  // live when the machine was reset
std::size_t bytes = 0;
int32_t successes_left = NEVER_FAIL;

}  // namespace

void allocator_reset() {
    // Blocks still live belong to the last run: no longer counted, but a
    // holder may still free them.
    earlier_blocks.insert(blocks.begin(), blocks.end());
    blocks.clear();
    bytes = 0;
    successes_left = NEVER_FAIL;
}

void fail_allocation_after(int32_t successes) { successes_left = successes < 0 ? NEVER_FAIL : successes; }

std::size_t live_blocks() { return blocks.size(); }
std::size_t live_bytes() { return bytes; }

}  // namespace host

void *mem_alloc(uint16_t size) {
    using namespace host;
    if (successes_left == 0) {
        successes_left = NEVER_FAIL;
        return nullptr;
    }
    if (successes_left > 0) --successes_left;
    // A zero-byte block is still a distinct block that must be freed.
    void *block = std::malloc(size ? size : 1);
    if (!block) return nullptr;
    blocks[block] = size;
    bytes += size;
    return block;
}

void mem_free(void *block) {
    using namespace host;
    if (!block) return;
    auto earlier = earlier_blocks.find(block);
    if (earlier != earlier_blocks.end()) {
        earlier_blocks.erase(earlier);
        std::free(block);
        return;
    }
    auto found = blocks.find(block);
    if (found == blocks.end()) {
        // Freeing a block twice, or one the allocator never gave, corrupts a
        // real DOS heap: stop here, loudly.
        std::fprintf(stderr, "mem_free: %p is not a live block\n", block);
        std::abort();
    }
    bytes -= found->second;
    blocks.erase(found);
    std::free(block);
}
