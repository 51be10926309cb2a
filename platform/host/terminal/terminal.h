// The terminal under the emulated PC: the screen drawn on it, keys read from it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace host {

constexpr int MIN_TERMINAL_ROWS = 24;
constexpr int MIN_TERMINAL_COLUMNS = 80;

enum class TerminalStart {
    attached,   // the controlling terminal shows the screen and gives the keys
    headless,   // there is none: no key can come
    unusable,   // too small, or its modes cannot be set: nothing changed, the message says why
};

class Terminal {
public:
    Terminal();
    ~Terminal();

    // Opens the controlling terminal, checks its size, puts it into raw mode
    // and plugs it into the machine (after machine_reset): keys, screen,
    // bell, and console lines on the screen or on the streams.
    TerminalStart start(std::string *message);
    // The last screen shown, the terminal given back.
    void finish();

    // The screen shown before a wait for a key ...
    void refresh();
    // ... and before a file operation that may block.
    void before_blocking();
    bool wait_key(uint16_t *keystroke);
    void bell();

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace host
