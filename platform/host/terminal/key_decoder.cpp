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
const LetterKey LETTER_KEYS[] = {
    {'A', UP},   {'B', DOWN}, {'C', RIGHT}, {'D', LEFT},
    {'H', HOME}, {'F', END},  {'P', function_key(1)}, {'Q', function_key(2)},
    {'R', function_key(3)},   {'S', function_key(4)},
};

// Keys whose sequences are CSI n ~ (and CSI n;m ~, rxvt's CSI n ^ / n $ / n @).
struct TildeKey {
    int number;
    SpecialKey key;
};
const TildeKey TILDE_KEYS[] = {
    {1, HOME},   {2, INSERT},  {3, DELETE},  {4, END},      {5, PAGE_UP},
    {6, PAGE_DOWN},            {7, HOME},    {8, END},      {11, function_key(1)},
    {12, function_key(2)},     {13, function_key(3)},       {14, function_key(4)},
    {15, function_key(5)},     {17, function_key(6)},       {18, function_key(7)},
    {19, function_key(8)},     {20, function_key(9)},       {21, function_key(10)},
};

// xterm's modifier parameter is 1 + (1 shift, 2 alt, 4 ctrl, 8 meta).
constexpr int MODIFIER_SHIFT = 1;
constexpr int MODIFIER_ALT = 2;
constexpr int MODIFIER_CTRL = 4;
constexpr int MODIFIER_META = 8;
constexpr int HIGHEST_MODIFIER = 16;

uint16_t with_modifiers(const SpecialKey &key, int bits) {
    if (bits & (MODIFIER_ALT | MODIFIER_META)) return key.alt;
    if (bits & MODIFIER_CTRL) return key.ctrl;
    if (bits & MODIFIER_SHIFT) return key.shift;
    return key.plain;
}

// The length of the control sequence at the start of `bytes` (ESC [ or ESC O,
// parameters, intermediates, a final byte), or 0 while it has not ended.
std::size_t control_sequence_length(const std::string &bytes) {
    for (std::size_t i = 2; i < bytes.size(); ++i) {
        uint8_t b = uint8_t(bytes[i]);
        if (b >= 0x40 && b <= 0x7E) return i + 1;
        if (b < 0x20 || b > 0x3F) return i;  // broken off: drop what came
    }
    return 0;
}

