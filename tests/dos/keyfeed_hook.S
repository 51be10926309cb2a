// Key feeder's machine code: the INT 16h handler that hands keys to the program it runs, and DOS EXEC.
// Functions called from C++ follow the compiler's -m16 convention: 32-bit
// return address and arguments, EBX, ESI, EDI and EBP kept.

    .code16

KEYBOARD_READ = 0x00
KEYBOARD_STATUS = 0x01
KEYBOARD_READ_EXTENDED = 0x10
KEYBOARD_STATUS_EXTENDED = 0x11
HOOK_STACK_SIZE = 2048

    .section .text.keyfeed_hook, "ax"

// The handler. The caller's stack may be DOS's own, small and in use: the
// handler moves to its own stack, keeps every register, and gives the
// registers to feed_key (C++) as a KeyboardCall record on that stack. The
// caller's interrupt frame (IP, CS, flags) is read and written through BP.
    .globl keyboard_hook
keyboard_hook:
    cmpb $KEYBOARD_READ, %ah
    je 1f
    cmpb $KEYBOARD_STATUS, %ah
    je 1f
    cmpb $KEYBOARD_READ_EXTENDED, %ah
    je 1f
    cmpb $KEYBOARD_STATUS_EXTENDED, %ah
    je 1f
    ljmpw *%cs:previous_keyboard_vector
1:
    movw %ss, %cs:caller_ss
    movw %sp, %cs:caller_sp
    pushw %cs
    popw %ss
    // A load of SS holds off interrupts until the next instruction is done.
    movl $hook_stack_top, %esp
    pushal
    pushw %ds
    pushw %es
    pushw %fs
    pushw %gs
    pushw %cs
    popw %ds
    pushw %cs
    popw %es
    movw caller_ss, %fs
    movw caller_sp, %bp
    movw %fs:2(%bp), %ax
    movw %ax, keyboard_caller_cs
    movw %fs:4(%bp), %ax
    movw %ax, keyboard_caller_flags
    cld

    movl %esp, %eax
    pushl %eax
    calll feed_key
    addl $4, %esp

    movw caller_ss, %fs
    movw caller_sp, %bp
    movw keyboard_caller_flags, %ax
    movw %ax, %fs:4(%bp)
    popw %gs
    popw %fs
    popw %es
    popw %ds
    popal
    movw %cs:caller_ss, %ss
    movw %cs:caller_sp, %sp
    iretw

// uint16_t dos_exec(const char *program, const void *parameters): 0, or the
// DOS error code. DOS may return with every register but CS:IP changed, so
// all of them, SS:ESP included, are kept here in our code segment.
    .globl dos_exec
dos_exec:
    pushal
    pushw %ds
    pushw %es
    pushw %fs
    pushw %gs
    movl 44(%esp), %edx
    movl 48(%esp), %ebx
    movw %ss, %cs:exec_ss
    movl %esp, %cs:exec_esp
    movw $0x4B00, %ax
    int $0x21
    cli
    movw %cs:exec_ss, %ss
    movl %cs:exec_esp, %esp
    sti
    cld
    jc 2f
    xorw %ax, %ax
2:
    movw %ax, %cs:exec_error
    popw %gs
    popw %fs
    popw %es
    popw %ds
    popal
    movzwl %cs:exec_error, %eax
    retl

    .section .data.keyfeed_hook, "aw"
    .globl previous_keyboard_vector
previous_keyboard_vector:
    .word 0, 0
caller_ss:
    .word 0
caller_sp:
    .word 0
exec_ss:
    .word 0
exec_esp:
    .long 0
exec_error:
    .word 0

    .section .bss.keyfeed_hook, "aw", @nobits
    .balign 16
hook_stack:
    .skip HOOK_STACK_SIZE
hook_stack_top:

    .section .note.GNU-stack, "", @progbits
