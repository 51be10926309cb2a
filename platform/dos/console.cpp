// Console lines over DOS: line output to standard output, line input from standard input.
#include "platform/console.h"

#include "platform/dos/dos.h"

enum : uint16_t {
    IOCTL_GET_INFO = 0x00,
    INFO_DEVICE = 0x0080,
    INFO_CONSOLE_INPUT = 0x0001,
};

enum : uint8_t {
    CARRIAGE_RETURN = 0x0D,
    LINE_FEED = 0x0A,
    // Ends a text stream on DOS.
    END_OF_TEXT = 0x1A,
    // DOS's line input takes at most this many bytes, its carriage return included.
    BUFFERED_INPUT_MAX = 255,
};

static const char UNREADABLE = '?';

enum : int16_t { OUTPUT_CHUNK = 128 };

static void write_bytes(const char *bytes, uint16_t count)
{
    if (count == 0)
        return;
    Regs regs = {};
    regs.x.bx = DOS_STDOUT;
    regs.x.cx = count;
    regs.x.dx = dos_offset(bytes);
    dos_call(DOS_WRITE, &regs);
}

// Standard output is a text stream: each line feed goes out as carriage return
// and line feed.
void console_write_line(const char *text)
{
    char chunk[OUTPUT_CHUNK];
    int16_t used = 0;
    for (const char *p = text;; ++p) {
        bool end = *p == 0;
        if (used >= OUTPUT_CHUNK - 2) {
            write_bytes(chunk, used);
            used = 0;
        }
        if (end || *p == LINE_FEED) {
            chunk[used++] = CARRIAGE_RETURN;
            chunk[used++] = LINE_FEED;
        } else {
            chunk[used++] = *p;
        }
        if (end)
            break;
    }
    write_bytes(chunk, used);
}

static bool input_is_console(void)
{
    Regs regs = {};
    regs.h.al = IOCTL_GET_INFO;
    regs.x.bx = DOS_STDIN;
    if (!dos_call(DOS_IOCTL, &regs))
        return false;
    return (regs.x.dx & INFO_DEVICE) != 0 && (regs.x.dx & INFO_CONSOLE_INPUT) != 0;
}

// A zero byte would end the name early: it stands as '?' and makes the line no name.
static char kept_byte(char byte, bool *valid)
{
    if (byte != 0)
        return byte;
    *valid = false;
    return UNREADABLE;
}

// DOS's own line editing. The line always fits: DOS refuses keys past the room
// it is given. It echoes Enter as a carriage return only.
static int16_t read_console_line(char *buffer, int16_t size)
{
    static struct {
        uint8_t room;
        uint8_t length;
        char text[BUFFERED_INPUT_MAX];
    } line;
    line.room = static_cast<uint8_t>(size < BUFFERED_INPUT_MAX ? size : int16_t{BUFFERED_INPUT_MAX});
    line.length = 0;
    Regs regs = {};
    regs.x.dx = dos_offset(&line);
    dos_call(DOS_BUFFERED_INPUT, &regs);

    int16_t length = 0;
    bool valid = true;
    for (int16_t i = 0; i < line.length && length < size - 1; ++i)
        if (line.text[i] != CARRIAGE_RETURN)
            buffer[length++] = kept_byte(line.text[i], &valid);
    buffer[length] = 0;
    const char line_feed = LINE_FEED;
    write_bytes(&line_feed, 1);
    return valid ? length : int16_t{CONSOLE_LINE_INVALID};
}

// Nothing after the end-of-text character is input any more.
static bool input_ended = false;

// False at the end of the input.
static bool read_byte(char *byte)
{
    if (input_ended)
        return false;
    Regs regs = {};
    regs.x.bx = DOS_STDIN;
    regs.x.cx = 1;
    regs.x.dx = dos_offset(byte);
    if (!dos_call(DOS_READ, &regs) || regs.x.ax != 1 ||
        static_cast<uint8_t>(*byte) == END_OF_TEXT) {
        input_ended = true;
        return false;
    }
    return true;
}

// Redirected input: bytes up to the line feed, carriage returns dropped.
static int16_t read_stream_line(char *buffer, int16_t size)
{
    int16_t length = 0;
    bool too_long = false;
    bool valid = true;
    char byte;
    while (read_byte(&byte) && byte != LINE_FEED) {
        if (byte == CARRIAGE_RETURN)
            continue;
        if (length < size - 1)
            buffer[length++] = kept_byte(byte, &valid);
        else
            too_long = true;
    }
    buffer[length] = 0;
    if (!valid)
        return CONSOLE_LINE_INVALID;
    if (too_long)
        return CONSOLE_LINE_TOO_LONG;
    return length;
}

int16_t console_read_line(char *buffer, int16_t size)
{
    if (size < 1)
        return CONSOLE_LINE_TOO_LONG;
    return input_is_console() ? read_console_line(buffer, size) : read_stream_line(buffer, size);
}
