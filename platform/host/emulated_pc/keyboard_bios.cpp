// Keyboard BIOS, INT 16h: the queue of keystrokes and the wait for the next one.
#include "platform/host/emulated_pc/machine_state.h"

namespace host {

namespace {

enum : uint8_t {
    KEYBOARD_PEEK = 0x01,
};

constexpr uint16_t ZERO_FLAG = 0x0040;

}  // namespace

void push_key(uint16_t keystroke) { machine().keys.push_back(keystroke); }

std::size_t keys_queued() { return machine().keys.size(); }

uint16_t read_keystroke() {
    MachineState &m = machine();
    if (m.keys.empty()) {
        if (m.hooks.refresh) m.hooks.refresh();
        uint16_t keystroke = 0;
        if (!m.hooks.wait_key || !m.hooks.wait_key(&keystroke)) headless_end();
        return keystroke;
    }
    uint16_t keystroke = m.keys.front();
    m.keys.pop_front();
    return keystroke;
}

void keyboard_bios(Regs *regs) {
    MachineState &m = machine();
    switch (regs->h.ah) {
    case KEYBOARD_READ:
        do
            regs->x.ax = read_keystroke();
        while (regs->x.ax == UNTYPABLE_KEYSTROKE);
        break;
    case KEYBOARD_PEEK:
        // Never waits: the zero flag tells whether a keystroke is ready.
        while (!m.keys.empty() && m.keys.front() == UNTYPABLE_KEYSTROKE) m.keys.pop_front();
        if (m.keys.empty()) {
            regs->x.flags |= ZERO_FLAG;
        } else {
            regs->x.flags &= uint16_t(~ZERO_FLAG);
            regs->x.ax = m.keys.front();
        }
        break;
    default:
        break;
    }
}

}  // namespace host
