// Start-up code of a .COM: checks its memory, sets the stack, clears .bss, runs the program, exits with its status.
// DOS loads a .COM at offset 100h with CS = DS = ES = SS = the PSP's segment.

    .code16
    .section .text.start, "ax"
    .globl _start
_start:
    cld
    // The PSP's word at offset 2 is the first segment past our memory block;
    // with less than our image, data and stack the program cannot run.
    movw %cs, %ax
    movw 2, %bx
    subw %ax, %bx
    cmpw $__stack_paragraphs, %bx
    jb no_memory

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

no_memory:
    movw $no_memory_text, %dx
    movb $0x09, %ah
    int $0x21
    movw $0x4C01, %ax
    int $0x21

    .section .rodata.start, "a"
no_memory_text:
    .ascii "Not enough memory\r\n$"

    .section .note.GNU-stack, "", @progbits
