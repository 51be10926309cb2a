// The machines of both DOSBoxes, each with the emulated adapter that answers the display probe as it does.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "harness/dosbox.h"
#include "platform/host/emulated_pc/machine.h"

namespace dostest {

struct Machine {
    Dos dos;
    const char *name;      // the emulator's machine type
    host::Adapter emulated;  // the emulated PC's adapter
    int16_t code;          // what the display probe finds there
    uint16_t segment;
};

// Every machine of both emulators.
const std::vector<Machine> &machines();
// A test name's last part: "dosbox_x_mda".
std::string machine_name(const Machine &machine);
// The emulated adapter as quimp_emulated_run names it.
std::string emulated_adapter_name(host::Adapter adapter);

}  // namespace dostest
