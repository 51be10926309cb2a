// LIBCHECK.COM: checks of our DOS C library on a real DOS, one "ok NAME" or "FAIL NAME" line each.
//
//   LIBCHECK < LINES.TXT > OUT.TXT
//
// Standard input must hold the lines that the line-input checks expect, and
// A:\RO.BIN must be a read-only file holding "read-only" (see the test that
// runs it); other files are made in the current directory.
#include "platform/console.h"
#include "platform/entry.h"
#include <stdio.h>

#include "platform/files.h"
#include "platform/memory.h"

enum : int16_t {
    LINE_SIZE = 256,
    LONG_LINE_LENGTH = 300,
    STREAM_LIMIT = 15,
    BLOCK_SIZE = 1000,
    // 64 blocks of 1,000 bytes would be 64,000 bytes, more than the memory check expects to get,
    // yet still a size that fits uint16_t.
    BLOCK_MAX = 64,
};

// Bytes that a text mode or string handling would spoil: the line end, 1Ah as DOS's end-of-text
// mark, a zero, and FFh, which is -1 as a signed char.
static const char SAMPLE[] = {'\r', '\n', 0x1A, 0, '\xFF'};
// 5: the list of characters has no end zero to subtract.
enum : int16_t { SAMPLE_SIZE = sizeof SAMPLE };

static char line[LINE_SIZE];

// Writes one result line and goes on, so a failed check does not stop the later ones. The prefix
// and the end zero leave 74 characters for a name.
static void report(bool ok, const char *name)
{
    static char text[80];
    strcpy(text, ok ? "ok " : "FAIL ");
    strcat(text, name);
    console_write_line(text);
}

static bool make_file(const char *name, const char *bytes, int16_t size)
{
    FILE *file = fopen(name, "w+b");
    if (file == nullptr)
        return false;
    bool written = fwrite(bytes, 1, size, file) == static_cast<size_t>(size);
    // fclose comes first in the condition, so the file is closed even when the write fell short.
    return fclose(file) == 0 && written;
}

// The file's first bytes into `buffer`; -1 when it cannot be opened.
static int16_t file_bytes(const char *name, char *buffer, int16_t size)
{
    FILE *file = fopen(name, "rb");
    if (file == nullptr)
        return -1;
    // Gives the smaller of the file's length and `size`, so 0 means an empty file and stays
    // distinct from the -1 of a missing one.
    int16_t got = static_cast<int16_t>(fread(buffer, 1, size, file));
    fclose(file);
    return got;
}

// True when the file is exactly these bytes. Asking for 16 bytes reveals a file that is too long:
// with 6 bytes where 5 are expected, the lengths differ. `size` must therefore stay below 16.
static bool holds(const char *name, const char *bytes, int16_t size)
{
    char buffer[16];
    return file_bytes(name, buffer, sizeof buffer) == size && memcmp(buffer, bytes, size) == 0;
}

