// The DOS program's command tail: QUIMP /? prints the usage; any other tail is ignored and the run goes on.
#include "platform/console.h"
#include "platform/entry.h"
#include "platform/version.h"

// The PSP's command tail, at offset 80h of our segment: a length byte, then
// the characters behind the program's name, then a carriage return.
extern "C" const uint8_t dos_command_tail[];

enum : uint8_t { TAIL_MAX = 127 };

static const char USAGE[] =
    "QUIMP " QUIMP_VERSION ": packs a PC Paint picture (.PIC) into a .QMG file for Tikkatap 4.0.\n"
    "\n"
    "Usage: QUIMP\n"
    "       QUIMP /?     shows this text\n"
    "\n"
    "QUIMP takes no file name on the command line: it asks for the picture's path,\n"
    "reads the picture's first 16,384 bytes and writes NAME.QMG beside the picture.\n"
    "A failure is shown in a red window until the space bar is pressed.\n"
    "\n"
    "Exit status (ERRORLEVEL): 0 the packed file was written, 1 a failure.";

static bool is_blank(uint8_t c)
{
    return c == ' ' || c == '\t';
}

// True when one of the tail's words is "/?".
static bool usage_asked(void)
{
    uint8_t length = dos_command_tail[0];
    if (length > TAIL_MAX)
        length = TAIL_MAX;
    const uint8_t *text = dos_command_tail + 1;
    for (uint8_t i = 0; i < length; ++i) {
        bool starts_word = i == 0 || is_blank(text[i - 1]);
        bool ends_word = i + 2 >= length || is_blank(text[i + 2]);
        if (starts_word && i + 1 < length && text[i] == '/' && text[i + 1] == '?' && ends_word)
            return true;
    }
    return false;
}

// Called by the start-up code; the result is the exit status.
extern "C" int16_t dos_run_program(void)
{
    if (usage_asked()) {
        console_write_line(USAGE);
        return 0;
    }
    return quimp_main();
}
