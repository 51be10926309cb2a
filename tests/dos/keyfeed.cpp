// KEYFEED.COM: runs a DOS program with keys taken from KEYS.TXT and copies the screen at each of its key waits.
//
//   KEYFEED D:\QUIMP.COM
//
// KEYS.TXT holds keystrokes as INT 16h returns them (scan code high,
// character low) in hexadecimal, separated by blanks or line ends; a line
// "--" may stand between them and is skipped. Every key read through INT 16h
// while the program runs comes from that list, in order, whoever asks: the
// program itself or DOS's line input on its behalf. At each key read by the
// program's own code the screen is copied, before the key is handed over; a
// last copy is made when the program has ended. Results:
//
//   SCREENS.BIN  per copy: kind ('W' a wait, 'E' the end), video mode,
//                cursor row, cursor column, then the 80 x 25 cells (4,000
//                bytes) of the text screen of that mode
//   RESULT.TXT   "exit N", "waits N", "keys_left N", "ran_out N" lines
//
// When the list is used up, a read by the program ends it with exit status
// FFh, and a read by DOS gets Enter, so that no run can wait for ever.
#include <stdint.h>

#include "platform/console.h"
#include "platform/entry.h"
#include <stdio.h>

#include "platform/files.h"
#include "platform/pc.h"
#include "platform/dos/dos.h"

extern "C" {
void keyboard_hook(void);
uint16_t dos_exec(const char *program, const void *parameters);
extern uint16_t previous_keyboard_vector[2];
uint16_t keyboard_caller_cs;
uint16_t keyboard_caller_flags;
void feed_key(struct KeyboardCall *call);
}
extern "C" char __stack_paragraphs[];

// The registers as the handler pushed them, lowest address first.
struct KeyboardCall {
    uint16_t gs, fs, es, ds;
    uint32_t edi, esi, ebp, esp, ebx, edx, ecx, eax;
};

enum : uint16_t {
    KEY_MAX = 128,
    COPY_MAX = 8,
    SCREEN_CELLS = 80 * 25,
    BIOS_DATA = 0x0040,
    BIOS_VIDEO_MODE = 0x0049,
    BIOS_CURSOR_PAGE0 = 0x0050,  // column, then row
    MONO_SEGMENT = 0xB000,
    COLOUR_SEGMENT = 0xB800,
    // DOSBox's BIOS and DOS call INT 16h from this segment.
    SYSTEM_SEGMENT = 0xF000,
    PSP_TAIL = 0x0080,
    PSP_FCB1 = 0x005C,
    PSP_FCB2 = 0x006C,
    FLAG_ZERO = 0x0040,
    KEY_ENTER = 0x1C0D,
    EXIT_RAN_OUT = 0xFF,
};

enum : uint8_t {
    MONO_TEXT_MODE = 7,
    KEYBOARD_READ_EXTENDED = 0x10,
    PATH_MAX = 128,
};

struct ScreenCopy {
    uint8_t kind;
    uint8_t mode;
    uint8_t row;
    uint8_t column;
    uint16_t cells[SCREEN_CELLS];
};

static uint16_t keys[KEY_MAX];
static uint16_t key_count;
static uint16_t next_key;
static ScreenCopy copies[COPY_MAX];
static uint16_t copy_count;
static uint16_t waits;
static uint8_t ran_out;
static char program[PATH_MAX];

// ---- While the program runs: called from the INT 16h handler ----------------

// The last place is kept for the copy at the end.
static void copy_screen(uint8_t kind)
{
    if (copy_count >= (kind == 'E' ? COPY_MAX : COPY_MAX - 1))
        return;
    ScreenCopy *copy = &copies[copy_count++];
    copy->kind = kind;
    copy->mode = pc_peek(BIOS_DATA, BIOS_VIDEO_MODE);
    copy->column = pc_peek(BIOS_DATA, BIOS_CURSOR_PAGE0);
    copy->row = pc_peek(BIOS_DATA, BIOS_CURSOR_PAGE0 + 1);
    uint16_t segment = copy->mode == MONO_TEXT_MODE ? MONO_SEGMENT : COLOUR_SEGMENT;
    for (uint16_t i = 0; i < SCREEN_CELLS; ++i)
        copy->cells[i] = pc_peek_word(segment, static_cast<uint16_t>(i * 2));
}

// AX is the low half of the saved EAX.
static uint32_t with_ax(uint32_t eax, uint16_t ax)
{
    return (eax & 0xFFFF0000u) | ax;
}

// DOS must not be called from here while it is the caller: files are written
// only after the program has ended.
void feed_key(KeyboardCall *call)
{
    uint8_t function = static_cast<uint8_t>(call->eax >> 8);
    bool from_program = keyboard_caller_cs != SYSTEM_SEGMENT;
    bool have_key = next_key < key_count;

    if (function != KEYBOARD_READ && function != KEYBOARD_READ_EXTENDED) {
        // A status call: the next key is shown, not taken.
        if (have_key) {
            keyboard_caller_flags &= static_cast<uint16_t>(~FLAG_ZERO);
            call->eax = with_ax(call->eax, keys[next_key]);
        } else {
            keyboard_caller_flags |= FLAG_ZERO;
        }
        return;
    }

    uint16_t key = KEY_ENTER;
    if (have_key) {
        key = keys[next_key++];
    } else {
        ran_out = 1;
        if (from_program) {
            Regs regs = {};
            regs.h.al = EXIT_RAN_OUT;
            dos_call(DOS_EXIT, &regs);
        }
    }
    if (from_program) {
        ++waits;
        copy_screen('W');
    }
    call->eax = with_ax(call->eax, key);
}

