// The display probe on every machine of both DOSBoxes finds what it finds on the emulated adapter that answers as that machine does (PROBE.COM).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "harness/dosbox.h"
#include "harness/machines.h"
#include "harness/process.h"
#include "screen/display_probe.h"
#include "screen/winlib.h"

namespace dostest {
namespace {

// Runs PROBE.COM in DOSBox once per machine, then runs the probe in this process on the matching
// emulated adapter and compares the two results as one line of text. The machine table's own code
// and segment are checked as well, so two probes that agree on a wrong answer still fail.
std::string probe_line(int16_t code, uint16_t segment)
{
    char line[32];
    // Must match PROBE.COM's output byte for byte, line end included; code 4 with segment B800h
    // gives "adapter 4 segment B800".
    std::snprintf(line, sizeof line, "adapter %d segment %04X\r\n", code, segment);
    return line;
}

std::string probe_on_emulated(host::Adapter adapter)
{
    host::MachineConfig config;
    config.adapter = adapter;
    // The reset comes first because the probe reads the emulated machine; probe_display then sets
    // the screen_segment used below.
    host::machine_reset(config);
    probe_display();
    int16_t code = classify_adapter();
    return probe_line(code, screen_segment);
}

class DosDisplayProbe : public testing::TestWithParam<Machine> {};

TEST_P(DosDisplayProbe, MachineMatchesItsEmulatedAdapter)
{
    const Machine &machine = GetParam();
    std::string dir = make_temporary_directory("quimp-dos-probe");
    DosboxSetup setup;
    setup.dos = machine.dos;
    setup.machine = machine.name;
    setup.drive_c = dir;
    setup.batch = {"E:\\PROBE.COM > PROBE.TXT"};
    DosboxResult dosbox = run_dosbox(setup);
    ASSERT_TRUE(dosbox.finished) << dosbox.log;

    std::string dos = read_file(dir + "/PROBE.TXT");
    EXPECT_EQ(dos, probe_on_emulated(machine.emulated));
    EXPECT_EQ(dos, probe_line(machine.code, machine.segment));
    std::filesystem::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Machines, DosDisplayProbe, testing::ValuesIn(machines()),
                         [](const testing::TestParamInfo<Machine> &info) { return machine_name(info.param); });

}  // namespace
}  // namespace dostest
