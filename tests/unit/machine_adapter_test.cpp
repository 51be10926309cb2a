// The emulated PC's adapters: what the video BIOS queries, the status port and the multitasker answer.
#include <gtest/gtest.h>

#include "platform/host/emulated_pc/machine.h"
#include "platform/pc.h"

namespace {

using host::Adapter;

constexpr uint16_t STATUS_PORT = 0x3BA;

// Loads ES and DI with marker values, so a service that answers in ES:DI can be told from one that
// leaves them alone. The returned copy holds the registers as the interrupt left them.
Regs call(uint8_t number, uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
    Regs regs{};
    regs.x.ax = ax;
    regs.x.bx = bx;
    regs.x.cx = cx;
    regs.x.dx = dx;
    regs.x.es = 0x5555;
    regs.x.di = 0x6666;
    pc_interrupt(number, &regs);
    return regs;
}

// Keeps the other settings at their defaults. The retrace period counts reads of the status port,
// not time.
host::MachineConfig on(Adapter adapter, int32_t retrace_period = 100) {
    host::MachineConfig config;
    config.adapter = adapter;
    config.retrace_period = retrace_period;
    return config;
}

TEST(MachineAdapter, EachAdapterAnswersTheQueriesAsItsBiosDoes) {
    struct Row {
        const char *what;
        Adapter adapter;
        uint8_t mode;
        uint16_t segment;
        bool ega_answers;
        bool vga_answers;
        uint8_t vga_display;      // BL of the display combination when answered
        // InColor's 50h is the pattern 101 in these three bits. The colour cards' 70h comes from a
        // port that reads FFh, masked with 70h.
        uint8_t status_id;        // bits 4-6 of port 3BAh
    } rows[] = {
        {"MDA", Adapter::mda, 7, 0xB000, false, false, 0, 0x00},
        {"Hercules", Adapter::hgc, 7, 0xB000, false, false, 0, 0x00},
        {"Hercules Plus", Adapter::hgc_plus, 7, 0xB000, false, false, 0, 0x10},
        {"InColor", Adapter::incolor, 7, 0xB000, false, false, 0, 0x50},
        {"CGA", Adapter::cga, 3, 0xB800, false, false, 0, 0x70},
        {"EGA", Adapter::ega, 3, 0xB800, true, false, 0, 0x70},
        {"VGA", Adapter::vga, 3, 0xB800, true, true, 0x08, 0x70},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        host::machine_reset(on(row.adapter));
        EXPECT_EQ(host::video_mode(), row.mode);
        EXPECT_EQ(host::display_segment(), row.segment);
        EXPECT_EQ(call(INT_VIDEO, 0x0F00).h.al, row.mode);

        // BL goes in as 10h and a BIOS that knows the call replaces it, so an unchanged BL means
        // no EGA. CX carries a marker to show that an unanswered call leaves it alone too. AX
        // returns unchanged either way.
        Regs ega = call(INT_VIDEO, 0x1200, 0x0010, 0x7777);
        if (row.ega_answers) {
            EXPECT_NE(ega.h.bl, 0x10);
        } else {
            EXPECT_EQ(ega.x.bx, 0x0010);
            EXPECT_EQ(ega.x.cx, 0x7777);
        }
        EXPECT_EQ(ega.x.ax, 0x1200);

        // An answer is recognised by AL coming back as 1Ah; BX then holds the display combination.
        // Without one, AX and the 3333h marker in BX survive.
        Regs vga = call(INT_VIDEO, 0x1A00, 0x3333);
        if (row.vga_answers) {
            EXPECT_EQ(vga.h.al, 0x1A);
            EXPECT_EQ(vga.h.bl, row.vga_display);
        } else {
            EXPECT_EQ(vga.x.ax, 0x1A00);
            EXPECT_EQ(vga.x.bx, 0x3333);
        }

        // The mask drops the retrace bit and the low bits, which are no part of the
        // identification.
        EXPECT_EQ(pc_port_in(STATUS_PORT) & 0x70, row.status_id);
    }
}

TEST(MachineAdapter, ColourCardsInModeSevenShowTheMonochromeScreenAndStatus) {
    struct Row {
        const char *what;
        Adapter adapter;
    } rows[] = {{"EGA", Adapter::ega}, {"VGA", Adapter::vga}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        // A period of 1 flips the retrace bit on each read, so two reads are enough to show that
        // the port is live.
        host::machine_reset(on(row.adapter, 1));
        // The status port depends on the mode as well as the card: in mode 3 these cards give FFh
        // there, so the mode has to be set before the reads.
        call(INT_VIDEO, 0x0007);
        EXPECT_EQ(host::display_segment(), 0xB000);
        EXPECT_EQ(host::cell(0, 0), 0x0720);
        uint8_t first = pc_port_in(STATUS_PORT);
        uint8_t second = pc_port_in(STATUS_PORT);
        // Identification bits of zero are what an MDA gives, so a colour card in this mode looks
        // like one through the port.
        EXPECT_EQ(first & 0x70, 0x00);
        EXPECT_NE(first & 0x80, second & 0x80);
    }
    // A VGA in mode 7 names a monochrome display.
    EXPECT_EQ(call(INT_VIDEO, 0x1A00).h.bl, 0x07);
}

// Bit 7 of the first read is the starting value; the read that first differs.
int first_change(int limit) {
    // This read is not counted. Counting starts with the next one, so 0 is free to mean that no
    // change came within the limit.
    uint8_t start = pc_port_in(STATUS_PORT) & 0x80;
    for (int read = 1; read <= limit; ++read)
        if ((pc_port_in(STATUS_PORT) & 0x80) != start) return read;
    return 0;
}

// With a period of 100, the starting read and the 99 after it agree, and the 100th further read
// differs. A period of -1 holds the bit still, and an MDA never changes it even with a period of
// 1.
TEST(MachineAdapter, RetraceBitChangesAfterThePeriod) {
    struct Row {
        const char *what;
        Adapter adapter;
        int32_t period;
        int first_change;  // 0: none within 40,000 reads
    } rows[] = {
        {"every read", Adapter::hgc, 1, 1},
        {"every hundred reads", Adapter::hgc_plus, 100, 100},
        {"the last of 32,767 further reads", Adapter::incolor, 32767, 32767},
        {"Hercules told never to change", Adapter::hgc, -1, 0},
        {"MDA, whatever the period", Adapter::mda, 1, 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        host::machine_reset(on(row.adapter, row.period));
        // 40,000 reads go past the longest period in the table, 32,767, and still bring the rows
        // without a change to an end.
        EXPECT_EQ(first_change(40000), row.first_change);
    }
}

// A period of 2 gives the bit in pairs: if the first two reads are 0, the next two are 80h and the
// last two are 0 again.
TEST(MachineAdapter, RetraceBitKeepsChangingAndReadsAreCounted) {
    host::machine_reset(on(Adapter::hgc, 2));
    uint8_t seen[6];
    for (uint8_t &value : seen) value = pc_port_in(STATUS_PORT) & 0x80;
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_NE(seen[1], seen[2]);
    EXPECT_EQ(seen[2], seen[3]);
    EXPECT_NE(seen[3], seen[4]);
    // Reads are counted per port, so the six above leave the count for 3DAh at zero.
    EXPECT_EQ(host::port_reads(STATUS_PORT), 6u);
    EXPECT_EQ(host::port_reads(0x3DA), 0u);
    // A port with nothing behind it reads as FFh, and the read is still counted.
    EXPECT_EQ(pc_port_in(0x3DA), 0xFF);
    EXPECT_EQ(host::port_reads(0x3DA), 1u);
}

TEST(MachineAdapter, ColourCardsHaveNoMonochromeStatusPort) {
    for (Adapter adapter : {Adapter::cga, Adapter::ega, Adapter::vga}) {
        // With a period of 1 a working status port would differ between two reads; FFh twice shows
        // that nothing toggles.
        host::machine_reset(on(adapter, 1));
        EXPECT_EQ(pc_port_in(STATUS_PORT), 0xFF);
        EXPECT_EQ(pc_port_in(STATUS_PORT), 0xFF);
    }
}

TEST(MachineAdapter, MultitaskerAnswersOnlyWhenPresent) {
    struct Row {
        const char *what;
        bool present;
        uint8_t check_al;
        uint16_t es, di;
    } rows[] = {
        {"absent", false, 0xFF, 0x5555, 0x6666},
        {"present", true, 0x02, 0x2345, 0x0000},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        host::MachineConfig config;
        config.multitasker = row.present;
        config.multitasker_segment = 0x2345;
        host::machine_reset(config);

        // The check is a DOS set-date call with letters in CX and DX. As a year, 4445h is 17477,
        // which DOS rejects with AL = FFh; a multitasker takes the call and puts another value in
        // AL. The other registers must survive in both cases.
        Regs check = call(INT_DOS, 0x2B01, 0x1111, 0x4445, 0x5351);
        EXPECT_EQ(check.h.al, row.check_al);
        EXPECT_EQ(check.h.ah, 0x2B);
        EXPECT_EQ(check.x.bx, 0x1111);
        EXPECT_EQ(check.x.cx, 0x4445);
        EXPECT_EQ(check.x.dx, 0x5351);

        // The caller passes its own idea of the buffer in ES:DI. With nobody to answer, the
        // markers 5555:6666 come back; a multitasker replaces them with 2345:0000.
        Regs buffer = call(INT_VIDEO, 0xFE00);
        EXPECT_EQ(buffer.x.es, row.es);
        EXPECT_EQ(buffer.x.di, row.di);
        EXPECT_EQ(buffer.x.ax, 0xFE00);
    }
}

TEST(MachineAdapter, DateCallWithoutTheMultitaskerLettersIsNoCheck) {
    host::MachineConfig config;
    config.multitasker = true;
    host::machine_reset(config);
    // CX has its letters but DX doesn't, and both must match. The call then returns AX as it went
    // in, even though the multitasker is present.
    Regs regs = call(INT_DOS, 0x2B01, 0, 0x4445, 0x0000);
    EXPECT_EQ(regs.x.ax, 0x2B01);
}

}  // namespace
