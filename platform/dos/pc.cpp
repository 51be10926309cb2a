// The PC beneath the system on real hardware: software interrupts, port input, far memory.
#include "platform/pc.h"

// The registers are loaded from and stored back to `regs`, addressed through
// EDI, which the interrupt itself clobbers; so the pointer rides on the stack
// across the INT. ES is changed only inside this one statement: the compiler
// assumes ES equals DS everywhere else. EBP is saved because some DOS calls
// do not preserve it.
template <uint8_t number>
static void call_interrupt(Regs *regs)
{
    asm volatile(
        "pushl %%ebp\n\t"
        "pushw %%es\n\t"
        "pushl %%edi\n\t"
        "movw 12(%%edi), %%es\n\t"
        "movw 0(%%edi), %%ax\n\t"
        "movw 2(%%edi), %%bx\n\t"
        "movw 4(%%edi), %%cx\n\t"
        "movw 6(%%edi), %%dx\n\t"
        "movw 8(%%edi), %%si\n\t"
        "movw 10(%%edi), %%di\n\t"
        "int %[number]\n\t"
        "pushfw\n\t"
        "pushw %%di\n\t"
        "movl 4(%%esp), %%edi\n\t"
        "popw 10(%%edi)\n\t"
        "popw 14(%%edi)\n\t"
        "movw %%ax, 0(%%edi)\n\t"
        "movw %%bx, 2(%%edi)\n\t"
        "movw %%cx, 4(%%edi)\n\t"
        "movw %%dx, 6(%%edi)\n\t"
        "movw %%si, 8(%%edi)\n\t"
        "movw %%es, 12(%%edi)\n\t"
        "popl %%edi\n\t"
        "popw %%es\n\t"
        "popl %%ebp"
        : "+D"(regs)
        : [number] "i"(number)
        : "eax", "ebx", "ecx", "edx", "esi", "memory", "cc");
}

void pc_interrupt(uint8_t number, Regs *regs)
{
    switch (number) {
    case INT_VIDEO:
        call_interrupt<INT_VIDEO>(regs);
        break;
    case INT_KEYBOARD:
        call_interrupt<INT_KEYBOARD>(regs);
        break;
    case INT_DOS:
        call_interrupt<INT_DOS>(regs);
        break;
    default:
        break;
    }
}

uint8_t pc_port_in(uint16_t port)
{
    uint8_t value;
    asm volatile("inb %w1, %0" : "=a"(value) : "Nd"(port));
    return value;
}

// FS reaches the other segment: the compiler never uses it. Offsets go in as
// 32-bit registers with the high half zero, as 32-bit addressing needs.

uint8_t pc_peek(uint16_t segment, uint16_t offset)
{
    uint8_t value;
    asm volatile("movw %w1, %%fs\n\tmovb %%fs:(%2), %0"
                 : "=q"(value)
                 : "r"(segment), "r"(static_cast<uint32_t>(offset)));
    return value;
}

uint16_t pc_peek_word(uint16_t segment, uint16_t offset)
{
    uint16_t value;
    asm volatile("movw %w1, %%fs\n\tmovw %%fs:(%2), %0"
                 : "=r"(value)
                 : "r"(segment), "r"(static_cast<uint32_t>(offset)));
    return value;
}

void pc_poke(uint16_t segment, uint16_t offset, uint8_t value)
{
    asm volatile("movw %w0, %%fs\n\tmovb %2, %%fs:(%1)"
                 :
                 : "r"(segment), "r"(static_cast<uint32_t>(offset)), "q"(value)
                 : "memory");
}

void pc_poke_word(uint16_t segment, uint16_t offset, uint16_t value)
{
    asm volatile("movw %w0, %%fs\n\tmovw %2, %%fs:(%1)"
                 :
                 : "r"(segment), "r"(static_cast<uint32_t>(offset)), "r"(value)
                 : "memory");
}
