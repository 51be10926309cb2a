// The display probe on DOSBox's machines finds what it finds on the emulated adapters that answer as they do (PROBE.COM).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include "harness/dosbox.h"
#include "harness/process.h"
#include "platform/host/emulated_pc/machine.h"
#include "screen/display_probe.h"
#include "screen/winlib.h"

namespace dostest {
namespace {

// DOSBox's video BIOS: cga answers neither the VGA display-combination nor
// the EGA information service; ega answers only the latter; vgaonly and
// svga_s3 answer both. Its hercules machine starts in mode 7 with bit 7 of
// port 3BAh following the retrace and bits 4 to 6 reading 111, which is
// how an InColor card answers the probe.
struct ProbeCase {
    const char *machine;
    host::Adapter emulated;
    int16_t code;
    uint16_t segment;
};

const ProbeCase probe_cases[] = {
    {"cga", host::Adapter::cga, ADAPTER_CGA, 0xB800},
    {"ega", host::Adapter::ega, ADAPTER_EGA, 0xB800},
    {"vgaonly", host::Adapter::vga, ADAPTER_VGA, 0xB800},
    {"svga_s3", host::Adapter::vga, ADAPTER_VGA, 0xB800},
    {"hercules", host::Adapter::incolor, ADAPTER_INCOLOR, 0xB000},
};

std::string probe_line(int16_t code, uint16_t segment)
{
    char line[32];
    std::snprintf(line, sizeof line, "adapter %d segment %04X\r\n", code, segment);
    return line;
}

std::string probe_on_dosbox(const std::string &machine)
{
    std::string dir = make_temporary_directory("quimp-dos-probe");
    DosboxSetup setup;
    setup.machine = machine;
    setup.drive_c = dir;
    setup.batch = {"E:\\PROBE.COM > PROBE.TXT"};
    DosboxResult dosbox = run_dosbox(setup);
    std::string line = dosbox.finished ? read_file(dir + "/PROBE.TXT") : "DOSBox did not finish: " + dosbox.log;
    std::filesystem::remove_all(dir);
    return line;
}

std::string probe_on_emulated(host::Adapter adapter)
{
    host::MachineConfig config;
    config.adapter = adapter;
    host::machine_reset(config);
    probe_display();
    int16_t code = classify_adapter();
    return probe_line(code, screen_segment);
}

TEST(DosDisplayProbe, DosboxMachinesMatchTheEmulatedAdapters)
{
    // One DOSBox per machine, all at once.
    std::vector<std::future<std::string>> dos_lines;
    for (const ProbeCase &row : probe_cases)
        dos_lines.push_back(std::async(std::launch::async, probe_on_dosbox, std::string(row.machine)));

    for (std::size_t i = 0; i < std::size(probe_cases); ++i) {
        const ProbeCase &row = probe_cases[i];
        SCOPED_TRACE(row.machine);
        std::string dos = dos_lines[i].get();
        EXPECT_EQ(dos, probe_on_emulated(row.emulated));
        EXPECT_EQ(dos, probe_line(row.code, row.segment));
    }
}

}  // namespace
}  // namespace dostest
