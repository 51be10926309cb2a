// The terminal under the emulated PC: the screen drawn on it, keys read from it.
#include "platform/host/terminal/terminal.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/host/before_blocking.h"
#include "platform/host/terminal/colours.h"
#include "platform/host/terminal/key_decoder.h"
#include "platform/host/terminal/plain_screen.h"
#include "platform/host/emulated_pc/machine.h"
#include "platform/host/terminal/terminal_caps.h"
#include "platform/host/terminal/terminal_render.h"
#include "platform/host/terminal/tty_session.h"

namespace host {

namespace {

// A lone ESC is the Escape key when nothing follows within this time.
constexpr int ESCAPE_TIMEOUT_MS = 50;
constexpr std::size_t READ_CHUNK = 256;
constexpr uint8_t MONO_TEXT_MODE = 7;
const char BELL[] = "\a";

// The one attached terminal, for the file layer's waits.
Terminal *active = nullptr;

}  // namespace

struct Terminal::State {
    TtySession tty;
    TerminalCaps caps;
    KeyDecoder decoder;
    std::unique_ptr<TerminalRenderer> renderer;
    // Instead of the renderer on a terminal that cannot place its cursor.
    std::unique_ptr<PlainScreen> plain;
    Frame last_frame;
    bool attached = false;

    void apply_size() {
        int rows = SCREEN_ROWS, columns = SCREEN_COLUMNS;
        tty.size(&rows, &columns);
        if (renderer) renderer->set_size(rows, columns);
    }

    // A stop and resume or a resize leaves the terminal's contents unknown.
    void take_signals() {
        if (TtySession::resumed()) forget_contents();
        if (TtySession::resized()) apply_size();
    }
    void forget_contents() {
        tty.enter_raw();
        if (renderer) renderer->invalidate();
        if (plain) plain->invalidate();
    }

