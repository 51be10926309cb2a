// Byte-run packer throughput on one bank of a picture: runs, noise, and a mix.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "pack/byte_run.h"

namespace {

constexpr int16_t BANK = 8000;

enum class Bank { BLANK, NOISE, MIXED };

std::vector<uint8_t> bank(Bank kind)
{
    std::vector<uint8_t> bytes(BANK);
    std::mt19937 random(1);
    for (int i = 0; i < BANK; ++i) {
        switch (kind) {
        case Bank::BLANK: bytes[i] = 0; break;
        case Bank::NOISE: bytes[i] = static_cast<uint8_t>(random()); break;
        case Bank::MIXED: bytes[i] = (i / 40) % 3 == 0 ? static_cast<uint8_t>(random()) : 0x55; break;
        }
    }
    return bytes;
}

void pack_bank(benchmark::State &state, Bank kind)
{
    const std::vector<uint8_t> source = bank(kind);
    std::vector<uint8_t> packed(packed_size_max(BANK));
    for (auto _ : state) {
        benchmark::DoNotOptimize(pack_runs(source.data(), packed.data(), BANK));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * BANK);
}
BENCHMARK_CAPTURE(pack_bank, blank, Bank::BLANK);
BENCHMARK_CAPTURE(pack_bank, noise, Bank::NOISE);
BENCHMARK_CAPTURE(pack_bank, mixed, Bank::MIXED);

}  // namespace