// The length of a UTF-8 character from its first byte; 0 if it cannot start one.
std::size_t utf8_length(uint8_t lead) {
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

bool is_continuation(uint8_t b) { return (b & 0xC0) == 0x80; }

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

KeyDecoder::KeyDecoder() {
    for (int byte = 0; byte <= DEL; ++byte) {
        sequences_[std::string(1, char(byte))] = byte_keystroke(uint8_t(byte));
    }
    const std::string csi = "\x1b[";
    const std::string ss3 = "\x1bO";
    for (const LetterKey &letter : LETTER_KEYS) {
        sequences_[csi + letter.final] = letter.key.plain;
        sequences_[ss3 + letter.final] = letter.key.plain;
        for (int m = 2; m <= HIGHEST_MODIFIER; ++m) {
            uint16_t pc = with_modifiers(letter.key, m - 1);
            sequences_[csi + "1;" + std::to_string(m) + letter.final] = pc;
            sequences_[ss3 + std::to_string(m) + letter.final] = pc;
        }
    }
    for (const TildeKey &tilde : TILDE_KEYS) {
        std::string number = csi + std::to_string(tilde.number);
        sequences_[number + "~"] = tilde.key.plain;
        for (int m = 2; m <= HIGHEST_MODIFIER; ++m) {
            sequences_[number + ";" + std::to_string(m) + "~"] = with_modifiers(tilde.key, m - 1);
        }
        sequences_[number + "$"] = tilde.key.shift;
        sequences_[number + "^"] = tilde.key.ctrl;
        sequences_[number + "@"] = tilde.key.ctrl;
    }
    // The Linux console's F1 to F5, rxvt's shifted and ctrl arrows.
    for (int i = 0; i < 5; ++i) sequences_[csi + "[" + char('A' + i)] = function_key(i + 1).plain;
    const char *rxvt_arrows = "abcd";
    const SpecialKey *arrows[] = {&UP, &DOWN, &RIGHT, &LEFT};
    for (int i = 0; i < 4; ++i) {
        sequences_[csi + rxvt_arrows[i]] = arrows[i]->shift;
        sequences_[ss3 + rxvt_arrows[i]] = arrows[i]->ctrl;
    }
    sequences_[csi + "Z"] = PC_BACK_TAB;
    sequences_[ss3 + "M"] = PC_ENTER;  // keypad Enter in application mode

    // Alt+key: ESC and the key. Only letters, digits, - and = have an Alt keystroke.
    for (char c = 'a'; c <= 'z'; ++c) {
        uint16_t alt = keystroke(scan_of(c), 0);
        sequences_[std::string(1, ESC) + c] = alt;
        sequences_[std::string(1, ESC) + char(c - 'a' + 'A')] = alt;
    }
    for (char c = '1'; c <= '9'; ++c) {
        sequences_[std::string(1, ESC) + c] = keystroke(uint8_t(ALT_1_SCAN + (c - '1')), 0);
    }
    sequences_[std::string(1, ESC) + '0'] = keystroke(ALT_0_SCAN, 0);
    sequences_[std::string(1, ESC) + '-'] = keystroke(ALT_MINUS_SCAN, 0);
    sequences_[std::string(1, ESC) + '='] = keystroke(ALT_EQUALS_SCAN, 0);
}

void KeyDecoder::add(const std::string &sequence, uint16_t keystroke) {
    if (!sequence.empty()) sequences_[sequence] = keystroke;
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
    while (!pending_.empty()) {
        // A sequence that the next bytes may complete waits for them.
        auto longer = sequences_.upper_bound(pending_);
        bool may_go_on = longer != sequences_.end() &&
                         longer->first.compare(0, pending_.size(), pending_) == 0;
        if (may_go_on && !final) return;

        std::size_t matched = 0;
        uint16_t key = 0;
        std::size_t longest = pending_.size() < LONGEST_SEQUENCE ? pending_.size() : LONGEST_SEQUENCE;
        for (std::size_t length = longest; length > 0; --length) {
            auto found = sequences_.find(pending_.substr(0, length));
            if (found != sequences_.end()) {
                matched = length;
                key = found->second;
                break;
            }
        }

        bool control = pending_.size() >= 2 && pending_[0] == ESC &&
                       (pending_[1] == '[' || pending_[1] == 'O');
        bool bare_ss3 = pending_.size() == 2 && pending_[1] == 'O';  // Alt+O after a timeout
        if (control && !bare_ss3 && matched <= 2) {
            std::size_t length = control_sequence_length(pending_);
            if (length == 0 && !final && pending_.size() < LONGEST_SEQUENCE) return;
            if (length > matched) {
                pending_.erase(0, length);  // a sequence of a key the PC does not have
                continue;
            }
        } else if (matched == 1 && pending_[0] == ESC && pending_.size() >= 2 &&
                   pending_[1] >= 0x20 && pending_[1] < 0x7F) {
            pending_.erase(0, 2);  // Alt with a key that has no Alt keystroke
            continue;
        }
        if (matched > 0) {
            keys_.push_back(key);
            pending_.erase(0, matched);
            continue;
        }
        if (!decode_utf8(final)) return;
    }
}

// A character beyond ASCII comes as the code page 437 code it shows, with
// scan code 0, as when typed with Alt and the numeric keypad.
bool KeyDecoder::decode_utf8(bool final) {
    uint8_t lead = uint8_t(pending_[0]);
    std::size_t length = utf8_length(lead);
    if (length == 0) {
        pending_.erase(0, 1);
        return true;
    }
    std::size_t have = 1;
    while (have < length && have < pending_.size() && is_continuation(uint8_t(pending_[have]))) {
        ++have;
    }
    if (have < length) {
        if (have == pending_.size() && !final) return false;
        pending_.erase(0, have);  // broken off
        return true;
    }
    char32_t code_point = lead & (0xFF >> (length + 1));
    for (std::size_t i = 1; i < length; ++i) code_point = code_point << 6 | (pending_[i] & 0x3F);
    pending_.erase(0, length);
    uint8_t code;
    keys_.push_back(cp437_from_code_point(code_point, &code) ? keystroke(0, code) : UNTYPABLE_KEYSTROKE);
    return true;
}

}  // namespace host
