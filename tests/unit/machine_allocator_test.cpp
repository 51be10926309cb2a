// The emulated PC's allocator: live counts and the failure tests arrange.
#include <gtest/gtest.h>

#include <vector>

#include "platform/host/emulated_pc/machine.h"
#include "platform/memory.h"

namespace {

TEST(MachineAllocator, CountsLiveBlocksAndBytes) {
    host::machine_reset();
    void *a = mem_alloc(10);
    void *b = mem_alloc(300);
    // A request for zero bytes still gets a block of its own, which counts as live and must be
    // freed. The totals are therefore 3 blocks and 10 + 300 + 0 = 310 bytes.
    void *empty = mem_alloc(0);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(empty, nullptr);
    EXPECT_NE(empty, a);
    EXPECT_EQ(host::live_blocks(), 3u);
    EXPECT_EQ(host::live_bytes(), 310u);
    mem_free(a);
    // Freeing null is allowed and changes neither count.
    mem_free(nullptr);
    EXPECT_EQ(host::live_blocks(), 2u);
    EXPECT_EQ(host::live_bytes(), 300u);
    mem_free(b);
    mem_free(empty);
    EXPECT_EQ(host::live_blocks(), 0u);
    EXPECT_EQ(host::live_bytes(), 0u);
}

// The failure is used up once it happens: after 2 arranged successes the third allocation gives
// null and the fourth works again. A value of -1 arranges no failure.
TEST(MachineAllocator, FailsOnceAfterTheArrangedSuccesses) {
    struct Row {
        const char *what;
        int32_t successes;
        std::vector<bool> expected;  // whether each allocation succeeds
    } rows[] = {
        {"the very next fails", 0, {false, true, true}},
        {"two succeed first", 2, {true, true, false, true}},
        {"switched off", -1, {true, true, true}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        host::machine_reset();
        host::fail_allocation_after(row.successes);
        std::vector<void *> blocks;
        for (std::size_t i = 0; i < row.expected.size(); ++i) {
            void *block = mem_alloc(4);
            EXPECT_EQ(block != nullptr, row.expected[i]) << "allocation " << i;
            // A failed allocation adds nothing to the live count, so the count must equal the
            // number of pointers kept here.
            if (block) blocks.push_back(block);
        }
        EXPECT_EQ(host::live_blocks(), blocks.size());
        for (void *block : blocks) mem_free(block);
    }
}

TEST(MachineAllocator, ResetSwitchesTheFailureOffAndCountsAfresh) {
    host::machine_reset();
    void *kept = mem_alloc(8);
    // Armed but not used before the reset, so the next allocation would fail if the reset left it
    // in place.
    host::fail_allocation_after(0);
    host::machine_reset();
    EXPECT_EQ(host::live_blocks(), 0u);
    void *fresh = mem_alloc(8);
    EXPECT_NE(fresh, nullptr);
    // A block from before the reset can still be given back.
    mem_free(kept);
    // The old block no longer belongs to the count, so freeing it must not take the fresh block's
    // place: the count stays at 1, not 0.
    EXPECT_EQ(host::live_blocks(), 1u);
    mem_free(fresh);
}

TEST(MachineAllocator, FreeingABlockTwiceStopsTheProgram) {
    auto free_twice = [] {
        host::machine_reset();
        void *block = mem_alloc(8);
        mem_free(block);
        mem_free(block);
    };
    // The death test runs the lambda in a child process, so stopping there leaves this process and
    // its counts as they were. The text is matched against the child's error output.
    EXPECT_DEATH(free_twice(), "not a live block");
}

}  // namespace
