// Byte-run packer throughput on one bank of a picture, beside the plain byte loop.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/banks.h"
#include "bench/baseline/byte_loop_pack.h"
#include "pack/byte_run.h"

namespace {

using bench::Bank;
using bench::BANK;
using Packer = uint8_t *(*)(const uint8_t *, uint8_t *, int16_t);

// Source and output buffers are set up before the timed loop and reused in it, so neither filling
// the bank nor allocating memory enters the measurement.
void pack_bank(benchmark::State &state, Bank kind, Packer packer)
{
    std::vector<uint8_t> source(BANK);
    bench::fill_bank(kind, source.data());
    std::vector<uint8_t> packed(packed_size_max(BANK));
    for (auto _ : state) {
        // The returned pointer and the packed bytes have no other reader; without this call and
        // the clobber below, the compiler could drop the packer's stores.
        benchmark::DoNotOptimize(packer(source.data(), packed.data(), BANK));
        benchmark::ClobberMemory();
    }
    // Throughput counts unpacked input bytes, so the figures compare across packers and banks
    // however small the output gets.
    state.SetBytesProcessed(state.iterations() * BANK);
}
BENCHMARK_CAPTURE(pack_bank, blank, Bank::BLANK, pack_runs);
BENCHMARK_CAPTURE(pack_bank, noise, Bank::NOISE, pack_runs);
BENCHMARK_CAPTURE(pack_bank, mixed, Bank::MIXED, pack_runs);
BENCHMARK_CAPTURE(pack_bank, dither, Bank::DITHER, pack_runs);
BENCHMARK_CAPTURE(pack_bank, blank_byte_loop, Bank::BLANK, pack_runs_byte_loop);
BENCHMARK_CAPTURE(pack_bank, noise_byte_loop, Bank::NOISE, pack_runs_byte_loop);
BENCHMARK_CAPTURE(pack_bank, mixed_byte_loop, Bank::MIXED, pack_runs_byte_loop);
BENCHMARK_CAPTURE(pack_bank, dither_byte_loop, Bank::DITHER, pack_runs_byte_loop);

}  // namespace
