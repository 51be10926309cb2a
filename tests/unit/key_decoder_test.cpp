// Tests of the key decoding: terminal byte sequences to PC keystrokes, in pieces and with timeouts.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/host/terminal/key_decoder.h"
#include "platform/host/terminal/terminal_caps.h"

namespace {

using Keys = std::vector<uint16_t>;

// The tests feed terminal bytes to a key decoder and compare the 16-bit PC keystrokes it returns.
// One shared table of byte chunks and expected keys serves two purposes: each row is decoded as
// written, then its bytes are cut at every position to show that read boundaries don't matter.
// Bytes go in through feed, keys are drained with next, and timeout tells the decoder that nothing
// more will follow an unfinished sequence. Further tests add key strings from terminfo before
// feeding and check the terminal data itself. Keys are compared as hex text, which keeps failure
// messages readable.
std::string hex(const Keys &keys) {
    std::string out;
    for (uint16_t key : keys) {
        char text[8];
        std::snprintf(text, sizeof text, "%04X ", key);
        out += text;
    }
    return out;
}

// Drains the decoder until next returns false; key is read only after a success, so it needs no
// starting value.
Keys take_all(host::KeyDecoder *decoder) {
    Keys keys;
    uint16_t key;
    while (decoder->next(&key)) keys.push_back(key);
    return keys;
}

struct Row {
    const char *what;
    std::vector<std::string> chunks;  // as read() returned them
    // Needed for input that could still grow: a lone ESC gives no key until the timeout settles
    // that it is Escape.
    bool timeout;                     // then nothing more came in time
    Keys expected;
};

// Keys are collected after every chunk, so one that comes too early or twice spoils the combined
// list, while the state between chunks stays inside the decoder.
void check(host::KeyDecoder *decoder, const Row &row) {
    SCOPED_TRACE(row.what);
    Keys got;
    for (const std::string &chunk : row.chunks) {
        decoder->feed(chunk);
        Keys part = take_all(decoder);
        got.insert(got.end(), part.begin(), part.end());
    }
    // Follows the last chunk only, and the decoder is drained once more because the timeout can
    // release bytes held back.
    if (row.timeout) decoder->timeout();
    Keys rest = take_all(decoder);
    got.insert(got.end(), rest.begin(), rest.end());
    EXPECT_EQ(hex(got), hex(row.expected));
}

// The high byte is the scan code, the low byte the character, so a is 1E61h and keys without a
// character end in 00. Characters beyond ASCII come with scan code 0, and FFFFh stands for one
// that has no code. An empty list means that nothing may come out. In the row that never ends, ESC
// [ and thirty digits are dropped, 32 bytes, and the last ten digits are typed. Literals such as
// "\x1b" "a" are split because a hex escape would swallow the a as another digit.
const Row SEQUENCES[] = {
        {"lower-case letter", {"a"}, false, {0x1E61}},
        {"upper-case letter", {"A"}, false, {0x1E41}},
        {"digit", {"1"}, false, {0x0231}},
        {"shifted digit", {"!"}, false, {0x0221}},
        {"punctuation", {"/"}, false, {0x352F}},
        {"space", {" "}, false, {0x3920}},
        {"Enter", {"\r"}, false, {0x1C0D}},
        {"Tab", {"\t"}, false, {0x0F09}},
        {"Backspace as DEL", {"\x7f"}, false, {0x0E08}},
        {"Backspace as ^H", {"\x08"}, false, {0x0E08}},
        {"Ctrl+A", {"\x01"}, false, {0x1E01}},
        {"Ctrl+C is a key", {"\x03"}, false, {0x2E03}},
        {"Ctrl+Z is a key", {"\x1a"}, false, {0x2C1A}},
        {"lone Escape after the timeout", {"\x1b"}, true, {0x011B}},
        {"Escape waits for what may follow", {"\x1b"}, false, {}},
        {"Escape twice", {"\x1b\x1b"}, true, {0x011B, 0x011B}},
        {"Up, CSI", {"\x1b[A"}, false, {0x4800}},
        {"Up, SS3", {"\x1bOA"}, false, {0x4800}},
        {"Down", {"\x1b[B"}, false, {0x5000}},
        {"Left", {"\x1b[D"}, false, {0x4B00}},
        {"Right", {"\x1b[C"}, false, {0x4D00}},
        {"Home, CSI H", {"\x1b[H"}, false, {0x4700}},
        {"Home, SS3 H", {"\x1bOH"}, false, {0x4700}},
        {"Home, CSI 1~", {"\x1b[1~"}, false, {0x4700}},
        {"End, CSI F", {"\x1b[F"}, false, {0x4F00}},
        {"End, CSI 4~", {"\x1b[4~"}, false, {0x4F00}},
        {"PgUp", {"\x1b[5~"}, false, {0x4900}},
        {"PgDn", {"\x1b[6~"}, false, {0x5100}},
        {"Ins", {"\x1b[2~"}, false, {0x5200}},
        {"Del", {"\x1b[3~"}, false, {0x5300}},
        {"F1, SS3", {"\x1bOP"}, false, {0x3B00}},
        {"F1, CSI 11~", {"\x1b[11~"}, false, {0x3B00}},
        {"F1, Linux console", {"\x1b[[A"}, false, {0x3B00}},
        {"F4", {"\x1bOS"}, false, {0x3E00}},
        {"F5", {"\x1b[15~"}, false, {0x3F00}},
        {"F6 after the gap at 16", {"\x1b[17~"}, false, {0x4000}},
        {"F10", {"\x1b[21~"}, false, {0x4400}},
        {"Shift+F1", {"\x1b[1;2P"}, false, {0x5400}},
        {"Shift+F10", {"\x1b[21;2~"}, false, {0x5D00}},
        {"Ctrl+F1", {"\x1b[1;5P"}, false, {0x5E00}},
        {"Ctrl+F10", {"\x1b[21;5~"}, false, {0x6700}},
        {"Alt+F1", {"\x1b[1;3P"}, false, {0x6800}},
        {"Alt+F10", {"\x1b[21;3~"}, false, {0x7100}},
        {"Ctrl+Shift+F1 counts as Ctrl", {"\x1b[1;6P"}, false, {0x5E00}},
        {"Ctrl+Left", {"\x1b[1;5D"}, false, {0x7300}},
        {"Ctrl+Right", {"\x1b[1;5C"}, false, {0x7400}},
        {"Ctrl+End", {"\x1b[1;5F"}, false, {0x7500}},
        {"Ctrl+Home", {"\x1b[1;5H"}, false, {0x7700}},
        {"Ctrl+PgUp", {"\x1b[5;5~"}, false, {0x8400}},
        {"Ctrl+PgDn", {"\x1b[6;5~"}, false, {0x7600}},
        {"Ctrl+PgUp, rxvt", {"\x1b[5^"}, false, {0x8400}},
        {"Ctrl+Left, rxvt", {"\x1bOd"}, false, {0x7300}},
        {"Ctrl+Up has no PC keystroke: Up", {"\x1b[1;5A"}, false, {0x4800}},
        {"Shift+Tab", {"\x1b[Z"}, false, {0x0F00}},
        {"Alt+letter", {"\x1b" "a"}, false, {0x1E00}},
        {"Alt+Shift+letter", {"\x1b" "A"}, false, {0x1E00}},
        {"Alt+1", {"\x1b" "1"}, false, {0x7800}},
        {"Alt+0", {"\x1b" "0"}, false, {0x8100}},
        {"Alt+O after the timeout, not SS3", {"\x1bO"}, true, {0x1800}},
        {"Alt+punctuation has no keystroke", {"\x1b;x"}, false, {0x2D78}},
        {"Escape then Enter", {"\x1b\r"}, false, {0x011B, 0x1C0D}},
        {"sequence split over reads", {"\x1b[1;", "5D"}, false, {0x7300}},
        {"ESC alone, then the rest", {"\x1b", "[A"}, false, {0x4800}},
        {"two keys in one read", {"\x1b[Aa"}, false, {0x4800, 0x1E61}},
        {"unknown CSI sequence dropped", {"\x1b[200~x"}, false, {0x2D78}},
        {"F12 has no keystroke", {"\x1b[24~"}, false, {}},
        {"broken-off CSI after the timeout", {"\x1b[1;"}, true, {0x011B, 0x1A5B, 0x0231, 0x273B}},
        {"UTF-8 letter as its code page 437 code", {"é"}, false, {0x0082}},
        {"UTF-8 box drawing", {"░"}, false, {0x00B0}},
        {"UTF-8 split over reads", {"\xc3", "\xa9"}, false, {0x0082}},
        {"character code page 437 lacks, to be refused", {"€a"}, false, {0xFFFF, 0x1E61}},
        {"stray continuation byte dropped", {"\x80" "a"}, false, {0x1E61}},
        {"X10 mouse report dropped whole, its space too", {"\x1b[M !!", " "}, false, {0x3920}},
        {"X10 mouse report, UTF-8 coordinates", {"\x1b[M \xc4\x80!a"}, false, {0x1E61}},
        {"X10 mouse report split", {"\x1b[M", " ", "!", "!a"}, false, {0x1E61}},
        {"SGR mouse press and release dropped", {"\x1b[<0;10;5M\x1b[<0;10;5m"}, false, {}},
        {"focus in and out dropped", {"\x1b[I\x1b[O"}, false, {}},
        {"pasted text comes as typed characters", {"\x1b[200~a/b\r\x1b[201~"}, false,
         {0x1E61, 0x352F, 0x3062, 0x1C0D}},
        {"an escape in pasted text is no key sequence", {"\x1b[200~\x1b[Ab\x1b[201~\x1b[A"}, false,
         {0x1A5B, 0x1E41, 0x3062, 0x4800}},
        {"paste end marker split", {"\x1b[200~a\x1b[20", "1~\x1b[A"}, false, {0x1E61, 0x4800}},
        {"a control sequence that never ends is dropped", {std::string("\x1b[") + std::string(40, '1')},
         false, {0x0231, 0x0231, 0x0231, 0x0231, 0x0231, 0x0231, 0x0231, 0x0231, 0x0231, 0x0231}},
};

TEST(KeyDecoder, SequencesGivePcKeystrokes) {
    for (const Row &row : SEQUENCES) {
        // A new decoder for each row, since some rows end with an ESC still waiting, which would
        // join the next row's bytes.
        host::KeyDecoder decoder;
        check(&decoder, row);
    }
}

// The cuts are ascending offsets into bytes. For ESC [ A a cut at 1 feeds ESC, then [A; without
// cuts the whole string goes in at once.
Keys decode_in_pieces(const std::string &bytes, const std::vector<std::size_t> &cuts, bool timeout) {
    host::KeyDecoder decoder;
    Keys got;
    std::size_t from = 0;
    for (std::size_t cut : cuts) {
        // A cut smaller than the one before would wrap this unsigned length and feed the rest of
        // the string.
        decoder.feed(bytes.substr(from, cut - from));
        from = cut;
        Keys part = take_all(&decoder);
        got.insert(got.end(), part.begin(), part.end());
    }
    decoder.feed(bytes.substr(from));
    // A cut is not a pause: the timeout comes after the final piece, so a sequence in two pieces
    // is still one sequence.
    if (timeout) decoder.timeout();
    Keys rest = take_all(&decoder);
    got.insert(got.end(), rest.begin(), rest.end());
    return got;
}

// Every sequence above, and all of them in one stream, fed whole, byte by
// byte and cut once at every place: the same keys each time.
TEST(KeyDecoder, AnySplitGivesTheSameKeys) {
    std::vector<std::pair<std::string, bool>> inputs;
    std::string all;
    for (const Row &row : SEQUENCES) {
        std::string bytes;
        // The chunks of a row are joined again, because the cuts below replace the row's own
        // splits.
        for (const std::string &chunk : row.chunks) bytes += chunk;
        inputs.emplace_back(bytes, row.timeout);
        // The joined stream has no place for a timeout in its middle, so rows that need one are
        // left out.
        if (!row.timeout) all += bytes;
    }
    inputs.emplace_back(all, false);
    for (const auto &[bytes, timeout] : inputs) {
        // Printed in escaped form, so that control bytes don't reach the terminal running the
        // tests.
        SCOPED_TRACE(testing::PrintToString(bytes));
        // The reference is the undivided input, not the row's expected keys. In the joined stream
        // neighbours may merge, as when a waiting ESC meets the next sequence, and that is fine as
        // long as every split merges them alike.
        Keys whole = decode_in_pieces(bytes, {}, timeout);
        std::vector<std::size_t> every;
        // Running from 1 to size - 1 keeps both pieces non-empty; one-byte input has no cut at
        // all.
        for (std::size_t cut = 1; cut < bytes.size(); ++cut) {
            every.push_back(cut);
            // Stops the test at the first difference, as one fault could otherwise be reported for
            // a great many cuts of the long stream.
            ASSERT_EQ(hex(decode_in_pieces(bytes, {cut}, timeout)), hex(whole)) << "cut at " << cut;
        }
        // The collected cuts divide the input into single bytes, so every sequence is interrupted
        // at all its inner places at once.
        EXPECT_EQ(hex(decode_in_pieces(bytes, every, timeout)), hex(whole)) << "byte by byte";
    }
}

TEST(KeyDecoder, TerminfoStringsOfTheTerminal) {
    struct TerminalRow {
        const char *term;
        Row row;
    };
    // vt52's arrows (ESC A) would be Alt+letter without its terminfo entry.
    const TerminalRow rows[] = {
        {"vt52", {"vt52 Up", {"\x1b" "A"}, false, {0x4800}}},
        {"vt52", {"vt52 F1", {"\x1bP"}, false, {0x3B00}}},
        {"vt52", {"vt52 Left", {"\x1b" "D"}, false, {0x4B00}}},
        {"xterm-256color", {"xterm F1", {"\x1bOP"}, false, {0x3B00}}},
        {"linux", {"linux F1", {"\x1b[[A"}, false, {0x3B00}}},
        {"linux", {"linux Home", {"\x1b[1~"}, false, {0x4700}}},
    };
    for (const TerminalRow &entry : rows) {
        host::TerminalCaps caps = host::terminal_caps(entry.term);
        // Without an entry no strings would be added, and the rows below would fail for a
        // misleading reason.
        ASSERT_TRUE(caps.known) << entry.term;
        host::KeyDecoder decoder;
        // The strings must be added before the first feed. They take precedence over the built-in
        // reading: ESC A gives 1E00h in the table above, but 4800h, Up, once the vt52 strings are
        // in.
        for (const auto &key : caps.keys) decoder.add(key.first, key.second);
        check(&decoder, entry.row);
    }
}

TEST(TerminalCaps, ColoursFromTerminfo) {
    struct CapsRow {
        const char *term;
        // Needed beside the colours, because -1 stands both for an entry without a colour count,
        // as with vt100, and for a terminal that wasn't found.
        bool known;
        int colours;
    };
    const CapsRow rows[] = {
        {"xterm-256color", true, 256},
        {"linux", true, 8},
        {"vt100", true, -1},
        {"no-such-terminal", false, -1},
        {"", false, -1},
    };
    for (const CapsRow &row : rows) {
        SCOPED_TRACE(row.term);
        host::TerminalCaps caps = host::terminal_caps(row.term);
        EXPECT_EQ(caps.known, row.known);
        EXPECT_EQ(caps.colours, row.colours);
    }
}

}  // namespace