static void check_files(void)
{
    // A file left from an earlier run would spoil the check.
    remove("MISSING.BIN");
    report(fopen("MISSING.BIN", "rb") == nullptr, "rb of a missing file fails");
    report(fopen("", "rb") == nullptr && fopen("", "w+b") == nullptr, "an empty name fails");
    report(fopen("ANY.BIN", "r") == nullptr && fopen("ANY.BIN", "wb") == nullptr,
           "modes other than rb, r+b and w+b fail");

    report(make_file("BINARY.BIN", SAMPLE, SAMPLE_SIZE) && holds("BINARY.BIN", SAMPLE, SAMPLE_SIZE),
           "bytes come back untranslated");

    char buffer[16];
    FILE *file = fopen("BINARY.BIN", "rb");
    size_t got = file != nullptr ? fread(buffer, 1, sizeof buffer, file) : 0;
    // When the open failed, the 1 makes the check fail instead of passing on an empty read.
    size_t again = file != nullptr ? fread(buffer, 1, sizeof buffer, file) : 1;
    if (file != nullptr)
        fclose(file);
    report(got == SAMPLE_SIZE && again == 0, "a read at the end is short, then empty");

    file = fopen("BINARY.BIN", "rb");
    // Four items of 2 bytes are asked for and the file has 5 bytes: two whole items count, the odd
    // byte does not.
    got = file != nullptr ? fread(buffer, 2, 4, file) : 0;
    if (file != nullptr)
        fclose(file);
    report(got == 2, "a read counts whole items only");

    file = fopen("BINARY.BIN", "w+b");
    if (file != nullptr)
        fclose(file);
    report(file != nullptr && file_bytes("BINARY.BIN", buffer, sizeof buffer) == 0,
           "w+b cuts an existing file to length 0");

    make_file("KEEP.BIN", SAMPLE, SAMPLE_SIZE);
    file = fopen("KEEP.BIN", "r+b");
    // DOS takes a write of 0 bytes as an order to cut the file at the current position, here the
    // start. The library must not let that through, or KEEP.BIN would be empty.
    size_t wrote = file != nullptr ? fwrite(SAMPLE, 1, 0, file) : 1;
    if (file != nullptr)
        fclose(file);
    report(wrote == 0 && holds("KEEP.BIN", SAMPLE, SAMPLE_SIZE), "a write of nothing leaves the file whole");

    file = fopen("KEEP.BIN", "r+b");
    wrote = file != nullptr ? fwrite("ab", 1, 2, file) : 0;
    if (file != nullptr)
        fclose(file);
    // The sample with its first two bytes overwritten; the other three must still be there, as r+b
    // does not cut.
    const char overwritten[] = {'a', 'b', 0x1A, 0, '\xFF'};
    report(wrote == 2 && holds("KEEP.BIN", overwritten, SAMPLE_SIZE), "r+b writes over the start");

    report(fclose(nullptr) == EOF, "closing no stream fails");

    // The second rename needs this name free.
    remove("NEW.BIN");
    make_file("OLD.BIN", "old", 3);
    make_file("OTHER.BIN", "other", 5);
    // Both contents are checked, since a rename that failed could still have harmed one of the
    // files.
    report(rename("OLD.BIN", "OTHER.BIN") != 0 && holds("OLD.BIN", "old", 3) && holds("OTHER.BIN", "other", 5),
           "rename does not replace a file");
    report(rename("OLD.BIN", "NEW.BIN") == 0 && holds("NEW.BIN", "old", 3) && file_bytes("OLD.BIN", buffer, 1) < 0,
           "rename moves a file");
    // The operands run from left to right: the first remove succeeds, the file is gone, and a
    // second remove has nothing to delete.
    report(remove("NEW.BIN") == 0 && file_bytes("NEW.BIN", buffer, 1) < 0 && remove("NEW.BIN") != 0,
           "remove deletes, then fails");

    // Every handle taken: the next open fails cleanly; closing gives them back.
    FILE *open_files[STREAM_LIMIT + 1];
    int16_t opened = 0;
    // Tries one open more than the limit. The failing one stores a null pointer but is not
    // counted, so the closing loop meets open streams only.
    while (opened < STREAM_LIMIT + 1 && (open_files[opened] = fopen("OTHER.BIN", "rb")) != nullptr)
        ++opened;
    for (int16_t i = 0; i < opened; ++i)
        fclose(open_files[i]);
    file = fopen("OTHER.BIN", "rb");
    if (file != nullptr)
        fclose(file);
    // At most 15 opened means that an open was refused within the 16 tries; the open after the
    // closing shows the handles came back.
    report(opened > 0 && opened <= STREAM_LIMIT && file != nullptr, "running out of streams fails cleanly");
}

// The first check also proves the file is there, so that the failures after it mean a refusal and
// not a missing file.
static void check_read_only(void)
{
    static const char name[] = "A:\\RO.BIN";
    static const char content[] = "read-only";
    // 9, without the end zero, which is not in the file.
    enum : int16_t { CONTENT_SIZE = sizeof content - 1 };
    report(holds(name, content, CONTENT_SIZE), "a read-only file opens for reading");
    report(fopen(name, "r+b") == nullptr, "a read-only file does not open for writing");
    // The content is read after the refused open, because w+b could have cut the file before
    // failing.
    report(fopen(name, "w+b") == nullptr && holds(name, content, CONTENT_SIZE), "a read-only file is not cut");
    report(remove(name) != 0 && holds(name, content, CONTENT_SIZE), "a read-only file is not removed");
}

// The system's own file calls: devices refused, the temporary file never
// one that was there before, an old file replaced only whole.
static void check_system_files(void)
{
    int16_t handle;
    // DOS knows a device by its name alone, whatever extension or directory goes with it, so a
    // plain name, one with an extension and one with a path are tried.
    bool refused = file_open_read("NUL", &handle) == FILE_CANNOT_OPEN &&
                   file_open_read("CON.PIC", &handle) == FILE_CANNOT_OPEN &&
                   file_open_read("C:\\AUX.X", &handle) == FILE_CANNOT_OPEN;
    report(refused, "a device does not open as a picture");
    // (DOSBox-X without a printer takes PRN and LPTn for plain files.)
    report(file_replace("NUL.QMG", "new", 3) == FILE_CANNOT_OPEN &&
               file_replace("AUX.QMG", "new", 3) == FILE_CANNOT_OPEN &&
               file_replace("COM1.QMG", "new", 3) == FILE_CANNOT_OPEN &&
               file_replace("CON", "new", 3) == FILE_CANNOT_OPEN,
           "a device is not written as the output");

    // Neither the output nor KEEP.QM1 may be left from an earlier run: the first replacement is to
    // meet no old file, and KEEP.QM1 must be absent at the end.
    remove("KEEP.QMG");
    remove("KEEP.QM1");
    make_file("KEEP.QM~", "mine", 4);
    // The first call creates the file, the second replaces it. "mine" must come through both, and
    // no second temporary file may remain.
    bool replaced = file_replace("KEEP.QMG", "first", 5) == FILE_OK && file_replace("KEEP.QMG", "second", 6) == FILE_OK;
    char buffer[16];
    report(replaced && holds("KEEP.QMG", "second", 6) && holds("KEEP.QM~", "mine", 4) &&
               file_bytes("KEEP.QM1", buffer, 1) < 0,
           "an existing temporary name survives a replacement");
    report(file_replace("A:\\RO.BIN", "new", 3) == FILE_CANNOT_OPEN && holds("A:\\RO.BIN", "read-only", 9),
           "a read-only file is not replaced");
    // 16 bytes are asked for and exactly 6 must come, so a leftover tail of older content would
    // show.
    bool read_back = file_open_read("KEEP.QMG", &handle) == FILE_OK && file_read(handle, buffer, sizeof buffer) == 6;
    if (read_back)
        file_close(handle);
    report(read_back && memcmp(buffer, "second", 6) == 0, "a file reads back whole");
}

