// Packing run: the program's one pass from the prompt to the written packed picture file.
#include "pack/failure_notice.h"
#include "pack/output_name.h"
#include "pack/picture_layout.h"
#include "platform/console.h"
#include "platform/entry.h"
#include "platform/files.h"
#include "platform/pc.h"
#include "screen/display_probe.h"

enum : int16_t {
    EXIT_DONE = 0,
    EXIT_FAILED = 1,
};

enum : uint8_t {
    COLOUR_TEXT_MODE = 3,
    MONO_TEXT_MODE = 7,
    BLINK_BIT = 0x80,
    LAST_ROW = 24,
};

// ---- Texts -------------------------------------------------------------------

static const char *const banner_lines[] = {
    "\n\n\nQUIMP Ver. 2.0  " OWNERSHIP_NOTICE,
    "\nThis is a program to compress a .PIC picture file generated",
    "by Mouse System's PC Paint program.  The resulting .QMG quimped",
    "picture file can then be used by the Tikkatap Ver. 4.0.\n",
    "Please enter the full path and name of the file to quimp.",
    "\nFile name is: ",
};
// A title line of 80 characters would wrap and move every row below it.
static_assert(sizeof("QUIMP Ver. 2.0  " OWNERSHIP_NOTICE) <= 80, "the title line fits one row");

static const char FATAL_OPEN_PREFIX[] = "FATAL ERROR opening file ";
static const char READ_PREFIX[] = "ERROR reading file ";
static const char OUTPUT_OPEN_PREFIX[] = "ERROR opening output file ";
static const char WRITE_PREFIX[] = "ERROR writing to file ";

// ---- Run data ----------------------------------------------------------------

enum : int16_t {
    FILE_NAME_SIZE = CONSOLE_LINE_MAX + OUTPUT_EXTENSION_LENGTH + 1,
    LONGEST_PREFIX = sizeof(OUTPUT_OPEN_PREFIX) - 1,
};

// The typed line whole, then the output name in its place.
static char file_name[FILE_NAME_SIZE];
static char failure_message[LONGEST_PREFIX + FILE_NAME_SIZE];
static uint8_t picture_buffer[PICTURE_READ_SIZE];
static uint8_t packed_buffer[PACKED_FILE_MAX];
// The attribute the screen is blanked in, taken from the cell under the cursor at start.
static uint8_t blank_attribute;

// ---- The console -------------------------------------------------------------

static void video(Regs *regs)
{
    pc_interrupt(INT_VIDEO, regs);
}

static void prepare_console(void)
{
    Regs regs = {};
    regs.h.ah = VIDEO_GET_MODE;
    video(&regs);
    uint8_t mode = regs.h.al;
    if (mode > COLOUR_TEXT_MODE && mode != MONO_TEXT_MODE) {
        regs = Regs{};
        regs.h.ah = VIDEO_SET_MODE;
        regs.h.al = COLOUR_TEXT_MODE;
        video(&regs);
    }
    regs = Regs{};
    regs.h.ah = VIDEO_READ_CELL;
    regs.h.bh = 0;
    video(&regs);
    blank_attribute = regs.h.ah & static_cast<uint8_t>(~BLINK_BIT);
}

static void clear_screen(void)
{
    Regs regs = {};
    regs.h.ah = VIDEO_GET_MODE;
    video(&regs);
    uint8_t last_column = static_cast<uint8_t>(regs.h.ah - 1);

    regs = Regs{};
    regs.h.ah = VIDEO_SCROLL_UP;
    regs.h.al = 0;  // 0 blanks the whole area
    regs.h.bh = blank_attribute;
    regs.h.dh = LAST_ROW;
    regs.h.dl = last_column;
    video(&regs);

    regs = Regs{};
    regs.h.ah = VIDEO_SET_CURSOR;
    video(&regs);
}

// ---- Failures ----------------------------------------------------------------

static void upper_case(char *text)
{
    for (; *text != '\0'; ++text)
        if (*text >= 'a' && *text <= 'z')
            *text = static_cast<char>(*text - 'a' + 'A');
}

// The same for all four failures; file_name holds the name the failure is about.
static int16_t fail(const char *prefix)
{
    clear_screen();
    upper_case(file_name);
    strcpy(failure_message, prefix);
    strcat(failure_message, file_name);
    show_failure(failure_message);
    return EXIT_FAILED;
}

// ---- Files -------------------------------------------------------------------

// Reads the picture named in file_name into picture_buffer.
static int16_t read_picture(void)
{
    int16_t picture;
    if (file_open_read(file_name, &picture) != FILE_OK)
        return fail(FATAL_OPEN_PREFIX);
    console_write_line("\n\nReading .PIC file ....");
    uint16_t got = file_read(picture, picture_buffer, PICTURE_READ_SIZE);
    file_close(picture);
    if (got != PICTURE_READ_SIZE)
        return fail(READ_PREFIX);
    return EXIT_DONE;
}

// The packed file never replaces an older one before it is complete on disk:
// a failed write leaves the old file of the output name as it was.
static int16_t write_packed(uint16_t length)
{
    int16_t result = file_replace(file_name, packed_buffer, length);
    if (result == FILE_CANNOT_OPEN)
        return fail(OUTPUT_OPEN_PREFIX);
    if (result != FILE_OK)
        return fail(WRITE_PREFIX);
    return EXIT_DONE;
}

// ---- The run -----------------------------------------------------------------

int16_t quimp_main(void)
{
    prepare_console();
    probe_display();
    clear_screen();
    for (const char *line : banner_lines)
        console_write_line(line);

    // A line cut short or one that is no name could name another file: it
    // is not opened at all.
    if (console_read_line(file_name, CONSOLE_LINE_MAX + 1) < 0)
        return fail(FATAL_OPEN_PREFIX);

    int16_t status = read_picture();
    if (status != EXIT_DONE)
        return status;

    console_write_line("Quimping file....");
    uint16_t length = pack_picture(picture_buffer, packed_buffer);

    console_write_line("Writing .QMG file....");
    make_output_name(file_name, PATH_SEPARATORS);

    status = write_packed(length);
    if (status != EXIT_DONE)
        return status;
    console_write_line("Done!!!\n\n");
    return EXIT_DONE;
}
