// The machine table, as measured on the two emulators.
#include "harness/machines.h"

#include "screen/display_probe.h"

namespace dostest {

// cga (and cga_mono, which software cannot tell from it) answers neither the
// VGA display-combination nor the EGA information service; ega answers only
// the latter; vgaonly and svga_s3 answer both. The mda machine starts in
// mode 7 and bit 7 of port 3BAh never changes. Both emulators' hercules
// machine starts in mode 7 with bit 7 following the retrace and bits 4 to 6
// reading 111, which is how an InColor card answers the probe.
const std::vector<Machine> &machines()
{
    static const std::vector<Machine> table = {
        {Dos::dosbox, "hercules", host::Adapter::incolor, ADAPTER_INCOLOR, 0xB000},
        {Dos::dosbox, "cga", host::Adapter::cga, ADAPTER_CGA, 0xB800},
        {Dos::dosbox, "ega", host::Adapter::ega, ADAPTER_EGA, 0xB800},
        {Dos::dosbox, "vgaonly", host::Adapter::vga, ADAPTER_VGA, 0xB800},
        {Dos::dosbox, "svga_s3", host::Adapter::vga, ADAPTER_VGA, 0xB800},
        {Dos::dosbox_x, "mda", host::Adapter::mda, ADAPTER_MDA, 0xB000},
        {Dos::dosbox_x, "hercules", host::Adapter::incolor, ADAPTER_INCOLOR, 0xB000},
        {Dos::dosbox_x, "cga", host::Adapter::cga, ADAPTER_CGA, 0xB800},
        {Dos::dosbox_x, "cga_mono", host::Adapter::cga, ADAPTER_CGA, 0xB800},
        {Dos::dosbox_x, "ega", host::Adapter::ega, ADAPTER_EGA, 0xB800},
        {Dos::dosbox_x, "vgaonly", host::Adapter::vga, ADAPTER_VGA, 0xB800},
        {Dos::dosbox_x, "svga_s3", host::Adapter::vga, ADAPTER_VGA, 0xB800},
    };
    return table;
}

std::string machine_name(const Machine &machine)
{
    return dos_name(machine.dos) + "_" + machine.name;
}

}  // namespace dostest

namespace dostest {

std::string emulated_adapter_name(host::Adapter adapter)
{
    switch (adapter) {
    case host::Adapter::mda: return "mda";
    case host::Adapter::hgc: return "hgc";
    case host::Adapter::hgc_plus: return "hgc+";
    case host::Adapter::incolor: return "incolor";
    case host::Adapter::cga: return "cga";
    case host::Adapter::ega: return "ega";
    case host::Adapter::vga: return "vga";
    }
    return "";
}

}  // namespace dostest
