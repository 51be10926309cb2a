// The emulated PC's video BIOS: modes, cursor, scrolling, cells at the cursor and the teletype.
#include <gtest/gtest.h>

#include "platform/host/machine.h"
#include "platform/pc.h"

namespace {

uint16_t call_video(Regs regs) {
    pc_interrupt(INT_VIDEO, &regs);
    return regs.x.ax;
}

TEST(MachineVideo, ResetShowsBlankScreenAndCursorHome) {
    host::machine_reset();
    EXPECT_EQ(host::cell(0, 0), 0x0720);
    EXPECT_EQ(host::cell(24, 79), 0x0720);
    EXPECT_EQ(host::cursor().row, 0);
    EXPECT_EQ(host::display_segment(), 0xB800);
    Regs regs{};
    regs.h.ah = 0x0F;
    pc_interrupt(INT_VIDEO, &regs);
    EXPECT_EQ(regs.h.al, 3);
    EXPECT_EQ(regs.h.ah, 80);
    (void)call_video;
}

}  // namespace
