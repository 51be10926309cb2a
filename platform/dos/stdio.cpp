// File streams of the C library over DOS handles: open, one-block read and write, close, remove, rename.
#include <stdio.h>

#include "platform/dos/dos.h"

// DOS gives a program 20 handles, 5 of them taken by the standard devices.
enum : int16_t { STREAM_COUNT = 15 };

enum : uint16_t {
    // No buffer in a 64 KiB segment is larger.
    SEGMENT_BYTES_MAX = 0xFFFF,
};

struct DosFile {
    uint16_t handle;
    uint8_t in_use;
};

static DosFile streams[STREAM_COUNT];

static bool same_text(const char *a, const char *b)
{
    while (*a != 0 && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

// DOS refuses to write or delete a read-only file, but DOSBox's FAT disk
// images let it be opened for writing, cut and deleted: ask for the
// attribute first.
static bool read_only(const char *name)
{
    Regs regs = {};
    regs.h.al = DOS_ATTRIBUTES_GET;
    regs.x.dx = dos_offset(name);
    return dos_call(DOS_ATTRIBUTES, &regs) && (regs.x.cx & DOS_ATTRIBUTE_READ_ONLY) != 0;
}

static DosFile *free_stream(void)
{
    for (int16_t i = 0; i < STREAM_COUNT; ++i)
        if (!streams[i].in_use)
            return &streams[i];
    return nullptr;
}

FILE *fopen(const char *name, const char *mode)
{
    // An empty name names no file, whatever a DOS makes of it.
    if (name == nullptr || name[0] == 0)
        return nullptr;
    DosFile *stream = free_stream();
    if (stream == nullptr)
        return nullptr;

    bool reading = same_text(mode, "rb");
    if (!reading && read_only(name))
        return nullptr;

    Regs regs = {};
    regs.x.dx = dos_offset(name);
    bool opened;
    if (reading || same_text(mode, "r+b")) {
        regs.h.al = reading ? DOS_OPEN_READ : DOS_OPEN_READ_WRITE;
        opened = dos_call(DOS_OPEN, &regs);
    } else if (same_text(mode, "w+b")) {
        // Creating cuts an existing file to length 0.
        regs.x.cx = DOS_ATTRIBUTE_NORMAL;
        opened = dos_call(DOS_CREATE, &regs);
    } else {
        return nullptr;
    }
    if (!opened)
        return nullptr;
    stream->handle = regs.x.ax;
    stream->in_use = 1;
    return stream;
}

// Moves up to `count` items of `size` bytes with DOS read or write calls and
// returns the whole items moved; stops at the first short or failed transfer. A transfer of 0 bytes is never asked for: a DOS
// write of 0 bytes cuts the file at the current position.
static size_t transfer(uint8_t function, uint16_t handle, const void *buffer, size_t size,
                       size_t count)
{
    if (size == 0 || count == 0)
        return 0;
    if (count > SEGMENT_BYTES_MAX / size)
        count = SEGMENT_BYTES_MAX / size;
    size_t done = dos_transfer(function, handle, buffer, static_cast<uint16_t>(size * count));
    return done / size;
}

size_t fread(void *buffer, size_t size, size_t count, FILE *stream)
{
    if (stream == nullptr)
        return 0;
    return transfer(DOS_READ, stream->handle, buffer, size, count);
}

size_t fwrite(const void *buffer, size_t size, size_t count, FILE *stream)
{
    if (stream == nullptr)
        return 0;
    return transfer(DOS_WRITE, stream->handle, buffer, size, count);
}

int fclose(FILE *stream)
{
    if (stream == nullptr || !stream->in_use)
        return EOF;
    Regs regs = {};
    regs.x.bx = stream->handle;
    stream->in_use = 0;
    return dos_call(DOS_CLOSE, &regs) ? 0 : EOF;
}

int remove(const char *name)
{
    if (read_only(name))
        return -1;
    Regs regs = {};
    regs.x.dx = dos_offset(name);
    return dos_call(DOS_DELETE, &regs) ? 0 : -1;
}

int rename(const char *from, const char *to)
{
    Regs regs = {};
    regs.x.dx = dos_offset(from);
    regs.x.di = dos_offset(to);
    return dos_call(DOS_RENAME, &regs) ? 0 : -1;
}