// Each call takes the next line of standard input, so the order here is the order of LINES.TXT. A
// read that takes too much or too little upsets the checks after it.
static void check_lines(void)
{
    report(console_read_line(line, LINE_SIZE) == 3 && strcmp(line, "ABC") == 0,
           "a line without its carriage return and line feed");
    report(console_read_line(line, LINE_SIZE) == 0 && line[0] == 0, "an empty line");
    report(console_read_line(line, LINE_SIZE) == 3 && strcmp(line, "A B") == 0, "carriage returns inside are dropped");

    // The buffer keeps 255 characters and the end zero, so the last one kept is at index 254.
    bool cut = console_read_line(line, LINE_SIZE) == CONSOLE_LINE_TOO_LONG &&
               strlen(line) == LINE_SIZE - 1 && line[0] == 'L' && line[LINE_SIZE - 2] == 'L';
    report(cut, "a long line keeps its start");
    // If the long line's rest were still waiting, this read would return that instead of NEXT.
    report(console_read_line(line, LINE_SIZE) == 4 && strcmp(line, "NEXT") == 0,
           "the rest of a long line is consumed");
    // The zero shows as '?' in the buffer, so strcmp sees the whole line, and the result code
    // tells the caller to reject it.
    report(console_read_line(line, LINE_SIZE) == CONSOLE_LINE_INVALID && strcmp(line, "Z?Z") == 0,
           "a zero byte makes the line no name");
    report(console_read_line(line, LINE_SIZE) == 4 && strcmp(line, "LAST") == 0,
           "the end of text ends the last line");
    // Nothing is left to read, and the call must still return, with the same result as for an
    // empty line.
    report(console_read_line(line, LINE_SIZE) == 0 && line[0] == 0, "the end of input gives an empty line");
}

static void check_memory(void)
{
    void *blocks[BLOCK_MAX];
    int16_t count = 0;
    while (count < BLOCK_MAX && (blocks[count] = mem_alloc(BLOCK_SIZE)) != nullptr) {
        // Each block is filled with its own number, 0 to 63. Blocks that overlapped would
        // overwrite each other's first or last byte, which the loop below looks at once all are
        // filled.
        memset(blocks[count], count, BLOCK_SIZE);
        ++count;
    }
    bool apart = true;
    for (int16_t i = 0; i < count; ++i) {
        const unsigned char *bytes = static_cast<const unsigned char *>(blocks[i]);
        // Block addresses must also be even.
        apart = apart && bytes[0] == i && bytes[BLOCK_SIZE - 1] == i &&
                (reinterpret_cast<uintptr_t>(blocks[i]) & 1) == 0;
    }
    // Fewer than 64 blocks shows that memory ended the loop and not the size of the array.
    report(count > 1 && count < BLOCK_MAX && apart, "blocks until memory runs out, none overlapping");

    // Freed out of order, the blocks merge again into one.
    for (int16_t i = 0; i < count; i += 2)
        mem_free(blocks[i]);
    // The even blocks were freed first, so each odd one now has free neighbours and must join with
    // those on both sides. With 5 blocks the order is 0, 2, 4, 1, 3.
    for (int16_t i = 1; i < count; i += 2)
        mem_free(blocks[i]);
    // As large as all the blocks together: 40 of them make 40,000 bytes. No single freed block
    // could hold that, so it takes a merged one.
    void *whole = mem_alloc(static_cast<uint16_t>(count * BLOCK_SIZE));
    report(whole != nullptr, "freed blocks merge");
    mem_free(whole);
    // Freeing null must do nothing; there is no report line, the run simply has to get past it.
    mem_free(nullptr);

    // The largest size a uint16_t can ask for. Arithmetic that wrapped round to a small number
    // would hand out a block here.
    report(mem_alloc(0xFFFF) == nullptr, "a block larger than the segment fails");
}

// Returns 0 even when checks fail, so the result is to be read from the output lines and not from
// the exit status.
int16_t quimp_main(void)
{
    console_write_line("LIBCHECK\nchecks");
    check_files();
    check_read_only();
    check_system_files();
    check_lines();
    check_memory();
    return 0;
}
