// Start-up code of a .COM: checks the processor and its memory, sets the stack, clears .bss, runs the program, exits with its status.
// DOS loads a .COM at offset 100h with CS = DS = ES = SS = the PSP's segment.

FLAGS_HIGH_NIBBLE = 0xF000  // bits 12 to 15: always set on an 8086, always clear on a 286 in real mode
FLAGS_IOPL_NT = 0x7000      // bits 12 to 14: an 80386 lets real-mode code set them

    .code16
    .section .text.start, "ax"
    .globl _start
_start:
    // The compiler's code needs an 80386: until that is known, the
    // assembler takes only 8086 instructions.
    .arch i8086
    cld
    pushf
    popw %ax
    movw %ax, %cx
    andw $~FLAGS_HIGH_NIBBLE, %ax
    pushw %ax
    popf
    pushf
    popw %ax
    andw $FLAGS_HIGH_NIBBLE, %ax
    cmpw $FLAGS_HIGH_NIBBLE, %ax
    je no_80386
    movw %cx, %ax
    orw $FLAGS_IOPL_NT, %ax
    pushw %ax
    popf
    pushf
    popw %ax
    pushw %cx
    popf
    testw $FLAGS_IOPL_NT, %ax
    jz no_80386

    // The PSP's word at offset 2 is the first segment past our memory block;
    // with less than our image, data and stack the program cannot run.
    movw %cs, %ax
    movw 2, %bx
    subw %ax, %bx
    cmpw $__stack_paragraphs, %bx
    jb no_memory
    .arch generic32

    // The compiler's 32-bit addressing needs the high half of ESP zero.
    movl $__stack_top, %esp

    // DOS leaves whatever the last program had in memory.
    movw $__bss_start, %di
    movw $__bss_end, %cx
    subw %di, %cx
    xorb %al, %al
    rep stosb

    // int16_t dos_run_program(void): the command tail, then quimp_main.
    calll dos_run_program
    movb $0x4C, %ah
    int $0x21

    // Refusals: a text for DOS's string output, then exit status 1.
    .arch i8086
no_80386:
    movw $no_80386_text, %dx
    jmp refuse
no_memory:
    movw $no_memory_text, %dx
refuse:
    movb $0x09, %ah
    int $0x21
    movw $0x4C01, %ax
    int $0x21

    .section .rodata.start, "a"
no_80386_text:
    .ascii "QUIMP needs an 80386 or later\r\n$"
no_memory_text:
    .ascii "Not enough memory\r\n$"

    .section .note.GNU-stack, "", @progbits
