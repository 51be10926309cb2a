// Reading what KEYFEED and the emulated run leave, and writing their key lists.
#include "harness/key_run.h"

#include <cctype>
#include <cstdio>
#include <iomanip>
#include <set>
#include <sstream>

#include "harness/process.h"

namespace dostest {

namespace {

// Kind, video mode, cursor row and cursor column take one byte each, ahead of the cells.
constexpr std::size_t COPY_HEADER = 4;
// 4 + 25 * 80 * 2 = 4,004 bytes. KEYFEED writes its own ScreenCopy array straight to SCREENS.BIN,
// so a field added there must be added here too.
constexpr std::size_t COPY_SIZE = COPY_HEADER + SCREEN_ROWS * SCREEN_COLUMNS * 2;

// The number after the word `name`: in "exit 3 waits 2", "waits" gives 2. A missing name, or one
// with nothing behind it, gives -1; a word there that is no number makes std::stoi throw.
int value_after(const std::string &text, const std::string &name)
{
    std::istringstream in(text);
    std::string word;
    while (in >> word)
        if (word == name && in >> word)
            return std::stoi(word);
    return -1;
}

}  // namespace

// Only the low byte of a cell is its character; the attribute in the high byte is left to
// operator<<.
std::string ScreenCopy::row_text(int r) const
{
    std::string text;
    for (int c = 0; c < SCREEN_COLUMNS; ++c) {
        uint8_t ch = cell(r, c) & 0xFF;
        text += ch >= 0x20 && ch < 0x7F ? static_cast<char>(ch) : '.';
    }
    return text;
}

bool ScreenCopy::operator==(const ScreenCopy &other) const
{
    return kind == other.kind && mode == other.mode && row == other.row && column == other.column &&
           cells == other.cells;
}

std::ostream &operator<<(std::ostream &out, const ScreenCopy &copy)
{
    // A leading line break keeps the table's rows aligned when a test message stands before it.
    out << "\n  copy '" << copy.kind << "', mode " << copy.mode << ", cursor at row " << copy.row
        << " column " << copy.column << "\n";
    for (int r = 0; r < SCREEN_ROWS; ++r) {
        // The set drops duplicates and sorts, so a row in one colour shows a single attribute
        // however many cells it has.
        std::set<int> attributes;
        for (int c = 0; c < SCREEN_COLUMNS; ++c)
            attributes.insert(copy.cell(r, c) >> 8);
        out << "  " << std::setw(2) << r << " |" << copy.row_text(r) << "|";
        // std::hex and the fill outlast the value they are set for. Without putting them back, the
        // next row number would come out in hexadecimal with leading zeros.
        for (int a : attributes)
            out << " " << std::hex << std::setw(2) << std::setfill('0') << a << std::dec << std::setfill(' ');
        out << "\n";
    }
    return out;
}

std::vector<ScreenCopy> screen_copies(const std::string &bytes)
{
    std::vector<ScreenCopy> copies;
    // A copy is taken only when all its 4,004 bytes are there; a cut-off one at the end is
    // ignored.
    for (std::size_t at = 0; at + COPY_SIZE <= bytes.size(); at += COPY_SIZE) {
        ScreenCopy copy;
        copy.kind = bytes[at];
        copy.mode = static_cast<uint8_t>(bytes[at + 1]);
        copy.row = static_cast<uint8_t>(bytes[at + 2]);
        copy.column = static_cast<uint8_t>(bytes[at + 3]);
        for (std::size_t i = 0; i < copy.cells.size(); ++i) {
            std::size_t p = at + COPY_HEADER + i * 2;
            // Low byte first, as in video memory: 41h 07h becomes 0741h, an 'A' with attribute
            // 07h. The casts to uint8_t stop bytes from 80h up from being sign-extended into the
            // other half.
            copy.cells[i] = static_cast<uint16_t>(static_cast<uint8_t>(bytes[p]) |
                                                  static_cast<uint8_t>(bytes[p + 1]) << 8);
        }
        copies.push_back(copy);
    }
    return copies;
}

KeyRun read_key_run(const std::string &directory)
{
    KeyRun run;
    std::string result_path = directory + "/RESULT.TXT";
    // KEYFEED writes RESULT.TXT after SCREENS.BIN. Without it the run counts as not finished, and
    // the caller gets `present` false and each number at -1.
    if (!file_exists(result_path))
        return run;
    std::string result = read_file(result_path);
    run.present = true;
    run.exit_status = value_after(result, "exit");
    run.waits = value_after(result, "waits");
    run.keys_left = value_after(result, "keys_left");
    run.ran_out = value_after(result, "ran_out");

    run.copies = screen_copies(read_file(directory + "/SCREENS.BIN"));
    return run;
}

// Compares characters and attributes, not the cursor, mode or kind. The count goes on past the
// limit: 15 differing cells with a limit of 12 give 12 lines and "... 3 more cells". Equal screens
// give an empty string.
std::string cell_differences(const ScreenCopy &a, const ScreenCopy &b, std::size_t limit)
{
    std::ostringstream out;
    std::size_t count = 0;
    for (int r = 0; r < SCREEN_ROWS; ++r)
        for (int c = 0; c < SCREEN_COLUMNS; ++c)
            if (a.cell(r, c) != b.cell(r, c) && count++ < limit)
                out << "  row " << r << ", column " << c << ": " << std::hex << std::setw(4)
                    << std::setfill('0') << a.cell(r, c) << " / " << std::setw(4) << b.cell(r, c)
                    << std::dec << std::setfill(' ') << "\n";
    if (count > limit)
        out << "  ... " << count - limit << " more cells\n";
    return out.str();
}

uint16_t keystroke_of(char c)
{
    // Scan codes of the IBM PC keyboard for what names and paths are made of.
    static const char *const rows[] = {"1234567890-=", "QWERTYUIOP[]", "ASDFGHJKL;'`", "\\ZXCVBNM,./"};
    // Scan codes run on along each row, so a key's code is its row's first plus its place: 'a' is
    // found as 'A' at place 0 of the third row, 1Eh, and gives 1E61h. A character in no row keeps
    // scan code 0.
    static const uint8_t first_scan[] = {0x02, 0x10, 0x1E, 0x2B};
    char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    uint8_t scan = 0;
    if (c == ' ')
        scan = 0x39;
    if (c == ':')
        scan = 0x27;
    for (int r = 0; r < 4 && scan == 0; ++r)
        for (const char *p = rows[r]; *p != 0; ++p)
            if (*p == upper)
                scan = static_cast<uint8_t>(first_scan[r] + (p - rows[r]));
    return static_cast<uint16_t>(scan << 8 | static_cast<uint8_t>(c));
}

// Each keystroke is four hexadecimal digits: "a" gives "1E61 1C0D", then the "--" line. setw holds
// for one value only and is set again each time, while the base and the fill stay.
std::string keys_text(const std::string &typed, const std::vector<uint16_t> &wait_keys)
{
    std::ostringstream out;
    out << std::hex << std::uppercase << std::setfill('0');
    for (char c : typed)
        out << std::setw(4) << (c == '\b' ? KEY_BACKSPACE : keystroke_of(c)) << " ";
    out << std::setw(4) << KEY_ENTER << "\r\n--\r\n";
    for (uint16_t key : wait_keys)
        out << std::setw(4) << key << " ";
    out << "\r\n";
    return out.str();
}

}  // namespace dostest
