// The terminal under the emulated PC, end to end: a small program in a pseudo-terminal read through libvterm.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>
#include <map>
#include <string>

#include "harness/pty_session.h"

namespace {

// The macro has to be a string literal supplied by the build, since it is joined to the program's
// name at compile time.
const char *const DEMO = QUIMP_E2E_HELPERS_DIR "/screen_demo";
// These two rows repeat the constants of the same names in screen_demo.cpp and have to change
// together with them.
constexpr int GLYPH_ROW = 4;
constexpr int ATTRIBUTE_ROW = 9;

// With an empty `env` DEMO_MODE is not set here, and the demo draws its grids and then reads keys
// until Enter.
e2e::PtyOptions demo(std::map<std::string, std::string> env = {}) {
    e2e::PtyOptions options;
    options.program = DEMO;
    options.env = std::move(env);
    return options;
}

// The cell showing attribute `attribute` in the demo's grid.
e2e::Cell attribute_cell(const e2e::PtySession &session, int attribute) {
    // Sixteen attributes to a row: 1Eh is 30, so it stands on row 9 + 1 = 10, column 14.
    return session.screen().cell(ATTRIBUTE_ROW + attribute / 16, attribute % 16);
}

// "default", "index N" or "#RRGGBB".
std::string describe(const e2e::Colour &colour) {
    // The same attribute can come back as a default, a palette entry or an RGB value, depending on
    // the terminal; as text, all three fit one column of a table.
    if (colour.kind == e2e::Colour::standard) return "default";
    if (colour.kind == e2e::Colour::indexed) return "index " + std::to_string(colour.index);
    return e2e::to_string(colour.value);
}

// True only when line editing, echo and signal keys are all off. A false result does not show that
// the first modes are back; modes_difference tells that.
bool raw(const termios &modes) { return !(modes.c_lflag & (ICANON | ECHO | ISIG)); }

// The demo moves its cursor to row 2, column 40 as the last step of drawing, so once the cursor is
// there both grids are complete. A failed ASSERT here leaves this helper only, not the test that
// called it.
void start_and_wait(e2e::PtySession *session) {
    ASSERT_TRUE(session->started()) << session->error();
    ASSERT_TRUE(session->wait_for_text("demo line two")) << session->screen().dump();
    ASSERT_TRUE(session->wait_until([](const e2e::VtermScreen &s) {
        return s.cursor() == e2e::Position{2, 40};
    })) << session->screen().dump();
}

TEST(Terminal, ShowsGlyphsColoursAndTheCursor) {
    // With COLORTERM set to truecolor the cells carry RGB values, which the table below can name
    // exactly.
    e2e::PtySession session(demo({{"COLORTERM", "truecolor"}}));
    start_and_wait(&session);
    const e2e::VtermScreen &screen = session.screen();
    EXPECT_EQ(screen.row_text(0), "demo line one");
    struct Glyph {
        int code;
        const char *text;
    };
    // Codes below 20h have to appear as their code page 437 pictures and not act as controls: 0Ah
    // must not start a new line, nor 1Bh an escape sequence. Code C9h is 201, so it stands on row
    // 4 + 3 = 7, column 9.
    const Glyph glyphs[] = {{0x00, " "}, {0x01, "☺"}, {0x0A, "◙"}, {0x1B, "←"}, {0x41, "A"},
                            {0x7F, "⌂"}, {0xB0, "░"}, {0xC9, "╔"}, {0xFE, "■"}};
    for (const Glyph &glyph : glyphs) {
        SCOPED_TRACE(glyph.code);
        EXPECT_EQ(screen.cell(GLYPH_ROW + glyph.code / 64, glyph.code % 64).text, glyph.text);
    }
    struct Colours {
        int attribute;
        const char *fg;
        const char *bg;
    };
    // The low four bits choose the foreground and the next three the background: 1Eh is colour 14,
    // yellow, on colour 1, blue. Colour 6 is the PC's brown, #AA5500, not a dark yellow with equal
    // red and green.
    const Colours colours[] = {
        {0x07, "#AAAAAA", "#000000"}, {0x1E, "#FFFF55", "#0000AA"},
        {0x4F, "#FFFFFF", "#AA0000"}, {0x60, "#000000", "#AA5500"},
        {0xF1, "#0000AA", "#AAAAAA"},  // blink bit: background stays low intensity
    };
    for (const Colours &c : colours) {
        SCOPED_TRACE(c.attribute);
        e2e::Cell cell = attribute_cell(session, c.attribute);
        EXPECT_EQ(cell.text, "#");
        EXPECT_EQ(describe(cell.fg), c.fg);
        EXPECT_EQ(describe(cell.bg), c.bg);
    }
    EXPECT_TRUE(screen.cursor_visible());
    // Drawn on the normal screen, so that the picture can stay after the program ends.
    EXPECT_FALSE(screen.alternate_screen());
    EXPECT_TRUE(raw(session.terminal_modes()));
}

TEST(Terminal, AttributesOnEachKindOfTerminal) {
    struct Row {
        const char *what;
        std::map<std::string, std::string> env;
        std::string term;
        int attribute;
        const char *text;
        const char *fg;
        const char *bg;
        bool bold, underline, reverse;
    };
    // The PC counts blue as 1 and red as 4, ANSI the other way round. In 1Eh the foreground is 14:
    // the bright bit becomes bold, and the remaining 6, red and green, becomes index 3; the
    // background 1 becomes index 4. With 256 colours the entries come from the colour cube, where
    // 227 is 16 + 5*36 + 5*6 + 1 and 19 is 16 + 3.
    const Row rows[] = {
        {"256 colours: palette entries", {}, "xterm-256color", 0x1E, "#", "index 227", "index 19",
         false, false, false},
        {"8 colours: bright as bold", {}, "xterm", 0x1E, "#", "index 3", "index 4", true, false,
         false},
        {"unknown terminal: the eight ANSI colours", {}, "no-such-terminal", 0x1E, "#", "index 3",
         "index 4", true, false, false},
        {"NO_COLOR: reverse", {{"NO_COLOR", "1"}}, "xterm-256color", 0x70, "#", "default",
         "default", false, false, true},
        {"NO_COLOR: bold", {{"NO_COLOR", "1"}}, "xterm-256color", 0x0F, "#", "default", "default",
         true, false, false},
        {"mode 7: underline", {{"QUIMP_HOST_ADAPTER", "mda"}}, "xterm-256color", 0x01, "#",
         "default", "default", false, true, false},
        {"mode 7: reverse", {{"QUIMP_HOST_ADAPTER", "hgc"}}, "xterm-256color", 0x70, "#",
         "default", "default", false, false, true},
        {"mode 7: invisible", {{"QUIMP_HOST_ADAPTER", "mda"}}, "xterm-256color", 0x00, " ",
         "default", "default", false, false, false},
        {"mode 7: intensity", {{"QUIMP_HOST_ADAPTER", "mda"}}, "xterm-256color", 0x0F, "#",
         "default", "default", true, false, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        e2e::PtyOptions options = demo(row.env);
        options.term = row.term;
        e2e::PtySession session(options);
        // Works for the mode 7 rows too: the demo asks for the video mode and writes its cells to
        // segment B000h in that mode, B800h otherwise.
        start_and_wait(&session);
        e2e::Cell cell = attribute_cell(session, row.attribute);
        // For the invisible attribute the table expects a blank, although the demo writes '#' in
        // that cell as in all the others.
        EXPECT_EQ(cell.text, row.text) << e2e::to_string(cell);
        EXPECT_EQ(describe(cell.fg), row.fg);
        EXPECT_EQ(describe(cell.bg), row.bg);
        EXPECT_EQ(cell.bold, row.bold);
        EXPECT_EQ(cell.underline, row.underline);
        EXPECT_EQ(cell.reverse, row.reverse);
    }
}

TEST(Terminal, KeysArriveAsPcKeystrokes) {
    e2e::PtySession session(demo());
    start_and_wait(&session);
    // A lone Escape is told apart from a sequence only by time: it goes alone.
    struct Key {
        const char *bytes;
        const char *shown;
    };
    // Each code is the scan code followed by the character: "a" is 1Eh and 61h. Keys without a
    // character, such as F1 or Ctrl+Left, have 00h in the low byte.
    const Key keys[] = {
        {"a", "1E61"},           {e2e::KEY_F1, "3B00"},     {"\x03", "2E03"},
        {e2e::KEY_ESCAPE, "011B"}, {e2e::KEY_UP, "4800"},   {"\x1b[1;5D", "7300"},
        {"\x1a", "2C1A"},        {e2e::KEY_BACKSPACE, "0E08"},
    };
    std::string expected;
    for (const Key &key : keys) {
        session.send(key.bytes);
        // The demo puts each key's four digits five columns after the last, so row 3 grows to
        // "1E61 3B00" and so on. It starts over at the left after 16 keys; a longer table would no
        // longer match.
        expected += std::string(expected.empty() ? "" : " ") + key.shown;
        // Waiting for each key before sending the next also keeps the lone Escape apart from the
        // bytes that follow it.
        ASSERT_TRUE(session.wait_until([&](const e2e::VtermScreen &s) {
            return s.row_text(3) == expected;
        })) << session.screen().dump();
    }
    EXPECT_FALSE(session.exited()) << "Ctrl+C and Ctrl+Z are keys, not signals";
    // Enter ends the demo's loop before it is shown, then the bell rings once.
    session.send(e2e::KEY_ENTER);
    ASSERT_TRUE(session.wait_exit());
    EXPECT_EQ(session.exit_code(), 0);
    EXPECT_EQ(session.screen().bells(), 1);
}

TEST(Terminal, ScreenStaysAndModesComeBackAtTheEnd) {
    e2e::PtySession session(demo());
    start_and_wait(&session);
    session.send(e2e::KEY_ENTER);
    ASSERT_TRUE(session.wait_exit());
    EXPECT_EQ(session.exit_code(), 0);
    const e2e::VtermScreen &screen = session.screen();
    EXPECT_EQ(screen.row_text(0), "demo line one");
    EXPECT_EQ(screen.cell(GLYPH_ROW + 0xC9 / 64, 0xC9 % 64).text, "╔");
    // Where the demo put its cursor just before ending: giving the terminal back must not move it.
    EXPECT_EQ(screen.cursor(), (e2e::Position{3, 0}));
    EXPECT_TRUE(screen.cursor_visible());
    EXPECT_FALSE(screen.alternate_screen());
    EXPECT_EQ(e2e::modes_difference(session.initial_modes(), session.terminal_modes()), "");
    // The attributes are reset: text written now would come out plain.
    EXPECT_NE(session.output().rfind("\x1b[0m"), std::string::npos);
}

TEST(Terminal, SignalsGiveTheTerminalBack) {
    struct Row {
        const char *what;
        const char *mode;
        int signal;  // sent from outside; 0: a key makes the program crash
        // The program has to die of the signal itself after restoring the terminal, so that its
        // parent sees the true cause and not an ordinary exit status.
        int ends_by;
    };
    const Row rows[] = {
        {"SIGTERM", "", SIGTERM, SIGTERM},
        {"SIGINT from outside", "", SIGINT, SIGINT},
        {"SIGHUP", "", SIGHUP, SIGHUP},
        {"crash", "crash", 0, SIGSEGV},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        // An empty DEMO_MODE matches neither "line" nor "crash", so the demo runs as if it were
        // unset.
        e2e::PtySession session(demo({{"DEMO_MODE", row.mode}}));
        start_and_wait(&session);
        // Without this check the comparison at the end would also pass for a program that had
        // never changed the modes.
        ASSERT_TRUE(raw(session.terminal_modes()));
        if (row.signal != 0) {
            session.signal(row.signal);
        } else {
            // In crash mode the demo raises SIGSEGV after reading any one key.
            session.send("x");
        }
        ASSERT_TRUE(session.wait_exit());
        EXPECT_EQ(session.exit_signal(), row.ends_by);
        EXPECT_EQ(e2e::modes_difference(session.initial_modes(), session.terminal_modes()), "");
        EXPECT_TRUE(session.screen().cursor_visible());
    }
}

TEST(Terminal, StopAndResume) {
    e2e::PtyOptions options = demo();
    options.job_control = true;
    e2e::PtySession session(options);
    start_and_wait(&session);
    session.signal(SIGTSTP);
    // Looks at the terminal's modes and not at the screen, since a change of modes need not put
    // anything on it.
    ASSERT_TRUE(session.wait_until([&](const e2e::VtermScreen &) {
        return !raw(session.terminal_modes());
    })) << "modes given back before the stop";
    EXPECT_EQ(e2e::modes_difference(session.initial_modes(), session.terminal_modes()), "");
    // The first drawing may hold a clear-screen sequence as well; just one that comes after this
    // point proves a redraw.
    std::size_t before = session.output().size();
    session.signal(SIGCONT);
    ASSERT_TRUE(session.wait_for_output("\x1b[2J", before)) << "redrawn after the resume";
    // A key sent before raw mode is back could be held by the terminal's line editing until an
    // Enter, and echoed onto the screen.
    ASSERT_TRUE(session.wait_until([&](const e2e::VtermScreen &) {
        return raw(session.terminal_modes());
    }));
    session.send("a");
    ASSERT_TRUE(session.wait_until([](const e2e::VtermScreen &s) {
        return s.row_text(3) == "1E61";
    })) << session.screen().dump();
    session.send(e2e::KEY_ENTER);
    ASSERT_TRUE(session.wait_exit());
    EXPECT_EQ(session.exit_code(), 0);
}

TEST(Terminal, TwentyFourRowsFollowTheCursor) {
    e2e::PtyOptions options = demo();
    options.rows = 24;
    e2e::PtySession session(options);
    ASSERT_TRUE(session.started()) << session.error();
    ASSERT_TRUE(session.wait_for_text("demo line one")) << session.screen().dump();
    // The emulated screen has 25 rows and this terminal 24, so showing the cursor on row 24 moves
    // the view down by one: the keystrokes on row 3 appear on row 2, and the cursor on row 23.
    session.send("b");  // cursor to the screen's last row
    ASSERT_TRUE(session.wait_until([](const e2e::VtermScreen &s) {
        return s.row_text(2) == "3062" && s.cursor() == e2e::Position{23, 0};
    })) << session.screen().dump();
    // Row 23 of the terminal shows the screen's row 24: attributes F0h to FFh.
    EXPECT_EQ(session.screen().row_text(23), "################");
}

TEST(Terminal, ResizeRedraws) {
    e2e::PtySession session(demo());
    start_and_wait(&session);
    session.send("b");
    // All 25 rows are still visible, so the cursor shows at its true row, 24. This has to be
    // settled before the resize, or the move to row 23 could not be put down to it.
    ASSERT_TRUE(session.wait_until([](const e2e::VtermScreen &s) {
        return s.cursor() == e2e::Position{24, 0};
    })) << session.screen().dump();
    // No key follows: the program has to notice the new size and redraw while it is waiting for
    // input.
    session.resize(24, 80);
    ASSERT_TRUE(session.wait_until([](const e2e::VtermScreen &s) {
        return s.row_text(2) == "3062" && s.cursor() == e2e::Position{23, 0};
    })) << session.screen().dump();
}

TEST(Terminal, TooSmallATerminalIsRefusedUntouched) {
    struct Row {
        const char *what;
        int rows, columns;
    };
    // Each row breaks one limit by one and keeps to the other, so neither check can stand in for
    // the other.
    const Row rows[] = {{"too few columns", 25, 79}, {"too few rows", 23, 80}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        e2e::PtyOptions options = demo();
        options.rows = row.rows;
        options.columns = row.columns;
        e2e::PtySession session(options);
        ASSERT_TRUE(session.started()) << session.error();
        // The refusal comes before any drawing, so there is no grid to wait for and start_and_wait
        // would fail here.
        ASSERT_TRUE(session.wait_exit());
        EXPECT_EQ(session.exit_code(), 1);
        EXPECT_NE(session.output().find("needs at least 80 columns and 24 rows"), std::string::npos)
            << session.output();
        EXPECT_EQ(session.output().find("\x1b"), std::string::npos) << "nothing drawn";
        EXPECT_EQ(e2e::modes_difference(session.initial_modes(), session.terminal_modes()), "");
    }
}

TEST(Terminal, ConsoleLinesFollowTheStreams) {
    {
        SCOPED_TRACE("output redirected: lines to the stream, cells on the terminal");
        e2e::PtyOptions options = demo();
        options.capture_stdout = true;
        e2e::PtySession session(options);
        ASSERT_TRUE(session.started()) << session.error();
        // The console lines go into the pipe, so the wait is for a glyph of the grid, which still
        // reaches the terminal.
        ASSERT_TRUE(session.wait_for_text("╔")) << session.screen().dump();
        session.send(e2e::KEY_ENTER);
        ASSERT_TRUE(session.wait_exit());
        EXPECT_EQ(session.stdout_text(), "demo line one\ndemo line two\n");
        EXPECT_FALSE(session.screen().contains("demo line"));
    }
    {
        SCOPED_TRACE("input redirected: the line comes from the stream");
        e2e::PtyOptions options = demo({{"DEMO_MODE", "line"}});
        // The newline ends the line and is not part of it: "from the file" has 13 characters, the
        // length the demo reports.
        options.stdin_text = std::string("from the file\n");
        e2e::PtySession session(options);
        ASSERT_TRUE(session.started()) << session.error();
        ASSERT_TRUE(session.wait_exit());
        EXPECT_TRUE(session.screen().contains("got [from the file] 13")) << session.screen().dump();
    }
    {
        SCOPED_TRACE("input from the terminal: typed, echoed on the screen");
        e2e::PtySession session(demo({{"DEMO_MODE", "line"}}));
        ASSERT_TRUE(session.started()) << session.error();
        ASSERT_TRUE(session.wait_for_text("name?"));
        // Backspace takes the "j" away before "i" is typed, so both the echo and the line the
        // program gets are "hi", with length 2.
        session.send("hj");
        session.send(e2e::KEY_BACKSPACE);
        session.send("i\r");
        ASSERT_TRUE(session.wait_exit());
        EXPECT_EQ(session.screen().row_text(1), "hi");
        EXPECT_EQ(session.screen().row_text(2), "got [hi] 2");
    }
}

TEST(Terminal, WithoutATerminalTheProgramEndsInsteadOfWaiting) {
    e2e::PtyOptions options = demo();
    // With no terminal there is nowhere to read a key from. The demo itself would return 0 after
    // an Enter, so status 1 shows that it was ended at its first request for a key. The console
    // lines still go to standard output and the drawn screen to standard error.
    e2e::DetachedResult result = e2e::run_detached(options);
    ASSERT_TRUE(result.started) << result.error;
    EXPECT_FALSE(result.timed_out);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.stdout_text, "demo line one\ndemo line two\n");
    EXPECT_NE(result.stderr_text.find("╔"), std::string::npos) << result.stderr_text;
}

TEST(Terminal, UnknownEmulatedAdapterIsRefused) {
    e2e::PtyOptions options = demo({{"QUIMP_HOST_ADAPTER", "tandy"}});
    e2e::PtySession session(options);
    ASSERT_TRUE(session.started()) << session.error();
    ASSERT_TRUE(session.wait_exit());
    EXPECT_EQ(session.exit_code(), 1);
    // The message has to name the variable, so that the user can tell which setting was refused.
    EXPECT_NE(session.output().find("QUIMP_HOST_ADAPTER"), std::string::npos) << session.output();
}

}  // namespace
