// The Linux program: the emulated PC set up, the terminal attached, the system run on them.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/entry.h"
#include "platform/host/arguments.h"
#include "platform/host/emulated_pc/machine.h"
#include "platform/host/end_lines.h"
#include "platform/host/ending_signals.h"
#include "platform/host/files/standard_streams.h"
#include "platform/host/terminal/terminal.h"

namespace {

constexpr int FAILURE_STATUS = 1;
constexpr unsigned long HIGHEST_SEGMENT = 0xFFFF;

struct AdapterName {
    const char *name;
    host::Adapter adapter;
};
constexpr AdapterName ADAPTER_NAMES[] = {
    {"mda", host::Adapter::mda}, {"hgc", host::Adapter::hgc},
    {"hgc+", host::Adapter::hgc_plus}, {"incolor", host::Adapter::incolor},
    {"cga", host::Adapter::cga}, {"ega", host::Adapter::ega},
    {"vga", host::Adapter::vga},
};

// The emulated PC's make-up, for tests: QUIMP_HOST_ADAPTER names the display
// adapter, QUIMP_HOST_MULTITASKER the segment (hex) of a multitasker's window
// buffer. The program itself reads no environment.
bool machine_from_environment(host::MachineConfig *config, std::string *problem) {
    if (const char *adapter = std::getenv("QUIMP_HOST_ADAPTER")) {
        bool found = false;
        for (const AdapterName &entry : ADAPTER_NAMES) {
            if (std::strcmp(adapter, entry.name) == 0) {
                config->adapter = entry.adapter;
                found = true;
            }
        }
        if (!found) {
            *problem = std::string("QUIMP_HOST_ADAPTER is \"") + adapter +
                       "\"; it takes mda, hgc, hgc+, incolor, cga, ega or vga";
            return false;
        }
    }
    if (const char *segment = std::getenv("QUIMP_HOST_MULTITASKER")) {
        char *end = nullptr;
        unsigned long value = std::strtoul(segment, &end, 16);
        if (!*segment || *end || value > HIGHEST_SEGMENT) {
            *problem = std::string("QUIMP_HOST_MULTITASKER is \"") + segment +
                       "\"; it takes a segment in hex, 0 to FFFF";
            return false;
        }
        config->multitasker = true;
        config->multitasker_segment = uint16_t(value);
    }
    return true;
}

}  // namespace

int main(int argc, char **argv) {
    // Before anything opens a file or the terminal, or writes.
    host::standard_streams_ready();
    int status = 0;
    if (host::arguments_end_program(argc, argv, &status))
        return status;
    host::install_ending_signals();
    host::MachineConfig config;
    std::string problem;
    if (!machine_from_environment(&config, &problem)) {
        std::fprintf(stderr, "quimp: %s\n", problem.c_str());
        return FAILURE_STATUS;
    }
    host::machine_reset(config);

    // Static: the machine's hooks point at it until the very end, exit() included.
    static host::Terminal terminal;
    if (terminal.start(&problem) == host::TerminalStart::unusable) {
        std::fprintf(stderr, "quimp: %s\n", problem.c_str());
        return FAILURE_STATUS;
    }
    status = quimp_main();
    std::fflush(stdout);
    terminal.finish();
    bool failed = status != 0;
    // A run that did its work but not all well must not look so to a script.
    if (host::warning_noted()) status = FAILURE_STATUS;
    // Below the last screen, where a shell user reads it.
    host::write_end_lines(failed);
    return status;
}
