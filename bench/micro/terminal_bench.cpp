// The terminal's hot paths: encoding a frame for the terminal, decoding what the terminal sends.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "platform/host/terminal/key_decoder.h"
#include "platform/host/terminal/terminal_render.h"

namespace {

using host::ColourDepth;
using host::Frame;

Frame blank_frame() {
    Frame frame;
    for (auto &row : frame.cells)
        for (uint16_t &cell : row) cell = 0x0720;
    frame.cursor_row = 0;
    frame.cursor_column = 0;
    frame.monochrome = false;
    return frame;
}

// A dialogue of text rows with a red framed window over it.
Frame notice_frame() {
    Frame frame = blank_frame();
    for (int row = 3; row < 19; ++row)
        for (int column = 0; column < 60; ++column)
            frame.cells[row][column] = uint16_t(0x0700 | ('a' + (row * 7 + column) % 26));
    for (int row = 15; row <= 20; ++row)
        for (int column = 15; column <= 62; ++column)
            frame.cells[row][column] = uint16_t(0x4F00 | (row == 15 || row == 20 ? 0xCD : ' '));
    frame.cursor_row = 19;
    frame.cursor_column = 55;
    return frame;
}

// A whole screen drawn on a terminal whose contents are unknown.
void full_frame(benchmark::State &state, ColourDepth depth) {
    host::TerminalRenderer renderer(depth, true);
    Frame frame = notice_frame();
    std::size_t bytes = 0;
    for (auto _ : state) {
        renderer.invalidate();
        std::string out = renderer.render(frame);
        bytes += out.size();
        benchmark::DoNotOptimize(out);
    }
    state.counters["bytes"] = benchmark::Counter(double(bytes) / double(state.iterations()));
}
BENCHMARK_CAPTURE(full_frame, truecolour, ColourDepth::truecolour);
BENCHMARK_CAPTURE(full_frame, palette256, ColourDepth::palette256);
BENCHMARK_CAPTURE(full_frame, sixteen, ColourDepth::sixteen);

// One typed character echoed: the frame a key read draws.
void one_key_frame(benchmark::State &state) {
    host::TerminalRenderer renderer(ColourDepth::truecolour, true);
    Frame frames[2] = {notice_frame(), notice_frame()};
    frames[1].cells[12][5] = 0x0778;
    frames[1].cursor_column = 6;
    renderer.render(frames[0]);
    int which = 0;
    for (auto _ : state) {
        which = 1 - which;
        benchmark::DoNotOptimize(renderer.render(frames[which]));
    }
}
BENCHMARK(one_key_frame);

// Typed text with arrows, function keys, a paste and mouse reports among it.
void decode_keys(benchmark::State &state) {
    std::string input;
    for (int i = 0; i < 20; ++i) {
        input += "c:\\pics\\cat.pic\x1b[A\x1b[1;5D\x1bOP\x1b[15~";
        input += "\x1b[200~pasted text\x1b[201~\x1b[<0;10;5M\x1b[M !!\xc3\xa9\r";
    }
    for (auto _ : state) {
        host::KeyDecoder decoder;
        decoder.feed(input);
        uint16_t key;
        int keys = 0;
        while (decoder.next(&key)) ++keys;
        benchmark::DoNotOptimize(keys);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(input.size()));
}
BENCHMARK(decode_keys);

}  // namespace
