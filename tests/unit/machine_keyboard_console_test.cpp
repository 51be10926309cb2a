// The emulated PC's keyboard BIOS, DOS character output, console lines and the end of a headless run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/host/emulated_pc/machine.h"
#include "platform/pc.h"

namespace {

constexpr uint16_t ENTER = 0x1C0D;
constexpr uint16_t BACKSPACE = 0x0E08;
constexpr uint16_t ESCAPE = 0x011B;
constexpr uint16_t F1 = 0x3B00;

// Gives each character the same scan code, 1Eh, since these tests turn on the character alone:
// key('c') is 1E63h. The uint8_t cast stops a negative char from spreading ones over the scan
// code.
uint16_t key(char character) { return uint16_t(0x1E00 | uint8_t(character)); }

void type(const std::string &text) {
    for (char c : text) host::push_key(key(c));
}

uint16_t read_key() {
    // The zeroed AH selects the BIOS read that waits for a key and takes it from the queue.
    Regs regs{};
    pc_interrupt(INT_KEYBOARD, &regs);
    return regs.x.ax;
}

// DOS function 02h takes the character in DL and leaves it in AL as well; that is checked on each
// use.
void dos_output(uint8_t character) {
    Regs regs{};
    regs.h.ah = 0x02;
    regs.h.dl = character;
    pc_interrupt(INT_DOS, &regs);
    EXPECT_EQ(regs.h.al, character);
}

// With null in place of both files, output is collected for console_captured and input comes from
// console_input_text.
void capture_output() {
    host::console_use(host::ConsoleOutput::stream, host::ConsoleInput::stream, nullptr, nullptr);
}

// The terminal is a fallback: queued keys are handed out without touching a hook. Once the queue
// is empty, the screen is refreshed before the wait, so the user sees the current picture while
// the program is blocked.
TEST(MachineKeyboard, KeystrokesComeInOrderThenFromTheTerminal) {
    host::machine_reset();
    host::push_key(F1);
    host::push_key(ENTER);
    std::vector<std::string> events;
    host::MachineHooks hooks;
    hooks.refresh = [&] { events.push_back("refresh"); };
    hooks.wait_key = [&](uint16_t *keystroke) {
        events.push_back("wait");
        *keystroke = 0x3920;
        // True tells the machine that a keystroke was stored; false would mean that no key can
        // come.
        return true;
    };
    host::machine_hooks(hooks);
    EXPECT_EQ(read_key(), F1);
    EXPECT_EQ(read_key(), ENTER);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(host::keys_queued(), 0u);
    EXPECT_EQ(read_key(), 0x3920);
    EXPECT_EQ(events, (std::vector<std::string>{"refresh", "wait"}));
    // The hooks hold references to the local events vector, so they must be dropped before it goes
    // out of scope.
    host::machine_reset();
}

TEST(MachineKeyboard, ResetForgetsQueuedKeysAndHooks) {
    host::machine_reset();
    host::push_key(ENTER);
    bool called = false;
    host::MachineHooks hooks;
    hooks.bell = [&] { called = true; };
    host::machine_hooks(hooks);
    // Comes after both the key and the hook are in place, so it has something to forget.
    host::machine_reset();
    EXPECT_EQ(host::keys_queued(), 0u);
    Regs regs{};
    regs.x.ax = 0x0200;
    regs.h.dl = 7;
    // Character 7 would reach the bell hook if it were still installed.
    pc_interrupt(INT_DOS, &regs);
    EXPECT_FALSE(called);
}

// A wait_key hook that returns false counts as having no terminal, just like no hook at all. Both
// print the screen to the error output and exit with code 1, so a headless run can't hang.
TEST(MachineHeadless, WaitWithNoTerminalShowsTheScreenAndEnds) {
    auto headless_wait = [](bool has_hook) {
        host::machine_reset();
        if (has_hook) {
            host::MachineHooks hooks;
            hooks.wait_key = [](uint16_t *) { return false; };
            host::machine_hooks(hooks);
        }
        // The literal is split after C9h because E is a hex digit and would be read as part of the
        // escape. FFh shows as a blank, so it is cut along with the two spaces after it.
        const char *text = "\xC9" "Error\x01 here\xFF  ";
        // Writes character bytes alone and keeps the attributes. The text starts at row 2, column
        // 3, which is byte offset (2 * 80 + 3) * 2 = 326.
        for (int i = 0; text[i]; ++i) pc_poke(0xB800, uint16_t((2 * 80 + 3 + i) * 2), uint8_t(text[i]));
        // The queue is empty, so this read is what sets off the ending.
        read_key();
    };
    // Rows 0 and 1 stay as empty lines; every code shows as its glyph;
    // trailing blanks and the empty rows below the text are cut.
    const char *shown = "^\n\n   \u2554Error\u263A here\n$";
    EXPECT_EXIT(headless_wait(false), testing::ExitedWithCode(1), shown);
    EXPECT_EXIT(headless_wait(true), testing::ExitedWithCode(1), shown);
}

TEST(MachineDos, CharacterOutputRingsTheBellAndWritesOtherCharacters) {
    host::machine_reset();
    host::console_use(host::ConsoleOutput::stream, host::ConsoleInput::stream, nullptr, nullptr);
    int hook_bells = 0;
    host::MachineHooks hooks;
    hooks.bell = [&] { ++hook_bells; };
    host::machine_hooks(hooks);
    // The bell is counted and passed to the hook but not written, which is why the captured text
    // is just "k".
    dos_output(0x0007);
    dos_output('k');
    EXPECT_EQ(host::bell_count(), 1);
    EXPECT_EQ(hook_bells, 1);
    EXPECT_EQ(host::console_captured(), "k");
    host::machine_reset();
}

// DOS output adds no carriage return: 'k' moves the cursor to column 1, and the line feed goes
// down to row 1 in that same column. Whole console lines behave differently and start again at
// column 0.
TEST(MachineDos, CharacterOutputToTheScreenPassesALineFeedAsItIs) {
    host::machine_reset();
    host::console_use(host::ConsoleOutput::screen, host::ConsoleInput::stream, nullptr, nullptr);
    dos_output('k');
    dos_output('\n');
    EXPECT_EQ(host::cell(0, 0), 0x076B);
    EXPECT_EQ(host::cursor().row, 1);
    EXPECT_EQ(host::cursor().column, 1);
}

// Each call adds exactly one line end and keeps the ones inside the text, so the empty line
// contributes a single newline. The screen cell stays blank because stream output bypasses video
// memory.
TEST(MachineConsole, LinesGoToTheStreamAsTheyAre) {
    host::machine_reset();
    capture_output();
    console_write_line("\n\nReading");
    console_write_line("");
    EXPECT_EQ(host::console_captured(), "\n\nReading\n\n");
    EXPECT_EQ(host::cell(0, 0), 0x0720);
}

TEST(MachineConsole, LinesGoToTheScreenThroughTheTeletype) {
    host::machine_reset();
    host::console_use(host::ConsoleOutput::screen, host::ConsoleInput::stream, nullptr, nullptr);
    // Offset 1 is the attribute byte of the top left cell; 'a' is 61h, so the cell must read 1E61h
    // afterwards.
    pc_poke(0xB800, 1, 0x1E);  // the teletype keeps a cell's attribute
    // The line feed inside the text also returns to column 0, so "cd" starts row 1 at its left
    // edge. The line end added after it puts the cursor on row 2.
    console_write_line("ab\ncd");
    EXPECT_EQ(host::cell(0, 0), 0x1E61);
    EXPECT_EQ(host::row_text(0).substr(0, 3), "ab ");
    EXPECT_EQ(host::row_text(1).substr(0, 3), "cd ");
    EXPECT_EQ(host::cursor().row, 2);
    EXPECT_EQ(host::cursor().column, 0);
    EXPECT_EQ(host::console_captured(), "");
}

TEST(MachineConsole, LinesGoToAFileStream) {
    host::machine_reset();
    std::FILE *file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    host::console_use(host::ConsoleOutput::stream, host::ConsoleInput::stream, file, nullptr);
    console_write_line("one");
    console_write_line("two");
    // A C stream needs repositioning between writing and reading; this also goes back to the start
    // of the file.
    std::rewind(file);
    char text[16] = {};
    // Two lines of three letters and a newline make 8 bytes. Reading one less than the array holds
    // leaves a zero at the end for the string comparison.
    EXPECT_EQ(std::fread(text, 1, sizeof text - 1, file), 8u);
    EXPECT_STREQ(text, "one\ntwo\n");
    std::fclose(file);
    host::machine_reset();
}

struct ReadCase {
    const char *what;
    const char *input;
    // The size passed to the reader, which includes the terminating zero: 5 leaves room for four
    // characters.
    int16_t size;
    std::vector<std::string> lines;  // what each read leaves in the buffer
    // The length of the line, or a CONSOLE_LINE code. A length of 0 stands for an empty line and
    // for the end of input alike.
    std::vector<int16_t> results;
};

// An overlong line is cut to fit and its rest is thrown away: "abcde" with size 5 leaves "abcd",
// and the next read starts at "next". Lengths count converted characters, so the two UTF-8 bytes
// C3h A9h become the single byte 82h and the line has length 4. A byte that is not valid UTF-8
// becomes '?' and the line reports CONSOLE_LINE_INVALID.
TEST(MachineConsole, StreamLinesDropCarriageReturnsAndFit) {
    const ReadCase cases[] = {
        {"one line", "cat.pic\n", 80, {"cat.pic", ""}, {7, 0}},
        {"carriage returns dropped", "a\r\nb\rc\r\n", 80, {"a", "bc"}, {1, 2}},
        {"last line without line end", "x\ny", 80, {"x", "y", ""}, {1, 1, 0}},
        {"end of input at once", "", 80, {""}, {0}},
        {"empty line", "\nz\n", 80, {"", "z"}, {0, 1}},
        {"exactly fills", "abcd\n", 5, {"abcd"}, {4}},
        {"one too long, rest consumed", "abcde\nnext\n", 5,
         {"abcd", "next"}, {CONSOLE_LINE_TOO_LONG, 4}},
        {"size one holds only the end", "a\n\n", 1, {"", ""}, {CONSOLE_LINE_TOO_LONG, 0}},
        {"UTF-8 becomes code page 437", "caf\xC3\xA9\n", 80, {"caf\x82"}, {4}},
        {"bytes that are not UTF-8 are no name", "caf\xE9\nnext\n", 80, {"caf?", "next"},
         {CONSOLE_LINE_INVALID, 4}},
    };
    for (const ReadCase &c : cases) {
        SCOPED_TRACE(c.what);
        host::machine_reset();
        capture_output();
        host::console_input_text(c.input);
        for (std::size_t i = 0; i < c.lines.size(); ++i) {
            char buffer[80];
            // The filler makes a missing terminator or an untouched buffer visible, even where an
            // empty line is expected.
            std::memset(buffer, '#', sizeof buffer);
            EXPECT_EQ(console_read_line(buffer, c.size), c.results[i]) << "read " << i;
            EXPECT_EQ(std::string(buffer), c.lines[i]) << "read " << i;
        }
    }
}

TEST(MachineConsole, StreamLinesComeFromAFile) {
    host::machine_reset();
    std::FILE *file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    // Covers both kinds of ending: a carriage return and line feed, which add nothing to the
    // length 5, and a last line closed by the end of the file.
    std::fputs("first\r\nsecond", file);
    std::rewind(file);
    host::console_use(host::ConsoleOutput::stream, host::ConsoleInput::stream, nullptr, file);
    char buffer[16];
    EXPECT_EQ(console_read_line(buffer, sizeof buffer), 5);
    EXPECT_STREQ(buffer, "first");
    EXPECT_EQ(console_read_line(buffer, sizeof buffer), 6);
    EXPECT_STREQ(buffer, "second");
    EXPECT_EQ(console_read_line(buffer, sizeof buffer), 0);
    std::fclose(file);
    host::machine_reset();
}

struct KeyboardCase {
    const char *what;
    std::vector<uint16_t> keys;
    int16_t size;
    const char *line;
    int16_t result;
    const char *shown;  // the start of screen row 0 afterwards
};

TEST(MachineConsole, KeyboardLinesAreEchoedAndEdited) {
    auto keys_of = [](const std::string &text) {
        std::vector<uint16_t> keys;
        for (char c : text) keys.push_back(key(c));
        return keys;
    };
    // Takes the list by value, so it can append and hand back its own copy. Enter has to come last
    // in each case, or the line would never be complete.
    auto with = [](std::vector<uint16_t> keys, std::initializer_list<uint16_t> more) {
        keys.insert(keys.end(), more);
        return keys;
    };
    // The size limits what is returned, not what may be typed or echoed. With size 4, "abcdef"
    // appears whole on the screen but returns "abc" as too long. Three backspaces bring the typed
    // line itself down to three characters, so it then fits and returns 3.
    const KeyboardCase cases[] = {
        {"typed and entered", with(keys_of("cat"), {ENTER}), 80, "cat", 3, "cat   "},
        {"backspace erases", with(keys_of("cax"), {BACKSPACE, key('t'), ENTER}), 80, "cat", 3,
         "cat   "},
        {"backspace on an empty line does nothing", with({BACKSPACE}, {key('a'), ENTER}), 80, "a", 1,
         "a     "},
        {"escape clears the line", with(keys_of("dog"), {ESCAPE, key('c'), ENTER}), 80, "c", 1,
         "c     "},
        {"keys without a character are ignored", with({F1, key('a'), F1}, {ENTER}), 80, "a", 1,
         "a     "},
        {"enter alone", {ENTER}, 80, "", 0, "      "},
        {"too long keeps the start", with(keys_of("abcdef"), {ENTER}), 4, "abc",
         CONSOLE_LINE_TOO_LONG, "abcdef"},
        {"editing past the buffer size", with(keys_of("abcdef"), {BACKSPACE, BACKSPACE, BACKSPACE, ENTER}),
         4, "abc", 3, "abc   "},
        {"a character with no code page 437 form is refused",
         with({key('a'), host::UNTYPABLE_KEYSTROKE}, {key('b'), ENTER}), 80, "ab", 2, "ab    "},
    };
    for (const KeyboardCase &c : cases) {
        SCOPED_TRACE(c.what);
        host::machine_reset();
        host::console_use(host::ConsoleOutput::screen, host::ConsoleInput::keyboard, nullptr, nullptr);
        for (uint16_t k : c.keys) host::push_key(k);
        // Larger than the size some cases pass, so the limit comes from the argument and not from
        // the array.
        char buffer[80];
        EXPECT_EQ(console_read_line(buffer, c.size), c.result);
        EXPECT_STREQ(buffer, c.line);
        // Comparing six columns also shows that backspace and escape blank the echoed characters,
        // not just step back over them.
        EXPECT_EQ(host::row_text(0).substr(0, 6), c.shown);
        // Enter ends the echoed line too, so later output starts on a fresh row.
        EXPECT_EQ(host::cursor().row, 1);
        EXPECT_EQ(host::cursor().column, 0);
        EXPECT_EQ(host::keys_queued(), 0u);
        // A refused character answers with one bell and leaves the line as it was. The other cases
        // must stay silent, including backspace on an empty line.
        bool refused = std::find(c.keys.begin(), c.keys.end(), host::UNTYPABLE_KEYSTROKE) != c.keys.end();
        EXPECT_EQ(host::bell_count(), refused ? 1 : 0);
    }
}

TEST(MachineKeyboard, ACharacterWithNoCodePage437FormIsNoKeystroke) {
    host::machine_reset();
    host::push_key(host::UNTYPABLE_KEYSTROKE);
    host::push_key(F1);
    Regs regs{};
    // Function 01h looks at the next keystroke without taking it, so F1 is still there for the
    // read that follows.
    regs.h.ah = 0x01;
    pc_interrupt(INT_KEYBOARD, &regs);
    EXPECT_EQ(regs.x.ax, F1) << "a look ahead passes over it";
    EXPECT_EQ(read_key(), F1);
    // Queued again because the look ahead may already have dealt with the first one; here the
    // waiting read has to pass over it by itself.
    host::push_key(host::UNTYPABLE_KEYSTROKE);
    host::push_key(ENTER);
    EXPECT_EQ(read_key(), ENTER);
    host::machine_reset();
}

TEST(MachineConsole, KeyboardLineAsksTheTerminalToShowTheScreenFirst) {
    host::machine_reset();
    host::console_use(host::ConsoleOutput::screen, host::ConsoleInput::keyboard, nullptr, nullptr);
    int refreshes = 0;
    host::MachineHooks hooks;
    hooks.refresh = [&] { ++refreshes; };
    host::machine_hooks(hooks);
    type("a");
    host::push_key(ENTER);
    char buffer[8];
    EXPECT_EQ(console_read_line(buffer, sizeof buffer), 1);
    // Two keys are read but one refresh is asked for, so it belongs to the start of the line and
    // not to each key.
    EXPECT_EQ(refreshes, 1);
    host::machine_reset();
}

// The line is never finished by Enter. When the queue runs dry the wait ends the program, and the
// screen printed on the way out holds the echoed "ab".
TEST(MachineConsole, KeyboardLineWithNoKeysLeftEndsHeadless) {
    auto read_forever = [] {
        host::machine_reset();
        host::console_use(host::ConsoleOutput::screen, host::ConsoleInput::keyboard, nullptr, nullptr);
        type("ab");
        char buffer[8];
        console_read_line(buffer, sizeof buffer);
    };
    EXPECT_EXIT(read_forever(), testing::ExitedWithCode(1), "^ab\n$");
}

TEST(MachineConsole, ControlCInAKeyboardLineEndsTheProgram) {
    auto interrupted_line = [] {
        host::machine_reset();
        host::console_use(host::ConsoleOutput::screen, host::ConsoleInput::keyboard, nullptr, nullptr);
        type("ab");
        // The character code 03h marks the key. Enter follows it, so a reader that took it as
        // ordinary input would finish the line and exit with 0.
        host::push_key(0x2E03);  // Ctrl+C
        host::push_key(ENTER);
        char buffer[8];
        console_read_line(buffer, sizeof buffer);
        // Reached only when Ctrl+C was taken as part of the line.
        std::fprintf(stderr, "line \"%s\"\n", buffer);
        std::exit(0);
    };
    // The empty pattern demands silence on the error output: an interrupt exits with code 1 but
    // prints no screen, unlike a wait without a terminal.
    EXPECT_EXIT(interrupted_line(), testing::ExitedWithCode(1), "^$");
}

}  // namespace
