// Console lines: output to the screen's teletype or a stream, input from the keyboard or a stream.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/console.h"
#include "platform/host/before_blocking.h"
#include "platform/host/cp437.h"
#include "platform/host/end_lines.h"
#include "platform/host/emulated_pc/machine_state.h"

namespace host {

namespace {

constexpr uint8_t BACKSPACE = 0x08;
constexpr uint8_t ENTER = 0x0D;
constexpr uint8_t ESCAPE = 0x1B;
constexpr uint8_t CONTROL_C = 0x03;
constexpr int INTERRUPTED_STATUS = 1;
constexpr uint8_t LINE_FEED = 0x0A;
constexpr uint8_t DELETE = 0x7F;

struct Console {
    ConsoleOutput output = ConsoleOutput::stream;
    ConsoleInput input = ConsoleInput::stream;
    std::FILE *out = stdout;
    std::FILE *in = stdin;
    std::string captured;
    bool has_text = false;
    std::string text;
    std::size_t text_position = 0;
};

Console console;

void put_char(uint8_t character) {
    if (console.output == ConsoleOutput::screen) {
        // The screen needs both: a line feed alone keeps the column.
        if (character == '\n') teletype('\r');
        teletype(character);
    } else if (console.out) {
        std::fputc(character, console.out);
    } else {
        console.captured += char(character);
    }
}

void flush_output() {
    if (console.output == ConsoleOutput::stream && console.out) std::fflush(console.out);
}

// The next byte of stream input, or EOF.
int stream_get() {
    if (console.has_text) {
        if (console.text_position >= console.text.size()) return EOF;
        return uint8_t(console.text[console.text_position++]);
    }
    if (!console.in) return EOF;
    return std::fgetc(console.in);
}

std::string read_stream_line() {
    // A pipe may keep the program waiting: the screen shows first.
    before_blocking();
    std::string line;
    for (int c = stream_get(); c != EOF && c != '\n'; c = stream_get())
        if (c != '\r') line += char(c);
    return line;
}

bool is_printable(uint8_t character) { return character >= ' ' && character != DELETE; }

void erase_last(std::string &line) {
    line.pop_back();
    teletype(BACKSPACE);
    teletype(' ');
    teletype(BACKSPACE);
}

// Keystrokes with echo: the whole typed line is kept, however long, so that
// editing works past the caller's buffer size.
std::string read_keyboard_line() {
    MachineState &m = machine();
    if (m.hooks.line_input) m.hooks.line_input(true);
    if (m.hooks.refresh) m.hooks.refresh();
    std::string line;
    for (;;) {
        uint16_t keystroke = read_keystroke();
        uint8_t character = uint8_t(keystroke);
        if (character == ENTER) {
            teletype('\r');
            teletype(LINE_FEED);
            if (m.hooks.line_input) m.hooks.line_input(false);
            return line;
        }
        if (character == BACKSPACE) {
            if (!line.empty()) erase_last(line);
        } else if (character == ESCAPE) {
            while (!line.empty()) erase_last(line);
        } else if (character == CONTROL_C) {
            // As DOS's line input does: "^C" on a line of its own ends the
            // program; no file has been touched yet.
            for (uint8_t c : {uint8_t('^'), uint8_t('C'), uint8_t('\r'), LINE_FEED}) teletype(c);
            if (m.hooks.refresh) m.hooks.refresh();
            std::fflush(stdout);
            std::exit(INTERRUPTED_STATUS);
        } else if (keystroke == UNTYPABLE_KEYSTROKE) {
            // A character with no code page 437 form could name no file.
            ring_bell();
        } else if (is_printable(character)) {
            line += char(character);
            teletype(character);
        }
    }
}

}  // namespace

void console_reset() {
    console = Console{};
}

void console_put_char(uint8_t character) {
    // DOS passes a character as it is: a line feed alone keeps the column.
    if (console.output == ConsoleOutput::screen)
        teletype(character);
    else
        put_char(character);
    flush_output();
}

void console_use(ConsoleOutput output, ConsoleInput input, std::FILE *out, std::FILE *in) {
    console.output = output;
    console.input = input;
    console.out = out;
    console.in = in;
}

const std::string &console_captured() { return console.captured; }

void console_input_text(const std::string &text) {
    console.input = ConsoleInput::stream;
    console.has_text = true;
    console.text = text;
    console.text_position = 0;
}

}  // namespace host

void console_write_line(const char *text) {
    for (const char *p = text; *p; ++p) host::put_char(uint8_t(*p));
    host::put_char('\n');
    host::flush_output();
}

int16_t console_read_line(char *buffer, int16_t size) {
    using namespace host;
    std::string line;
    bool valid = true;
    if (console.input == ConsoleInput::keyboard) {
        line = read_keyboard_line();
    } else {
        // Piped or redirected text is UTF-8, as Linux names are.
        std::string text = read_stream_line();
        valid = cp437_from_utf8(text, &line);
        if (!valid) {
            note_failure("cannot open", cp437_to_utf8(line),
                         text.find('\0') != std::string::npos
                             ? "the name holds a zero byte"
                             : "the name holds bytes that are not UTF-8 or a character code page 437 lacks");
        }
    }
    if (size <= 0) return line.empty() ? int16_t(0) : int16_t(CONSOLE_LINE_TOO_LONG);
    std::size_t room = std::size_t(size - 1);
    if (valid && line.size() > room)
        note_failure("cannot open", cp437_to_utf8(line), std::strerror(ENAMETOOLONG));
    std::size_t kept = line.size() < room ? line.size() : room;
    line.copy(buffer, kept);
    buffer[kept] = '\0';
    if (!valid) return CONSOLE_LINE_INVALID;
    return line.size() > room ? int16_t(CONSOLE_LINE_TOO_LONG) : int16_t(kept);
}
