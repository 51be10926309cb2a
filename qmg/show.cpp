// qmg show: a picture in the terminal, two pixel rows a character cell.
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <string>

#include "platform/host/terminal/colours.h"
#include "platform/host/terminal/terminal_caps.h"
#include "qmg/commands.h"
#include "qmg/exit_status.h"
#include "qmg/picture.h"

namespace qmg {

namespace {

// Draws a picture file as text, each character cell holding two pixels one above the other. show()
// refuses a non-terminal output unless forced, loads the picture, finds the terminal's size and
// colour depth, and hands them to render_for_terminal. That scales the picture and returns one
// string, with colour_sgr supplying the colour codes for each cell.
struct ShowOptions {
    std::string file;
    bool force = false;
};

const char UPPER_HALF_BLOCK[] = "\u2580";
const char LOWER_HALF_BLOCK[] = "\u2584";
const char FULL_BLOCK[] = "\u2588";

// ANSI numbers its colours red-first, the CGA blue-first.
constexpr int ANSI_OF_CGA[8] = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr int BRIGHT = 8;

// The size of a terminal when standard output is none.
constexpr int FALLBACK_COLUMNS = 80;
constexpr int FALLBACK_ROWS = 24;

// Gives the parameters of one colour without the escape around them, so that foreground and
// background can share a sequence. Bright red, 12, has the low bits 4, which map to ANSI 1: 91 in
// front or 101 behind with sixteen colours, 31 or 41 with fewer, where brightness is lost.
std::string colour_sgr(int cga, bool background, host::ColourDepth depth)
{
    using host::ColourDepth;
    std::string layer = background ? "4" : "3";
    if (depth == ColourDepth::truecolour) {
        host::Rgb c = host::cga_colour(cga);
        return layer + "8;2;" + std::to_string(c.red) + ";" + std::to_string(c.green) + ";" +
               std::to_string(c.blue);
    }
    if (depth == ColourDepth::palette256)
        return layer + "8;5;" + std::to_string(host::palette256_index(cga));
    int ansi = ANSI_OF_CGA[cga & 7];
    if (depth == ColourDepth::sixteen && (cga & BRIGHT))
        return std::to_string((background ? 100 : 90) + ansi);
    return layer + std::to_string(ansi);
}

// Without colours, a pixel shows or not by how light it is.
bool light(int cga)
{
    host::Rgb c = host::cga_colour(cga);
    return 299 * c.red + 587 * c.green + 114 * c.blue >= 1000 * 0x80;
}

std::string render_for_terminal(const Picture &picture, int columns, int rows, host::ColourDepth depth)
{
    // A 4:3 screen, and a cell about twice as tall as wide: each half cell a square.
    int width = std::min({columns, PICTURE_WIDTH, rows * 2 * 4 / 3});
    // Keeps the divisions in `sample` away from zero. The height is rounded to an even number, as
    // a cell takes two half rows: 80 columns by 23 rows give a width of 61 and a height of 46,
    // which is exactly 23 rows.
    width = std::max(width, 1);
    int height = std::max(2, (width * 3 / 4 + 1) / 2 * 2);
    std::array<int, 4> colours = picture_colour_indexes(picture.palette, picture.background);
    auto sample = [&](int column, int half_row) {
        // Takes the picture's pixel at the middle of the half cell, which also keeps the last
        // column and row inside the picture.
        int x = (2 * column + 1) * PICTURE_WIDTH / (2 * width);
        int y = (2 * half_row + 1) * PICTURE_HEIGHT / (2 * height);
        return colours[picture.pixel(x, y)];
    };

    std::string out;
    for (int row = 0; row < height / 2; ++row) {
        // Starts empty in each row because the reset at the end of the row before cancelled its
        // colours.
        std::string last_sgr;
        for (int column = 0; column < width; ++column) {
            int top = sample(column, 2 * row);
            int bottom = sample(column, 2 * row + 1);
            if (depth == host::ColourDepth::none) {
                bool t = light(top), b = light(bottom);
                // With no colours to set, the glyph itself tells which halves are light.
                out += t && b ? FULL_BLOCK : t ? UPPER_HALF_BLOCK : b ? LOWER_HALF_BLOCK : " ";
                continue;
            }
            // The upper half block shows the top pixel in the foreground colour and leaves the
            // bottom one to the background.
            std::string sgr = "\x1b[" + colour_sgr(top, false, depth) + ";" + colour_sgr(bottom, true, depth) + "m";
            if (sgr != last_sgr)
                out += sgr;
            last_sgr = sgr;
            out += UPPER_HALF_BLOCK;
        }
        // Resets before the newline, so that the background colour does not run on past the
        // picture.
        out += depth == host::ColourDepth::none ? "\n" : "\x1b[0m\n";
    }
    return out;
}

int show(const ShowOptions &options)
{
    bool terminal = isatty(STDOUT_FILENO) == 1;
    if (!terminal && !options.force) {
        std::cerr << "qmg show: standard output is not a terminal (--force writes the picture anyway)\n";
        return EXIT_FAILED;
    }
    Picture picture;
    std::string error;
    if (!load_picture(options.file, picture, error)) {
        std::cerr << "qmg show: " << options.file << ": " << error << "\n";
        return EXIT_FAILED;
    }
    int columns = FALLBACK_COLUMNS, rows = FALLBACK_ROWS;
    winsize size{};
    // More than one row is required because one is taken off below, and the picture needs at least
    // one.
    if (terminal && ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 1) {
        columns = size.ws_col;
        rows = size.ws_row;
    }
    host::ColourDepth depth = host::terminal_colour_depth(host::terminal_caps(std::getenv("TERM")));
    // One row stays for the prompt that follows.
    std::cout << render_for_terminal(picture, columns, rows - 1, depth) << std::flush;
    // After the flush the stream's state tells whether the output could be written.
    return std::cout ? EXIT_OK : EXIT_FAILED;
}

}  // namespace

void add_show_command(CLI::App &app, int &status)
{
    // Shared with the callback, which runs during parsing, after this function has returned;
    // `status` must live as long.
    auto options = std::make_shared<ShowOptions>();
    CLI::App *command = app.add_subcommand("show", "Show a .PIC or .QMG in the terminal");
    command->add_option("FILE", options->file, "a picture (.PIC) or packed picture (.QMG)")->required();
    command->add_flag("--force", options->force, "write the picture even when standard output is not a terminal");
    command->callback([options, &status] { status = show(*options); });
}

}  // namespace qmg
