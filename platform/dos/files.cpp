// Files of the DOS program: the picture read, the packed file put in place, devices refused.
#include "platform/files.h"

#include "platform/dos/dos.h"

enum : uint8_t {
    IOCTL_GET_INFO = 0x00,
    SEEK_FROM_END = 0x02,
};

enum : uint16_t {
    INFO_DEVICE = 0x0080,
    ERROR_FILE_EXISTS = 0x0050,
    // Room for the longest name line input gives (255 bytes and ".QMG").
    NAME_ROOM = 272,
};

// The temporary file's last character, tried in turn while a file of that
// name exists: NAME.QM~, then NAME.QM1 ... NAME.QM9 (an extension holds three).
static const char TEMPORARY_MARKS[] = "~123456789";

// A name such as CON, NUL, AUX, PRN, COMn or LPTn, with any extension, opens
// a device: reading it could wait for ever, writing it would print.
static bool is_device(uint16_t handle)
{
    Regs regs = {};
    regs.h.al = IOCTL_GET_INFO;
    regs.x.bx = handle;
    return !dos_call(DOS_IOCTL, &regs) || (regs.x.dx & INFO_DEVICE) != 0;
}

static void close_handle(uint16_t handle)
{
    Regs regs = {};
    regs.x.bx = handle;
    dos_call(DOS_CLOSE, &regs);
}

static bool open_handle(const char *name, uint16_t *handle)
{
    Regs regs = {};
    regs.h.al = DOS_OPEN_READ;
    regs.x.dx = dos_offset(name);
    if (!dos_call(DOS_OPEN, &regs))
        return false;
    *handle = regs.x.ax;
    return true;
}

static bool delete_file(const char *name)
{
    Regs regs = {};
    regs.x.dx = dos_offset(name);
    return dos_call(DOS_DELETE, &regs);
}

static bool rename_file(const char *from, const char *to)
{
    Regs regs = {};
    regs.x.dx = dos_offset(from);
    regs.x.di = dos_offset(to);
    return dos_call(DOS_RENAME, &regs);
}

int16_t file_open_read(const char *name, int16_t *file)
{
    uint16_t handle;
    // An empty name names no file, whatever a DOS makes of it.
    if (name[0] == 0 || !open_handle(name, &handle))
        return FILE_CANNOT_OPEN;
    if (is_device(handle)) {
        close_handle(handle);
        return FILE_CANNOT_OPEN;
    }
    *file = static_cast<int16_t>(handle);
    return FILE_OK;
}

uint16_t file_read(int16_t file, void *buffer, uint16_t count)
{
    return dos_transfer(DOS_READ, static_cast<uint16_t>(file), buffer, count);
}

void file_close(int16_t file)
{
    close_handle(static_cast<uint16_t>(file));
}

// Whether a file of the name exists, and if so whether it may be replaced:
// a plain file that is not read-only.
static bool target_replaceable(const char *name, bool *exists)
{
    uint16_t handle;
    *exists = open_handle(name, &handle);
    if (*exists) {
        bool device = is_device(handle);
        close_handle(handle);
        if (device)
            return false;
    }
    Regs regs = {};
    regs.h.al = DOS_ATTRIBUTES_GET;
    regs.x.dx = dos_offset(name);
    bool has_attributes = dos_call(DOS_ATTRIBUTES, &regs);
    // A name that cannot be opened but has attributes is a directory or a
    // volume label.
    if (!*exists)
        return !has_attributes;
    return has_attributes && (regs.x.cx & DOS_ATTRIBUTE_READ_ONLY) == 0;
}

// Creates a file that did not exist beside the target: DOS's create-new
// call fails on an existing file instead of cutting it.
static bool create_temporary(const char *name, char *temporary, uint16_t *handle)
{
    strcpy(temporary, name);
    char *last = temporary + strlen(temporary) - 1;
    for (const char *mark = TEMPORARY_MARKS; *mark != 0; ++mark) {
        if (*last == *mark)
            continue;  // that would be the target itself
        *last = *mark;
        Regs regs = {};
        regs.x.cx = DOS_ATTRIBUTE_NORMAL;
        regs.x.dx = dos_offset(temporary);
        if (dos_call(DOS_CREATE_NEW, &regs)) {
            *handle = regs.x.ax;
            if (!is_device(*handle))
                return true;
            close_handle(*handle);  // a device name: nothing was created
            return false;
        }
        if (regs.x.ax != ERROR_FILE_EXISTS)
            return false;
    }
    return false;
}

// The length the file has on disk, from a handle of its own: on a full disk
// DOS may report every byte of a write as written.
static bool length_on_disk(const char *name, uint16_t length)
{
    uint16_t handle;
    if (!open_handle(name, &handle))
        return false;
    Regs regs = {};
    regs.h.al = SEEK_FROM_END;
    regs.x.bx = handle;
    bool sought = dos_call(DOS_SEEK, &regs);
    close_handle(handle);
    return sought && regs.x.dx == 0 && regs.x.ax == length;
}

static bool write_complete(uint16_t handle, const char *temporary, const void *bytes, uint16_t length)
{
    bool written = dos_transfer(DOS_WRITE, handle, bytes, length) == length;
    Regs regs = {};
    regs.x.bx = handle;
    dos_call(DOS_COMMIT, &regs);  // DOS before 3.3 lacks it: the check below decides
    regs = Regs{};
    regs.x.bx = handle;
    bool closed = dos_call(DOS_CLOSE, &regs);
    return written && closed && length_on_disk(temporary, length);
}

// DOS's rename cannot replace: the old file goes only once the new one is
// complete. Should the machine stop between the two steps, the complete new
// file stays under the temporary name.
int16_t file_replace(const char *name, const void *bytes, uint16_t length)
{
    static char temporary[NAME_ROOM];
    bool exists;
    if (name[0] == 0 || strlen(name) >= sizeof temporary || !target_replaceable(name, &exists))
        return FILE_CANNOT_OPEN;
    uint16_t handle;
    if (!create_temporary(name, temporary, &handle))
        return FILE_CANNOT_OPEN;
    if (!write_complete(handle, temporary, bytes, length)) {
        delete_file(temporary);
        return FILE_WRITE_FAILED;
    }
    if (exists && !delete_file(name)) {
        delete_file(temporary);
        return FILE_WRITE_FAILED;
    }
    if (!rename_file(temporary, name)) {
        if (exists)
            return FILE_WRITE_FAILED;
        delete_file(temporary);
        return FILE_CANNOT_OPEN;
    }
    return FILE_OK;
}