    // `for_resume`: the program may now be unable to draw for long, so a
    // resume shows this frame again by itself.
    void draw(bool for_resume = false) {
        for (;;) {
            take_signals();
            Frame frame;
            static_assert(Frame::ROWS == SCREEN_ROWS && Frame::COLUMNS == SCREEN_COLUMNS, "one screen");
            screen_cells(&frame.cells[0][0]);
            Cursor at = cursor();
            frame.cursor_row = at.row;
            frame.cursor_column = at.column;
            frame.monochrome = video_mode() == MONO_TEXT_MODE;
            std::string out = plain ? plain->render(frame) : renderer->render(frame);
            if (!out.empty()) last_frame = frame;
            // Ready before the frame goes out: a signal may come as soon as it shows.
            if (renderer && for_resume) TtySession::set_resume_redraw(renderer->redraw(last_frame));
            if (!out.empty()) {
                if (renderer) TtySession::set_exit_position(renderer->exit_position());
                tty.write_all(out);
            }
            // A stop before that showed an older frame on resuming, and this
            // one's changes may have gone out over it: all of it again.
            if (!for_resume || !TtySession::resumed()) return;
            forget_contents();
        }
    }
};

Terminal::Terminal() : state_(std::make_unique<State>()) {}

Terminal::~Terminal() { finish(); }

TerminalStart Terminal::start(std::string *message) {
    State &s = *state_;
    bool in_is_tty = isatty(STDIN_FILENO);
    bool out_is_tty = isatty(STDOUT_FILENO);
    if (!s.tty.open()) {
        console_use(ConsoleOutput::stream, ConsoleInput::stream);
        return TerminalStart::headless;
    }
    int rows = 0, columns = 0;
    if (s.tty.size(&rows, &columns) &&
        (rows < MIN_TERMINAL_ROWS || columns < MIN_TERMINAL_COLUMNS)) {
        *message = "the terminal has " + std::to_string(columns) + " columns and " +
                   std::to_string(rows) + " rows; it needs at least " +
                   std::to_string(MIN_TERMINAL_COLUMNS) + " columns and " +
                   std::to_string(MIN_TERMINAL_ROWS) + " rows";
        return TerminalStart::unusable;
    }

    s.caps = terminal_caps(std::getenv("TERM"));
    for (const auto &key : s.caps.keys) s.decoder.add(key.first, key.second);
    const char *term = std::getenv("TERM");
    if (!term || !*term || (s.caps.known && !s.caps.addressable)) {
        s.plain = std::make_unique<PlainScreen>();
        TtySession::set_plain(true);
    } else {
        s.renderer = std::make_unique<TerminalRenderer>(
            terminal_colour_depth(s.caps), s.caps.erase_keeps_colour, s.caps.erases_characters);
    }
    s.apply_size();
    if (!s.tty.enter_raw()) {
        *message = "cannot set up the terminal";
        return TerminalStart::unusable;
    }
    s.attached = true;

    console_use(out_is_tty ? ConsoleOutput::screen : ConsoleOutput::stream,
                in_is_tty ? ConsoleInput::keyboard : ConsoleInput::stream);
    MachineHooks hooks;
    hooks.wait_key = [this](uint16_t *keystroke) { return wait_key(keystroke); };
    hooks.refresh = [this] { refresh(); };
    hooks.bell = [this] { bell(); };
    if (!s.plain) hooks.line_input = [](bool reading) { TtySession::set_paste(reading); };
    machine_hooks(hooks);
    active = this;
    set_before_blocking([] { active->before_blocking(); });
    s.draw();
    return TerminalStart::attached;
}

void Terminal::finish() {
    State &s = *state_;
    if (!s.attached) return;
    s.draw();
    if (s.plain) s.tty.write_all(s.plain->finish());
    // A shell's prompt, and a line after the screen, start a line of their
    // own: below what the screen shows when the cursor stands inside a row.
    Cursor at = cursor();
    bool on_screen = at.row >= 0 && at.row < SCREEN_ROWS && at.column >= 0 && at.column < SCREEN_COLUMNS;
    if (s.renderer && (!on_screen || at.column != 0)) s.tty.write_all(s.renderer->exit_position());
    s.tty.restore();
    s.attached = false;
    machine_hooks({});
    set_before_blocking(nullptr);
}

void Terminal::refresh() {
    if (!state_->attached) return;
    state_->tty.set_reading_keys(true);  // a wait for a key follows
    // A key typed ahead is read at once: no wait, no frame for each key.
    if (state_->decoder.ready()) return;
    state_->draw();
}

void Terminal::before_blocking() {
    State &s = *state_;
    if (!s.attached) return;
    // A file that blocks is no key read: Ctrl+C ends the program, Ctrl+Z suspends it.
    s.tty.set_reading_keys(false);
    // Only a stop now finds the program unable to redraw at once when it resumes.
    s.draw(true);
}

void Terminal::bell() {
    if (state_->attached) state_->tty.write_all(BELL);
}

bool Terminal::wait_key(uint16_t *keystroke) {
    State &s = *state_;
    if (!s.attached) return false;
    // Before the screen shows the wait: a Ctrl+C typed on seeing it is a key.
    s.tty.set_reading_keys(true);
    // A resume interrupts the wait, which then redraws itself.
    TtySession::set_resume_redraw(std::string());
    for (;;) {
        if (!s.decoder.ready()) s.draw();
        if (s.decoder.next(keystroke)) {
            if (*keystroke == PC_CTRL_Z && TtySession::job_control()) {
                // Under a shell Ctrl+Z suspends, as everywhere else; `fg` redraws.
                s.tty.suspend();
                s.draw();
                continue;
            }
            return true;
        }
        pollfd ready = {s.tty.fd(), POLLIN, 0};
        int n = poll(&ready, 1, s.decoder.waiting() ? ESCAPE_TIMEOUT_MS : -1);
        if (n < 0 && errno == EINTR) {
            s.draw();  // a resize or a resume redraws
            continue;
        }
        if (n < 0) return false;
        if (n == 0) {
            s.decoder.timeout();
            continue;
        }
        char buffer[READ_CHUNK];
        ssize_t got = read(s.tty.fd(), buffer, sizeof buffer);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        // End of file or an error: the terminal is gone and no key can come.
        if (got <= 0) return false;
        s.decoder.feed(std::string_view(buffer, std::size_t(got)));
    }
}

}  // namespace host
