// Terminal key sequences to IBM PC keystrokes (scan code high, character code low).
#include "platform/host/terminal/key_decoder.h"

#include "platform/host/cp437.h"
#include "platform/host/emulated_pc/machine.h"

namespace host {

namespace {

constexpr char ESC = '\x1b';
constexpr uint8_t DEL = 0x7F;
constexpr int SCAN_SHIFT = 8;
// Longer than any key sequence: a run of bytes this long that has not ended
// is no key and is dropped.
constexpr std::size_t LONGEST_SEQUENCE = 32;

uint16_t keystroke(uint8_t scan, uint8_t character) {
    return uint16_t(scan << SCAN_SHIFT | character);
}

// The US keyboard: the key (scan code) each printable character is typed on.
struct CharacterKey {
    char character;
    uint8_t scan;
};
constexpr CharacterKey CHARACTER_KEYS[] = {
    {'1', 0x02}, {'!', 0x02}, {'2', 0x03}, {'@', 0x03}, {'3', 0x04}, {'#', 0x04},
    {'4', 0x05}, {'$', 0x05}, {'5', 0x06}, {'%', 0x06}, {'6', 0x07}, {'^', 0x07},
    {'7', 0x08}, {'&', 0x08}, {'8', 0x09}, {'*', 0x09}, {'9', 0x0A}, {'(', 0x0A},
    {'0', 0x0B}, {')', 0x0B}, {'-', 0x0C}, {'_', 0x0C}, {'=', 0x0D}, {'+', 0x0D},
    {'q', 0x10}, {'w', 0x11}, {'e', 0x12}, {'r', 0x13}, {'t', 0x14}, {'y', 0x15},
    {'u', 0x16}, {'i', 0x17}, {'o', 0x18}, {'p', 0x19}, {'[', 0x1A}, {'{', 0x1A},
    {']', 0x1B}, {'}', 0x1B}, {'a', 0x1E}, {'s', 0x1F}, {'d', 0x20}, {'f', 0x21},
    {'g', 0x22}, {'h', 0x23}, {'j', 0x24}, {'k', 0x25}, {'l', 0x26}, {';', 0x27},
    {':', 0x27}, {'\'', 0x28}, {'"', 0x28}, {'`', 0x29}, {'~', 0x29}, {'\\', 0x2B},
    {'|', 0x2B}, {'z', 0x2C}, {'x', 0x2D}, {'c', 0x2E}, {'v', 0x2F}, {'b', 0x30},
    {'n', 0x31}, {'m', 0x32}, {',', 0x33}, {'<', 0x33}, {'.', 0x34}, {'>', 0x34},
    {'/', 0x35}, {'?', 0x35}, {' ', 0x39},
};

uint8_t scan_of(char character) {
    char lower = character >= 'A' && character <= 'Z' ? char(character - 'A' + 'a') : character;
    for (const CharacterKey &key : CHARACTER_KEYS) {
        if (key.character == lower) return key.scan;
    }
    return 0;
}

// Control bytes that are not Ctrl+letter on the PC, or are a key of their own.
struct ControlKey {
    uint8_t byte;
    uint16_t keystroke;
};
constexpr ControlKey CONTROL_KEYS[] = {
    {0x00, 0x0300},        // Ctrl+2 (Ctrl+@)
    {0x08, PC_BACKSPACE},  // ^H, as many terminals send Backspace
    {0x09, PC_TAB},
    {0x0A, 0x240A},        // Ctrl+J
    {0x0D, PC_ENTER},
    {0x1B, PC_ESCAPE},
    {0x1C, 0x2B1C},        // Ctrl+Backslash
    {0x1D, 0x1B1D},        // Ctrl+]
    {0x1E, 0x071E},        // Ctrl+6
    {0x1F, 0x0C1F},        // Ctrl+-
    {DEL, PC_BACKSPACE},
};

uint16_t byte_keystroke(uint8_t byte) {
    for (const ControlKey &key : CONTROL_KEYS) {
        if (key.byte == byte) return key.keystroke;
    }
    if (byte >= 0x01 && byte <= 0x1A) return keystroke(scan_of(char('a' + byte - 1)), byte);
    return keystroke(scan_of(char(byte)), byte);
}

// Alt+digit and Alt+- / Alt+= have scan codes of their own (78h to 83h).
constexpr uint8_t ALT_1_SCAN = 0x78;
constexpr uint8_t ALT_0_SCAN = 0x81;
constexpr uint8_t ALT_MINUS_SCAN = 0x82;
constexpr uint8_t ALT_EQUALS_SCAN = 0x83;

// A key without a character, as the PC reports it alone and with Shift, Ctrl
// or Alt. Where the PC BIOS has no keystroke for a combination, the plain key
// stands in: a terminal user pressing Ctrl+Up still means Up.
struct SpecialKey {
    uint16_t plain, shift, ctrl, alt;
};

constexpr SpecialKey UP{PC_UP, PC_UP, PC_UP, PC_UP};
constexpr SpecialKey DOWN{PC_DOWN, PC_DOWN, PC_DOWN, PC_DOWN};
constexpr SpecialKey RIGHT{PC_RIGHT, PC_RIGHT, PC_CTRL_RIGHT, PC_RIGHT};
constexpr SpecialKey LEFT{PC_LEFT, PC_LEFT, PC_CTRL_LEFT, PC_LEFT};
constexpr SpecialKey HOME{PC_HOME, PC_HOME, PC_CTRL_HOME, PC_HOME};
constexpr SpecialKey END{PC_END, PC_END, PC_CTRL_END, PC_END};
constexpr SpecialKey PAGE_UP{PC_PAGE_UP, PC_PAGE_UP, PC_CTRL_PAGE_UP, PC_PAGE_UP};
constexpr SpecialKey PAGE_DOWN{PC_PAGE_DOWN, PC_PAGE_DOWN, PC_CTRL_PAGE_DOWN, PC_PAGE_DOWN};
constexpr SpecialKey INSERT{PC_INSERT, PC_INSERT, PC_INSERT, PC_INSERT};
constexpr SpecialKey DELETE{PC_DELETE, PC_DELETE, PC_DELETE, PC_DELETE};

constexpr SpecialKey function_key(int number) {
    return {uint16_t(PC_F1 + ((number - 1) << SCAN_SHIFT)),
            uint16_t(PC_SHIFT_F1 + ((number - 1) << SCAN_SHIFT)),
            uint16_t(PC_CTRL_F1 + ((number - 1) << SCAN_SHIFT)),
            uint16_t(PC_ALT_F1 + ((number - 1) << SCAN_SHIFT))};
}

// Keys whose sequences end in a letter: CSI x, SS3 x, CSI 1;m x, SS3 m x.
struct LetterKey {
    char final;
    SpecialKey key;
};
constexpr LetterKey LETTER_KEYS[] = {
    {'A', UP},   {'B', DOWN}, {'C', RIGHT}, {'D', LEFT},
    {'H', HOME}, {'F', END},  {'P', function_key(1)}, {'Q', function_key(2)},
    {'R', function_key(3)},   {'S', function_key(4)},
};

// Keys whose sequences are CSI n ~ (and CSI n;m ~, rxvt's CSI n ^ / n $ / n @).
struct TildeKey {
    int number;
    SpecialKey key;
};
constexpr TildeKey TILDE_KEYS[] = {
    {1, HOME},   {2, INSERT},  {3, DELETE},  {4, END},      {5, PAGE_UP},
    {6, PAGE_DOWN},            {7, HOME},    {8, END},      {11, function_key(1)},
    {12, function_key(2)},     {13, function_key(3)},       {14, function_key(4)},
    {15, function_key(5)},     {17, function_key(6)},       {18, function_key(7)},
    {19, function_key(8)},     {20, function_key(9)},       {21, function_key(10)},
};

// rxvt's shifted arrows (CSI a..d) and ctrl arrows (SS3 a..d).
constexpr const SpecialKey *RXVT_ARROWS[] = {&UP, &DOWN, &RIGHT, &LEFT};

// xterm's modifier parameter is 1 + (1 shift, 2 alt, 4 ctrl, 8 meta).
constexpr int MODIFIER_SHIFT = 1;
constexpr int MODIFIER_ALT = 2;
constexpr int MODIFIER_CTRL = 4;
constexpr int MODIFIER_META = 8;
constexpr int LOWEST_MODIFIER = 2;
constexpr int HIGHEST_MODIFIER = 16;

uint16_t with_modifiers(const SpecialKey &key, int bits) {
    if (bits & (MODIFIER_ALT | MODIFIER_META)) return key.alt;
    if (bits & MODIFIER_CTRL) return key.ctrl;
    if (bits & MODIFIER_SHIFT) return key.shift;
    return key.plain;
}

// Bracketed paste: what comes between the markers is typed text.
constexpr std::string_view PASTE_END = "\x1b[201~";
constexpr int PASTE_START_NUMBER = 200;

// An X10 mouse report: CSI M and three characters (button, column, row).
constexpr char X10_MOUSE_FINAL = 'M';
constexpr int X10_MOUSE_CHARACTERS = 3;

// The length of a UTF-8 character from its first byte; 0 if it cannot start one.
std::size_t utf8_length(uint8_t lead) {
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

bool is_continuation(uint8_t b) { return (b & 0xC0) == 0x80; }

bool is_parameter(uint8_t b) { return b >= 0x20 && b <= 0x3F; }  // parameters and intermediates
bool is_final(uint8_t b) { return b >= 0x40 && b <= 0x7E; }

// What one step of decoding found at the start of the bytes.
struct Step {
    bool complete = false;  // false: more bytes could change what this is
    std::size_t length = 0; // bytes taken
    bool has_key = false;
    uint16_t key = 0;
    bool paste_start = false;
    bool paste_end = false;
};

Step incomplete() { return Step{}; }
Step dropped(std::size_t length) { return Step{true, length, false, 0, false, false}; }
Step key_of(std::size_t length, uint16_t key) { return Step{true, length, true, key, false, false}; }

// A UTF-8 character (or a byte below 80h) at the start; `final`: nothing more will come.
Step character(std::string_view bytes, bool final) {
    uint8_t lead = uint8_t(bytes[0]);
    if (lead < 0x80) return key_of(1, byte_keystroke(lead));
    std::size_t length = utf8_length(lead);
    if (length == 0) return dropped(1);
    std::size_t have = 1;
    while (have < length && have < bytes.size() && is_continuation(uint8_t(bytes[have]))) ++have;
    if (have < length) {
        if (have == bytes.size() && !final) return incomplete();
        return dropped(have);  // broken off
    }
    char32_t code_point = lead & (0xFF >> (length + 1));
    for (std::size_t i = 1; i < length; ++i) code_point = code_point << 6 | (bytes[i] & 0x3F);
    // A character beyond ASCII comes as the code page 437 code it shows, with
    // scan code 0, as when typed with Alt and the numeric keypad.
    uint8_t code;
    return key_of(length, cp437_from_code_point(code_point, &code) ? keystroke(0, code)
                                                                    : UNTYPABLE_KEYSTROKE);
}

// The parameters of a control sequence: "n" or "n;m" (m 1 when absent); false for any other form.
bool numbers(std::string_view parameters, int *n, int *m) {
    *n = 0;
    *m = 1;
    int *into = n;
    bool digits = false;
    for (char c : parameters) {
        if (c >= '0' && c <= '9') {
            if (*into > 999) return false;
            *into = *into * 10 + (c - '0');
            digits = true;
        } else if (c == ';' && into == n) {
            into = m;
            *m = 0;
        } else {
            return false;
        }
    }
    return into == n || digits;
}

// The key of a complete CSI sequence: parameters between ESC [ and the final byte.
Step csi_key(std::size_t length, std::string_view parameters, char final) {
    int n = 0, m = 1;
    if (!numbers(parameters, &n, &m) || m < 1 || m > HIGHEST_MODIFIER) return dropped(length);
    for (const LetterKey &letter : LETTER_KEYS) {
        if (letter.final != final) continue;
        bool plain = parameters.empty();
        bool modified = n == 1 && m >= LOWEST_MODIFIER;
        if (plain || modified) return key_of(length, with_modifiers(letter.key, m - 1));
    }
    if (final == 'Z' && parameters.empty()) return key_of(length, PC_BACK_TAB);
    if (final >= 'a' && final <= 'd' && parameters.empty())
        return key_of(length, RXVT_ARROWS[final - 'a']->shift);
    if (final == '~' && n == PASTE_START_NUMBER && m == 1) {
        Step step = dropped(length);
        step.paste_start = true;
        return step;
    }
    for (const TildeKey &tilde : TILDE_KEYS) {
        if (tilde.number != n || parameters.empty()) continue;
        if (final == '~') return key_of(length, with_modifiers(tilde.key, m - 1));
        if (m != 1) break;
        if (final == '$') return key_of(length, tilde.key.shift);
        if (final == '^' || final == '@') return key_of(length, tilde.key.ctrl);
    }
    return dropped(length);  // a key the PC does not have, a mouse or focus report
}

// The characters of an X10 mouse report after CSI M: three, each a byte or,
// in the UTF-8 form, a UTF-8 character.
Step x10_mouse(std::string_view bytes, bool final) {
    std::size_t at = 3;
    for (int i = 0; i < X10_MOUSE_CHARACTERS; ++i) {
        if (at >= bytes.size()) return final ? dropped(bytes.size()) : incomplete();
        std::size_t length = utf8_length(uint8_t(bytes[at]));
        at += length == 0 ? 1 : length;
    }
    if (at > bytes.size()) return final ? dropped(bytes.size()) : incomplete();
    return dropped(at);
}

Step escape_sequence(std::string_view bytes, bool final) {
    if (bytes.size() < 2) return final ? key_of(1, PC_ESCAPE) : incomplete();
    char second = bytes[1];
    if (second == '[' || second == 'O') {
        if (second == '[' && bytes.size() >= 3 && bytes[2] == '[') {
            // The Linux console's F1 to F5: ESC [ [ A to E.
            if (bytes.size() < 4) return final ? key_of(1, PC_ESCAPE) : incomplete();
            char letter = bytes[3];
            if (letter >= 'A' && letter <= 'E') return key_of(4, function_key(letter - 'A' + 1).plain);
            return dropped(3);
        }
        if (second == 'O' && bytes.size() == 2 && final) {
            return key_of(2, keystroke(scan_of('o'), 0));  // Alt+O, not the start of SS3
        }
        std::size_t i = 2;
        while (i < bytes.size() && i < LONGEST_SEQUENCE && is_parameter(uint8_t(bytes[i]))) ++i;
        if (i >= LONGEST_SEQUENCE) return dropped(LONGEST_SEQUENCE);  // no key is this long
        if (i == bytes.size()) return final ? key_of(1, PC_ESCAPE) : incomplete();
        uint8_t end = uint8_t(bytes[i]);
        if (!is_final(end)) return dropped(i);  // broken off: drop what came
        std::string_view parameters = bytes.substr(2, i - 2);
        if (second == '[') {
            if (end == X10_MOUSE_FINAL && parameters.empty()) return x10_mouse(bytes, final);
            return csi_key(i + 1, parameters, char(end));
        }
        // SS3: an optional modifier digit, then the key's letter.
        int m = 1;
        if (parameters.size() == 1 && parameters[0] >= '2' && parameters[0] <= '9') {
            m = parameters[0] - '0';
        } else if (!parameters.empty()) {
            return dropped(i + 1);
        }
        for (const LetterKey &letter : LETTER_KEYS) {
            if (letter.final == char(end)) return key_of(i + 1, with_modifiers(letter.key, m - 1));
        }
        if (m == 1 && end == 'M') return key_of(i + 1, PC_ENTER);  // keypad Enter, application mode
        if (m == 1 && end >= 'a' && end <= 'd') return key_of(i + 1, RXVT_ARROWS[end - 'a']->ctrl);
        return dropped(i + 1);
    }
    // Alt+key: ESC and the key. Only letters, digits, - and = have an Alt keystroke.
    uint8_t key = uint8_t(second);
    if (key >= 'A' && key <= 'Z') key = uint8_t(key - 'A' + 'a');
    if (key >= 'a' && key <= 'z') return key_of(2, keystroke(scan_of(char(key)), 0));
    if (key >= '1' && key <= '9') return key_of(2, keystroke(uint8_t(ALT_1_SCAN + (key - '1')), 0));
    if (key == '0') return key_of(2, keystroke(ALT_0_SCAN, 0));
    if (key == '-') return key_of(2, keystroke(ALT_MINUS_SCAN, 0));
    if (key == '=') return key_of(2, keystroke(ALT_EQUALS_SCAN, 0));
    if (key >= 0x20 && key < DEL) return dropped(2);  // Alt with a key that has no Alt keystroke
    return key_of(1, PC_ESCAPE);  // Escape, then a key of its own
}

// Inside a paste: every character is typed; only the end marker is not.
Step pasted(std::string_view bytes, bool final) {
    if (bytes[0] != ESC) return character(bytes, final);
    std::size_t common = 0;
    while (common < bytes.size() && common < PASTE_END.size() && bytes[common] == PASTE_END[common]) {
        ++common;
    }
    if (common == PASTE_END.size()) {
        Step step = dropped(common);
        step.paste_end = true;
        return step;
    }
    if (common == bytes.size() && !final) return incomplete();
    return dropped(1);  // an escape character in pasted text
}

// The terminal's own sequences win over the built-in forms. False when none
// of them decides what the bytes are.
bool terminal_key(const TerminalKeys &keys, std::string_view bytes, bool final, Step *step) {
    std::size_t longest = 0;
    uint16_t key = 0;
    for (const auto &entry : keys) {
        const std::string &sequence = entry.first;
        if (bytes.size() < sequence.size()) {
            if (!final && sequence.compare(0, bytes.size(), bytes) == 0) {
                *step = incomplete();
                return true;
            }
        } else if (sequence.size() > longest && bytes.compare(0, sequence.size(), sequence) == 0) {
            longest = sequence.size();
            key = entry.second;
        }
    }
    if (longest == 0) return false;
    *step = key_of(longest, key);
    return true;
}

}  // namespace

const TerminfoKey TERMINFO_KEYS[] = {
    {"kcuu1", PC_UP},      {"kcud1", PC_DOWN},      {"kcub1", PC_LEFT},
    {"kcuf1", PC_RIGHT},   {"khome", PC_HOME},      {"kend", PC_END},
    {"kpp", PC_PAGE_UP},   {"knp", PC_PAGE_DOWN},   {"kich1", PC_INSERT},
    {"kdch1", PC_DELETE},  {"kbs", PC_BACKSPACE},   {"kcbt", PC_BACK_TAB},
    {"kf1", 0x3B00},       {"kf2", 0x3C00},         {"kf3", 0x3D00},
    {"kf4", 0x3E00},       {"kf5", 0x3F00},         {"kf6", 0x4000},
    {"kf7", 0x4100},       {"kf8", 0x4200},         {"kf9", 0x4300},
    {"kf10", 0x4400},
};
const int TERMINFO_KEY_COUNT = int(sizeof TERMINFO_KEYS / sizeof TERMINFO_KEYS[0]);

void KeyDecoder::add(const std::string &sequence, uint16_t keystroke) {
    if (sequence.empty()) return;
    for (auto &entry : terminal_keys_) {
        if (entry.first == sequence) {
            entry.second = keystroke;
            return;
        }
    }
    terminal_keys_.emplace_back(sequence, keystroke);
}

void KeyDecoder::feed(std::string_view bytes) {
    pending_.append(bytes.data(), bytes.size());
    decode(false);
}

bool KeyDecoder::next(uint16_t *keystroke) {
    if (keys_.empty()) return false;
    *keystroke = keys_.front();
    keys_.pop_front();
    return true;
}

void KeyDecoder::timeout() { decode(true); }

void KeyDecoder::decode(bool final) {
    std::size_t at = 0;
    while (at < pending_.size()) {
        std::string_view bytes(pending_.data() + at, pending_.size() - at);
        Step step;
        if (in_paste_) {
            step = pasted(bytes, final);
        } else if (!terminal_key(terminal_keys_, bytes, final, &step)) {
            step = bytes[0] == ESC ? escape_sequence(bytes, final) : character(bytes, final);
        }
        if (!step.complete) break;
        if (step.has_key) keys_.push_back(step.key);
        if (step.paste_start) in_paste_ = true;
        if (step.paste_end) in_paste_ = false;
        at += step.length;
    }
    pending_.erase(0, at);
}

}  // namespace host
