// Tests of the display probe on each emulated adapter, with and without DESQview.
#include "screen/display_probe.h"

#include <gtest/gtest.h>

#include "platform/host/emulated_pc/machine.h"
#include "platform/pc.h"

namespace {

using host::Adapter;
using host::MachineConfig;

// The tests configure an emulated machine with one adapter at a time, run the probe and check the
// adapter code, the chosen screen segment and the trace left in port counts and the interrupt log.
// Monochrome adapters are told apart by watching a status bit for change, so the number of port
// reads is checked as well as the answer. The probe works through globals that outlive a test,
// which is why the fixture puts them back. This value is a marker that the probe has to overwrite.
constexpr uint16_t UNSET_SEGMENT = 0x1234;
constexpr uint16_t MONO_STATUS_PORT = 0x3BA;
constexpr uint32_t ALL_SAMPLES = 1 + 0x7FFF;  // the first read and every further one

class DisplayProbe : public ::testing::Test {
  protected:
    // The last test expects the built-in values, so a changed global left behind would make it
    // depend on the order of the tests.
    void TearDown() override {
        check_multitasker = 1;
        screen_segment = COLOUR_SCREEN_SEGMENT;
    }
};

void set_mode(uint8_t mode) {
    Regs regs = {};
    regs.h.ah = 0x00;
    regs.h.al = mode;
    pc_interrupt(INT_VIDEO, &regs);
}

// The period counts status reads between changes of bit 7: 1 changes it on every read, -1 never.
MachineConfig adapter(Adapter a, int32_t retrace_period = 100) {
    MachineConfig config;
    config.adapter = a;
    config.retrace_period = retrace_period;
    return config;
}

struct AdapterCase {
    const char *what;
    MachineConfig config;
    bool mono_mode;  // an EGA or VGA switched to mode 7 before the probe
    int16_t code;
    uint16_t segment;
};

// The two InColor rows with long periods mark the limit: after the first read come 7FFFh more, so
// a change at 7FFFh is still seen and one at 8000h is missed, which leaves plain MDA as the
// answer.
TEST_F(DisplayProbe, EachAdapterGivesItsCodeAndScreen) {
    const AdapterCase cases[] = {
        {"VGA", adapter(Adapter::vga), false, ADAPTER_VGA, COLOUR_SCREEN_SEGMENT},
        {"EGA", adapter(Adapter::ega), false, ADAPTER_EGA, COLOUR_SCREEN_SEGMENT},
        {"CGA", adapter(Adapter::cga), false, ADAPTER_CGA, COLOUR_SCREEN_SEGMENT},
        {"MDA", adapter(Adapter::mda), false, ADAPTER_MDA, MONO_SCREEN_SEGMENT},
        {"Hercules", adapter(Adapter::hgc), false, ADAPTER_HGC, MONO_SCREEN_SEGMENT},
        {"Hercules Plus", adapter(Adapter::hgc_plus), false, ADAPTER_HGC_PLUS, MONO_SCREEN_SEGMENT},
        {"InColor", adapter(Adapter::incolor), false, ADAPTER_INCOLOR, MONO_SCREEN_SEGMENT},
        {"Hercules changing bit 7 on every read", adapter(Adapter::hgc, 1), false, ADAPTER_HGC,
         MONO_SCREEN_SEGMENT},
        {"Hercules whose bit 7 never changes", adapter(Adapter::hgc, -1), false, ADAPTER_MDA,
         MONO_SCREEN_SEGMENT},
        {"change on the last further read", adapter(Adapter::incolor, 0x7FFF), false, ADAPTER_INCOLOR,
         MONO_SCREEN_SEGMENT},
        {"change one read too late", adapter(Adapter::incolor, 0x8000), false, ADAPTER_MDA,
         MONO_SCREEN_SEGMENT},
        {"VGA in mode 7", adapter(Adapter::vga), true, ADAPTER_HGC, MONO_SCREEN_SEGMENT},
        {"EGA in mode 7", adapter(Adapter::ega), true, ADAPTER_HGC, MONO_SCREEN_SEGMENT},
    };
    for (const AdapterCase &c : cases) {
        SCOPED_TRACE(c.what);
        host::machine_reset(c.config);
        // The mode has to be set after the reset, which starts the machine afresh.
        if (c.mono_mode) set_mode(7);
        EXPECT_EQ(classify_adapter(), c.code);
        if (c.code == ADAPTER_MDA) {
            // MDA is the answer by elimination, so it may be given only after all 32,768 reads
            // showed no change.
            EXPECT_EQ(host::port_reads(MONO_STATUS_PORT), ALL_SAMPLES);
        } else if (c.code >= ADAPTER_CGA) {
            // This relies on the numeric order of the codes: adapters from ADAPTER_CGA up must be
            // recognised without touching the monochrome port.
            EXPECT_EQ(host::port_reads(MONO_STATUS_PORT), 0u);
        }

        // A second reset lets probe_display start from the same state as classify_adapter did, not
        // from what that call left behind.
        host::machine_reset(c.config);
        if (c.mono_mode) set_mode(7);
        screen_segment = UNSET_SEGMENT;
        probe_display();
        EXPECT_EQ(screen_segment, c.segment);
    }
}

bool any_call(uint8_t number, uint8_t ah) {
    // The registers as they were on entry are compared, since a handler may change AH.
    for (const host::InterruptCall &call : host::interrupt_log())
        if (call.number == number && call.in.h.ah == ah) return true;
    return false;
}

struct MultitaskerCase {
    const char *what;
    bool present;
    int16_t check;
    uint16_t segment;
    bool asks_adapter;
};

TEST_F(DisplayProbe, DesqviewWindowBufferIsTakenWhenAskedFor) {
    constexpr uint16_t WINDOW_BUFFER = 0x3A40;
    const MultitaskerCase cases[] = {
        {"present and asked for", true, 1, WINDOW_BUFFER, false},
        {"present but not asked for", true, 0, MONO_SCREEN_SEGMENT, true},
        {"absent", false, 1, MONO_SCREEN_SEGMENT, true},
    };
    for (const MultitaskerCase &c : cases) {
        SCOPED_TRACE(c.what);
        // A Hercules card makes classification visible: it reads the status port and leads to a
        // segment other than the window buffer.
        MachineConfig config = adapter(Adapter::hgc);
        config.multitasker = c.present;
        config.multitasker_segment = WINDOW_BUFFER;
        host::machine_reset(config);
        check_multitasker = c.check;
        screen_segment = UNSET_SEGMENT;

        probe_display();
        EXPECT_EQ(screen_segment, c.segment);
        // DESQview is detected through the DOS set-date function, 2Bh. The question is asked
        // whenever the setting is on, even where the answer is that nothing is there.
        EXPECT_EQ(any_call(INT_DOS, 0x2B), c.check != 0);
        // Function 0Fh asks for the video mode, a step that a found window buffer makes needless.
        EXPECT_EQ(any_call(INT_VIDEO, 0x0F), c.asks_adapter) << "the adapter is classified";
        EXPECT_EQ(host::port_reads(MONO_STATUS_PORT) > 0, c.asks_adapter);
    }
}

TEST_F(DisplayProbe, SettingsStartWithTheirBuiltInValues) {
    EXPECT_EQ(check_multitasker, 1);
    EXPECT_EQ(screen_segment, COLOUR_SCREEN_SEGMENT);
    EXPECT_EQ(use_bios, 0);
}

}  // namespace
