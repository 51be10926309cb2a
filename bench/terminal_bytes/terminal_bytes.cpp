// Bytes to the terminal for the program's two final screens: our presenter, ncurses and the lower bound.
//
// The screens come from the packing run itself on the emulated PC: the
// dialogue after a packed picture, and the failure notice waiting for the
// space bar. Each is drawn onto a terminal that shows the blank screen
// (spaces, grey on black), as at the start of a run, and only the bytes of
// that drawing count.
#include <curses.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/entry.h"
#include "platform/host/cp437.h"
#include "platform/host/emulated_pc/machine.h"
#include "platform/host/terminal/colours.h"
#include "platform/host/terminal/terminal_render.h"

namespace {

using host::ColourDepth;
using host::Frame;

constexpr uint16_t BLANK = 0x0720;
// Keystrokes are BIOS words: the scan code in the high byte, the ASCII code in the low one.
constexpr uint16_t ENTER = 0x1C0D;
constexpr uint16_t SPACE = 0x3920;
constexpr int PICTURE_BYTES = 16391;

// ---- The screens ---------------------------------------------------------

Frame frame_of_machine() {
    // The cells are copied out, so a frame taken in the middle of a run keeps its contents while
    // the program goes on drawing.
    Frame frame;
    for (int row = 0; row < Frame::ROWS; ++row)
        for (int column = 0; column < Frame::COLUMNS; ++column) frame.cells[row][column] = host::cell(row, column);
    frame.cursor_row = host::cursor().row;
    frame.cursor_column = host::cursor().column;
    // Mode 7 is the PC's monochrome text mode.
    frame.monochrome = host::video_mode() == 7;
    return frame;
}

// Carries the frame out of the wait_key hook, which captures nothing; a later wait overwrites it.
Frame notice_seen;

// The run with `typed` as the name; the frame at its end, or at the notice's wait.
Frame run_screen(const std::string &typed, bool notice) {
    host::machine_reset();
    host::console_use(host::ConsoleOutput::screen, host::ConsoleInput::keyboard);
    for (char c : typed) host::push_key(uint8_t(c));
    host::push_key(ENTER);
    host::MachineHooks hooks;
    // The notice is taken off the screen once the space bar is read, so its frame must be caught
    // here, while the program waits. Answering with SPACE then lets the program run on to its end.
    hooks.wait_key = [](uint16_t *keystroke) {
        notice_seen = frame_of_machine();
        *keystroke = SPACE;
        return true;
    };
    host::machine_hooks(hooks);
    quimp_main();
    return notice ? notice_seen : frame_of_machine();
}

Frame blank_frame() {
    Frame frame;
    for (auto &row : frame.cells)
        for (uint16_t &cell : row) cell = BLANK;
    frame.cursor_row = 0;
    frame.cursor_column = 0;
    frame.monochrome = false;
    return frame;
}

// ---- Our presenter -------------------------------------------------------

std::size_t presenter_bytes(const Frame &screen, ColourDepth depth) {
    host::TerminalRenderer renderer(depth, true);
    // This output is thrown away, but the renderer now takes the terminal to show the blank
    // screen, so the second render holds just what changes from there.
    renderer.render(blank_frame());
    return renderer.render(screen).size();
}

// ---- ncurses ---------------------------------------------------------------

constexpr int ANSI_OF_CGA[8] = {0, 4, 2, 6, 1, 5, 3, 7};

int curses_colour(int cga, ColourDepth depth) {
    switch (depth) {
    case ColourDepth::truecolour: {
        host::Rgb c = host::cga_colour(cga);
        return c.red << 16 | c.green << 8 | c.blue;
    }
    case ColourDepth::palette256:
        return host::palette256_index(cga);
    default:
        // CGA has blue in bit 0 and red in bit 2, ANSI the other way round; bit 3 (bright) stays.
        // CGA 12 becomes 1 + 8 = 9, bright red.
        return ANSI_OF_CGA[cga & 7] + (cga & 8);
    }
}

// The entry must suit the numbers curses_colour gives for the same depth: packed RGB, a 256-colour
// index or 0 to 15. Change the two together.
const char *terminal_name(ColourDepth depth) {
    switch (depth) {
    case ColourDepth::truecolour: return "xterm-direct";
    case ColourDepth::palette256: return "xterm-256color";
    default: return "xterm-16color";
    }
}

// Only bytes already handed to the kernel show in the size, so both measurements come after a
// refresh().
off_t written(int fd) {
    struct stat st {};
    fstat(fd, &st);
    return st.st_size;
}

// A small curses program that draws the same cells in the same colours, one
// colour pair per attribute.
std::size_t ncurses_bytes(const Frame &screen, ColourDepth depth) {
    // Output goes to a temporary file whose growth is the byte count; newterm also wants an input
    // stream, and /dev/null serves as one that is never typed on.
    FILE *out = std::tmpfile();
    FILE *in = std::fopen("/dev/null", "r");
    SCREEN *terminal = newterm(const_cast<char *>(terminal_name(depth)), out, in);
    if (!terminal) {
        std::fprintf(stderr, "terminal_bytes: no terminfo entry %s (install ncurses-term)\n", terminal_name(depth));
        std::exit(1);
    }
    start_color();
    // 0 marks an attribute without a pair. Numbering starts at 1 because curses keeps pair 0 for
    // the terminal's default colours.
    std::vector<int> pairs(256, 0);
    int next_pair = 1;
    auto pair_of = [&](uint8_t attribute) {
        if (!pairs[attribute]) {
            // The low four bits are the foreground, the next three the background; bit 7 is left
            // out. 0x4F gives foreground 15 on background 4.
            init_extended_pair(next_pair, curses_colour(attribute & 0x0F, depth),
                               curses_colour((attribute >> 4) & 0x07, depth));
            pairs[attribute] = next_pair++;
        }
        return pairs[attribute];
    };
    auto put = [&](int row, int column, uint16_t word) {
        wchar_t text[2] = {wchar_t(host::cp437_code_point(uint8_t(word))), 0};
        // A code point of 0 would end the string at once and leave no character to draw, so it
        // becomes a space.
        if (text[0] == 0) text[0] = L' ';
        cchar_t cell;
        int pair = pair_of(uint8_t(word >> 8));
        // The last argument passes the pair as an int, an ncurses extension that goes with
        // init_extended_pair.
        setcchar(&cell, text, A_NORMAL, short(pair), &pair);
        mvwadd_wch(stdscr, row, column, &cell);
    };
    // The blank screen first, then the screen itself: only the second counts.
    for (int row = 0; row < Frame::ROWS; ++row)
        for (int column = 0; column < Frame::COLUMNS; ++column) put(row, column, BLANK);
    // The cursor starts at the top left in all three measurements, so that none gains from a
    // nearer start.
    move(0, 0);
    refresh();
    // Everything up to here, terminal set-up and blank screen, is subtracted from the result.
    off_t before = written(fileno(out));
    for (int row = 0; row < Frame::ROWS; ++row)
        for (int column = 0; column < Frame::COLUMNS; ++column) put(row, column, screen.cells[row][column]);
    move(screen.cursor_row, screen.cursor_column);
    refresh();
    off_t after = written(fileno(out));
    // endwin writes restoring sequences of its own, so the size is read before it. The streams are
    // closed only after delscreen, since the terminal uses them.
    endwin();
    delscreen(terminal);
    std::fclose(out);
    std::fclose(in);
    return std::size_t(after - before);
}

// ---- The lower bound -------------------------------------------------------

std::size_t digits(int n) { return std::to_string(n).size(); }

// The shortest of CUP, CHA, CUF, CUB, CR, LF and CUU/CUD for one move.
std::size_t move_cost(int from_row, int from_column, int row, int column) {
    // Rows and columns count from 0, while the sequences count from 1. A from_column of -1 means
    // the column is unknown; it equals no target, so it never makes a move free.
    if (from_row == row && from_column == column) return 0;
    // ESC, [ and H make 3 bytes, and a parameter of 1 can be left out. Row 4, column 9 is
    // ESC[5;10H: 3 + 1 + 1 + 2 = 7 bytes; the top left corner costs 3.
    std::size_t cup = 3 + (row ? digits(row + 1) : 0) + (column ? 1 + digits(column + 1) : 0);
    std::size_t best = cup;
    // Cost of reaching the column once the row is right. From column 40 to 42, CUF takes 4 bytes,
    // CHA 5 and CR with CUF 6, so the result is 4.
    auto horizontal = [&](int from) {
        if (from == column) return std::size_t(0);
        if (column == 0) return std::size_t(1);
        std::size_t cha = 3 + digits(column + 1);
        std::size_t cr_cuf = 1 + (column == 1 ? 3 : 3 + digits(column));
        // With an unknown start no relative move exists, so CHA stands in. One or two columns to
        // the left are priced as a backspace each.
        std::size_t rel = from < 0 ? cha
                          : column > from ? (column - from == 1 ? 3 : 3 + digits(column - from))
                          : (from - column <= 2 ? std::size_t(from - column) : 3 + digits(from - column));
        std::size_t h = cha < cr_cuf ? cha : cr_cuf;
        return rel < h ? rel : h;
    };
    // Going down, a line feed costs one byte per row: 3 rows take 3 bytes, while for 5 rows CUD is
    // shorter with 4. Going up has no single-byte form. Either way the column is taken to stay the
    // same.
    std::size_t vertical = 0;
    if (row > from_row) {
        int d = row - from_row;
        std::size_t cud = d == 1 ? 3 : 3 + digits(d);
        vertical = std::size_t(d) < cud ? std::size_t(d) : cud;
    } else if (row < from_row) {
        int d = from_row - row;
        vertical = d == 1 ? 3 : 3 + digits(d);
    }
    std::size_t relative = vertical + horizontal(from_column);
    return relative < best ? relative : best;
}

// The shortest SGR from one look to the next: the changed parts or a reset with all.
std::size_t colour_cost(const host::CellLook &from, const host::CellLook &to) {
    // Length of the parameters alone, with a semicolon before each but the first. Reset, bold and
    // a two-digit foreground give 1 + 2 + 3 = 6; the 3 added by the callers is ESC, [ and m.
    auto count = [](const host::CellLook &look, bool reset) {
        std::size_t n = reset ? 1 : 0;
        auto add = [&n](std::size_t length) { n += (n ? 1 : 0) + length; };
        if (look.bold) add(1);
        if (look.underline) add(1);
        if (look.reverse) add(1);
        if (!look.foreground.empty()) add(look.foreground.size());
        if (!look.background.empty()) add(look.background.size());
        return n;
    };
    if (from.foreground == to.foreground && from.background == to.background && from.bold == to.bold &&
        from.underline == to.underline && from.reverse == to.reverse)
        return 0;
    std::size_t full = 3 + count(to, true);
    // Bold, underline and reverse are priced as going off only through a reset, which also clears
    // the colours, so the whole look has to be sent again.
    bool dropped = (from.bold && !to.bold) || (from.underline && !to.underline) || (from.reverse && !to.reverse);
    if (dropped) return full;
    std::size_t parts = 0;
    auto add = [&parts](std::size_t length) { parts += (parts ? 1 : 0) + length; };
    if (to.bold && !from.bold) add(1);
    if (to.underline && !from.underline) add(1);
    if (to.reverse && !from.reverse) add(1);
    if (to.foreground != from.foreground) add(to.foreground.size());
    if (to.background != from.background) add(to.background.size());
    return 3 + parts < full ? 3 + parts : full;
}

// Character codes 0 and 20h both show as an empty cell.
bool looks_blank(uint16_t word) { uint8_t c = uint8_t(word); return c == ' ' || c == 0; }

// Sums the cheapest move, colour change and glyph for each cell that differs from the blank
// screen, in reading order. Pen and position carry over from one drawn cell to the next, and
// skipped cells cost nothing until the move across them.
std::size_t lower_bound(const Frame &screen, ColourDepth depth) {
    host::CellLook pen = host::cell_look(uint8_t(BLANK >> 8), false, depth);
    int row_at = 0, column_at = 0;
    std::size_t bytes = 0;
    for (int row = 0; row < Frame::ROWS; ++row) {
        for (int column = 0; column < Frame::COLUMNS; ++column) {
            uint16_t word = screen.cells[row][column];
            host::CellLook look = host::cell_look(uint8_t(word >> 8), false, depth);
            // An empty cell is skipped as well if its look equals that of the blank screen: 0700h
            // is not BLANK, yet nothing visible changes.
            bool differs = word != BLANK && !(looks_blank(word) && colour_cost(host::cell_look(0x07, false, depth), look) == 0);
            if (!differs) continue;
            bytes += move_cost(row_at, column_at, row, column);
            bytes += colour_cost(pen, look);
            bytes += host::cp437_glyph(uint8_t(word)).size();
            pen = look;
            row_at = row;
            // After a glyph in the last column the cursor's column is not relied on; -1 makes the
            // next move use CR or an absolute position.
            column_at = column + 1 < Frame::COLUMNS ? column + 1 : -1;
        }
    }
    return bytes + move_cost(row_at, column_at, screen.cursor_row, screen.cursor_column);
}

}  // namespace

