/* Layout of a .COM (linked as ELF, then copied out as the raw image): code and data from offset 100h, then .bss, then the stack; the heap takes the rest of the segment. */
OUTPUT_FORMAT(elf32-i386)
OUTPUT_ARCH(i386)
ENTRY(_start)

__stack_size = 0x1000;
/* The command tail in the PSP, in front of the image. */
dos_command_tail = 0x80;
/* DOSBox does not enforce the segment limit: we must. */
__segment_limit = 0xFFF0;

SECTIONS
{
    . = 0x100;
    .text : { KEEP(*(.text.start)) *(.text .text.*) }
    .rodata : { *(.rodata .rodata.*) }
    .data : { *(.data .data.*) }

    /* The start-up code runs no static constructors. */
    .init_array : { KEEP(*(.init_array .init_array.* .ctors .ctors.*)) }
    ASSERT(SIZEOF(.init_array) == 0, "static constructors are never run: make the data constexpr")

    /* A .COM is never relocated: nothing may need a GOT, a PLT or a relocation. */
    .got : { *(.got .got.plt .igot.plt .iplt .plt) }
    .rel.dyn : { *(.rel.*) }
    ASSERT(SIZEOF(.got) == 0 && SIZEOF(.rel.dyn) == 0, "position-independent code cannot run as a .COM: build with -fno-pie")

    .bss (NOLOAD) : ALIGN(4) {
        __bss_start = .;
        *(.bss .bss.*) *(COMMON)
        . = ALIGN(4);
        __bss_end = .;
    }

    __stack_top = ALIGN(__bss_end + __stack_size, 16);
    __stack_paragraphs = __stack_top / 16;
    __heap_start = __stack_top;
    ASSERT(__stack_top <= __segment_limit, "image, .bss and stack do not fit the 64 KiB segment")

    /DISCARD/ : { *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr) *(.fini_array .fini_array.* .dtors .dtors.*) }
}
