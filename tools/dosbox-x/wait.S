// WAIT.COM: waits for a key. At the end of a run it keeps the emulator in a
// program's loop, where it hands control back to the driver, and keeps the
// shell's prompt off the screen.
    .code16
    .arch i8086
    .text
    .globl _start
_start:
    xorb %ah, %ah
    int $0x16
    int $0x20
