// pack_banks for the DOS build's code: the packer compiled with QUIMP.COM's
// flags but for 32-bit mode (the same instructions without the operand-size
// prefixes of 16-bit mode), with the DOS C library's memcpy, freestanding, so
// that callgrind can run it as a static Linux program and count them.
#include <stdint.h>

#include "bench/banks.h"
#include "bench/baseline/byte_loop_pack.h"
#include "pack/byte_run.h"

static uint8_t source[bench::BANK];
static uint8_t packed[packed_size_max(bench::BANK)];

[[noreturn]] static void leave(int status)
{
    asm volatile("int $0x80" : : "a"(1), "b"(status));  // Linux's exit
    for (;;) {
    }
}

static long number(const char *text)
{
    long value = 0;
    for (; *text >= '0' && *text <= '9'; ++text)
        value = value * 10 + (*text - '0');
    return value;
}

// The stack as Linux hands it over: argc, then the argument pointers.
extern "C" [[noreturn]] void pack_banks_main(uint32_t *stack)
{
    uint32_t argc = stack[0];
    char **argv = reinterpret_cast<char **>(stack + 1);
    bench::Bank kind;
    if (argc != 4 || (!bench::same_text(argv[1], "word") && !bench::same_text(argv[1], "byte")) ||
        !bench::bank_named(argv[2], &kind))
        leave(2);
    auto packer = bench::same_text(argv[1], "word") ? pack_runs : pack_runs_byte_loop;
    bench::fill_bank(kind, source);
    for (long r = number(argv[3]); r > 0; --r) {
        uint8_t *end = packer(source, packed, bench::BANK);
        asm volatile("" : : "r"(end) : "memory");  // each block counts
    }
    leave(0);
}

asm(".globl _start\n_start:\n\tpushl %esp\n\tcall pack_banks_main\n");