int main() {
    // ncurses needs a UTF-8 locale to write the wide characters of the frames and box lines as
    // UTF-8.
    std::setlocale(LC_ALL, "C.UTF-8");
    char directory[] = "/tmp/quimp-bytes-XXXXXX";
    if (!mkdtemp(directory) || chdir(directory) != 0) return 1;
    std::vector<char> picture(PICTURE_BYTES, 0);
    FILE *file = std::fopen("cat.pic", "wb");
    std::fwrite(picture.data(), 1, picture.size(), file);
    std::fclose(file);

    struct Screen {
        const char *name;
        Frame frame;
    };
    // Both runs need the temporary directory as the current one, so they come before the clean-up.
    // No missing.pic is ever created, which brings up the failure notice.
    const Screen screens[] = {{"successful run", run_screen("cat.pic", false)},
                              {"failure notice", run_screen("missing.pic", true)}};
    std::remove("cat.pic");
    std::remove("cat.QMG");
    if (chdir("/") != 0) return 1;
    // rmdir removes only an empty directory, hence the picture and the packed file go first.
    rmdir(directory);

    struct Depth {
        const char *name;
        ColourDepth depth;
    };
    const Depth depths[] = {{"truecolor", ColourDepth::truecolour},
                            {"256 colours", ColourDepth::palette256},
                            {"16 colours", ColourDepth::sixteen}};
    std::printf("%-15s %-12s %9s %8s %12s %10s %10s\n", "screen", "colours", "presenter", "ncurses",
                "lower bound", "/ncurses", "/bound");
    bool all_met = true;
    for (const Screen &screen : screens) {
        for (const Depth &depth : depths) {
            std::size_t ours = presenter_bytes(screen.frame, depth.depth);
            std::size_t curses = ncurses_bytes(screen.frame, depth.depth);
            std::size_t bound = lower_bound(screen.frame, depth.depth);
            double to_curses = double(ours) / double(curses), to_bound = double(ours) / double(bound);
            // Beating ncurses is required at each depth, the ratio to the bound in truecolour
            // alone. With a bound of 1000 bytes, 1250 still pass there. A miss shows in the
            // printed text; the exit status stays 0.
            bool met = ours < curses && (depth.depth != ColourDepth::truecolour || to_bound <= 1.25);
            all_met = all_met && met;
            std::printf("%-15s %-12s %9zu %8zu %12zu %9.2fx %9.2fx%s\n", screen.name, depth.name, ours, curses,
                        bound, to_curses, to_bound, met ? "" : "  (target missed)");
        }
    }
    std::printf("targets (fewer bytes than ncurses; truecolor at most 1.25x the bound): %s\n",
                all_met ? "met" : "MISSED");
    return 0;
}
