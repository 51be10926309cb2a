// SCREEN.COM: writes the text screen to Y:\SCREEN.BIN: 'E', the video mode,
// the cursor's row and column, then the 80 x 25 cells of page 0.
// 8086 instructions only: it runs on every processor the emulator offers.
    .code16
    .arch i8086

BIOS_DATA = 0x40
BIOS_VIDEO_MODE = 0x49
BIOS_CURSOR_PAGE0 = 0x50  // column, then row
MONO_TEXT_MODE = 7
SCREEN_BYTES = 80 * 25 * 2

    .text
    .globl _start
_start:
    movw $BIOS_DATA, %ax
    movw %ax, %es
    movb %es:BIOS_VIDEO_MODE, %al
    movb %al, header + 1
    movw %es:BIOS_CURSOR_PAGE0, %ax
    movb %ah, header + 2
    movb %al, header + 3

    movb $0x3C, %ah            // create
    xorw %cx, %cx
    movw $name, %dx
    int $0x21
    jc failed
    movw %ax, %bx
    movb $0x40, %ah            // write the header
    movw $4, %cx
    movw $header, %dx
    int $0x21
    jc failed

    movw $0xB800, %dx
    cmpb $MONO_TEXT_MODE, header + 1
    jne 1f
    movw $0xB000, %dx
1:  pushw %ds
    movw %dx, %ds
    xorw %dx, %dx
    movw $SCREEN_BYTES, %cx
    movb $0x40, %ah            // write the cells, straight from screen memory
    int $0x21
    popw %ds
    jc failed
    movb $0x3E, %ah            // close
    int $0x21
    movw $0x4C00, %ax
    int $0x21
failed:
    movw $0x4C01, %ax
    int $0x21

    // Data in the one section: a .COM is a single image.
name:
    .asciz "Y:\\SCREEN.BIN"
header:
    .byte 'E', 0, 0, 0
