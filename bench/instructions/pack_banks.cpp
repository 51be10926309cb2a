// Packs one bench bank a given number of times with pack_runs or the byte
// loop, for counting instructions under callgrind: the difference between two
// repetition counts is the packer's own work.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/banks.h"
#include "bench/baseline/byte_loop_pack.h"
#include "pack/byte_run.h"

int main(int argc, char **argv)
{
    bench::Bank kind;
    if (argc != 4 || (std::strcmp(argv[1], "word") != 0 && std::strcmp(argv[1], "byte") != 0) ||
        !bench::bank_named(argv[2], &kind)) {
        std::fprintf(stderr, "usage: pack_banks word|byte blank|noise|mixed|dither REPETITIONS\n");
        return 2;
    }
    auto packer = std::strcmp(argv[1], "word") == 0 ? pack_runs : pack_runs_byte_loop;
    long repetitions = std::strtol(argv[3], nullptr, 10);
    std::vector<uint8_t> source(bench::BANK);
    bench::fill_bank(kind, source.data());
    std::vector<uint8_t> packed(packed_size_max(bench::BANK));
    long total = 0;
    for (long r = 0; r < repetitions; ++r)
        total += packer(source.data(), packed.data(), bench::BANK) - packed.data();
    std::printf("%ld\n", total);
    return 0;
}