// ---- Before and after ------------------------------------------------------

static int16_t hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

static bool read_keys(void)
{
    static char text[KEY_MAX * 6];
    FILE *file = fopen("KEYS.TXT", "rb");
    if (file == nullptr)
        return false;
    size_t length = fread(text, 1, sizeof text - 1, file);
    fclose(file);
    text[length] = 0;

    uint16_t value = 0;
    int16_t digits = 0;
    for (size_t i = 0; i <= length; ++i) {
        int16_t digit = hex_digit(text[i]);
        if (digit >= 0) {
            value = static_cast<uint16_t>(value * 16 + digit);
            ++digits;
            continue;
        }
        if (digits > 0 && key_count < KEY_MAX)
            keys[key_count++] = value;
        value = 0;
        digits = 0;
    }
    return true;
}

static void read_program_name(void)
{
    uint16_t own = dos_own_segment();
    uint8_t length = pc_peek(own, PSP_TAIL);
    uint16_t used = 0;
    for (uint16_t i = 0; i < length && used < PATH_MAX - 1; ++i) {
        char c = static_cast<char>(pc_peek(own, static_cast<uint16_t>(PSP_TAIL + 1 + i)));
        if (c != ' ' && c != '\t' && c != '\r')
            program[used++] = c;
    }
    program[used] = 0;
}

static char *put_number(char *to, uint16_t value)
{
    char digits[6];
    int16_t count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value = static_cast<uint16_t>(value / 10);
    } while (value != 0);
    while (count > 0)
        *to++ = digits[--count];
    return to;
}

static char *put_text(char *to, const char *text)
{
    while (*text != 0)
        *to++ = *text++;
    return to;
}

static char *put_line(char *to, const char *name, uint16_t value)
{
    to = put_text(to, name);
    *to++ = ' ';
    to = put_number(to, value);
    return put_text(to, "\r\n");
}

static void write_results(uint16_t exit_status)
{
    FILE *file = fopen("SCREENS.BIN", "w+b");
    if (file != nullptr) {
        fwrite(copies, sizeof copies[0], copy_count, file);
        fclose(file);
    }
    static char text[128];
    char *end = put_line(text, "exit", exit_status);
    end = put_line(end, "waits", waits);
    end = put_line(end, "keys_left", static_cast<uint16_t>(key_count - next_key));
    end = put_line(end, "ran_out", ran_out);
    file = fopen("RESULT.TXT", "w+b");
    if (file != nullptr) {
        fwrite(text, 1, static_cast<size_t>(end - text), file);
        fclose(file);
    }
}

// The vector table entry is written directly: DOS's own call takes the
// handler in DS:DX, and the old handler does not lie in our segment.
static void set_keyboard_vector(uint16_t segment, uint16_t offset)
{
    uint16_t entry = INT_KEYBOARD * 4;
    asm volatile("cli");
    pc_poke_word(0, entry, offset);
    pc_poke_word(0, static_cast<uint16_t>(entry + 2), segment);
    asm volatile("sti");
}

static uint16_t run_program(void)
{
    // The program gets no command line and our default FCBs.
    static uint8_t tail[2] = {0, '\r'};
    static uint16_t parameters[7];
    uint16_t own = dos_own_segment();
    parameters[0] = 0;  // our environment
    parameters[1] = dos_offset(tail);
    parameters[2] = own;
    parameters[3] = PSP_FCB1;
    parameters[4] = own;
    parameters[5] = PSP_FCB2;
    parameters[6] = own;

    uint16_t entry = INT_KEYBOARD * 4;
    previous_keyboard_vector[0] = pc_peek_word(0, entry);
    previous_keyboard_vector[1] = pc_peek_word(0, static_cast<uint16_t>(entry + 2));
    set_keyboard_vector(own, dos_offset(reinterpret_cast<const void *>(&keyboard_hook)));
    uint16_t error = dos_exec(program, parameters);
    set_keyboard_vector(previous_keyboard_vector[1], previous_keyboard_vector[0]);
    return error;
}

int16_t quimp_main(void)
{
    read_program_name();
    if (program[0] == 0 || !read_keys()) {
        console_write_line("KEYFEED: usage: KEYFEED PROGRAM.COM, with the keys in KEYS.TXT");
        return 2;
    }

    // The program gets the memory above our stack: EXEC fails while we
    // still own all of it.
    Regs regs = {};
    regs.x.bx = dos_offset(__stack_paragraphs);
    if (!dos_call(DOS_RESIZE_BLOCK, &regs)) {
        console_write_line("KEYFEED: cannot shrink its memory");
        return 2;
    }
    if (run_program() != 0) {
        console_write_line("KEYFEED: cannot run the program");
        return 2;
    }
    copy_screen('E');
    regs = Regs{};
    dos_call(DOS_CHILD_STATUS, &regs);
    write_results(regs.h.al);
    return 0;
}
