// Failure notice: the framed red window, its three lines, the wait for the space bar, the screen given back.
#include "pack/failure_notice.h"

#include <gtest/gtest.h>

#include <deque>

#include "window_bench.h"

namespace {

using namespace window_bench;

// The tests show the failure notice on the emulated machine while a scripted keyboard answers its
// waits. Whenever the notice asks for a key, the keyboard first photographs the screen and cursor,
// then hands over the next keystroke, so a test can look at the notice after it has closed itself
// again. Afterwards the tests compare the screen with its state before the call and check that no
// memory block stays behind. A keystroke carries the scan code in its high byte and the character
// in its low byte, here 39h and 20h.
constexpr uint16_t SPACE_BAR = 0x3920;

// Serves keystrokes one at a time and records what the screen showed at each wait.
struct Keyboard {
    std::deque<uint16_t> keys;
    // Runs in step with cursors: entry i of both shows the state after i keys were handed out.
    std::vector<Screen> screens;
    std::vector<Position> cursors;

    explicit Keyboard(std::deque<uint16_t> k) : keys(std::move(k)) {
        host::MachineHooks hooks;
        // The hook holds a pointer to this object, so the object must stay in place until its
        // destructor removes the hook.
        hooks.wait_key = [this](uint16_t *keystroke) {
            screens.push_back(snapshot());
            cursors.push_back(hardware_cursor());
            if (keys.empty()) {
                // Reports the failure but still supplies a space bar, since a notice waiting for
                // one would otherwise loop without end.
                ADD_FAILURE() << "waited again after the last key";
                *keystroke = SPACE_BAR;
                return true;
            }
            *keystroke = keys.front();
            keys.pop_front();
            return true;
        };
        host::machine_hooks(hooks);
    }
    ~Keyboard() { host::machine_hooks({}); }
    Keyboard(const Keyboard &) = delete;
    Keyboard &operator=(const Keyboard &) = delete;
};

class FailureNotice : public WindowTest {};

// Running digits make a position readable: the character at index 46 is a 6, so text shifted by
// one column is noticed.
std::string digits(size_t length) {
    std::string s;
    for (size_t i = 0; i < length; ++i) s += char('0' + i % 10);
    return s;
}

// Rows 15 to 20, columns 15 to 62, of the waiting notice.
std::vector<std::string> notice_rows(const std::string &row16) {
    std::string inner(46, ' ');
    auto line = [&](const std::string &text, size_t column) {
        std::string row = inner;
        // Replacing as many blanks as the text is long keeps the width; column 25 becomes offset
        // 9.
        row.replace(column - 16, text.size(), text);
        return "\xB3" + row + "\xB3";
    };
    return {
        "\xD5" + std::string(46, '\xCD') + "\xB8",
        "\xB3" + row16 + std::string(46 - row16.size(), ' ') + "\xB3",
        line("Please correct and try again.", 25),
        line("", 16),
        line("PRESS THE SPACE BAR TO CONTINUE", 24),
        "\xD4" + std::string(46, '\xCD') + "\xBE",
    };
}

TEST_F(FailureNotice, MessageAndFixedLinesStandWhereTheyShould) {
    const std::string cat = "ERROR reading file C:\\CAT.PIC";
    const std::string d60 = digits(60), d91 = digits(91);
    struct Case {
        const char *what;
        std::string message;
        // Long messages wrap after 46 characters and their first row scrolls off, so 60 characters
        // leave the last 14 here.
        std::string row16;  // columns 16 to 61 while the notice waits
    } cases[] = {
        {"29 characters stand above the second line", cat, std::string(9, ' ') + cat},
        {"44 characters", digits(44), " " + digits(44)},
        {"45 characters fill the first row, which scrolls away", digits(45), ""},
        {"46 characters fill the first row, which scrolls away", digits(46), ""},
        {"60 characters: the rest stays", d60, d60.substr(46)},
        {"91 characters: the rest stays", d91, d91.substr(46)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fresh_machine();
        Screen before = snapshot();
        Keyboard keyboard({SPACE_BAR});

        EXPECT_EQ(show_failure(c.message.c_str()), W_OK);

        // An assertion, because the loop below reads screens[0].
        ASSERT_EQ(keyboard.screens.size(), 1u);
        std::vector<std::string> expected = notice_rows(c.row16);
        for (int row = 15; row <= 20; ++row) {
            SCOPED_TRACE("row " + std::to_string(row));
            std::string shown;
            for (int column = 15; column <= 62; ++column) {
                uint16_t cell = at(keyboard.screens[0], row, column);
                shown += char(cell & 0xFF);
                // Attribute 4Fh is bright white on red, and the frame and blanks must have it too.
                EXPECT_EQ(cell >> 8, 0x4F) << "column " << column;
            }
            EXPECT_EQ(shown, expected[size_t(row - 15)]);
        }
        // The 31 characters of the prompt start at column 24, so the cursor stands right behind
        // them at 55.
        EXPECT_EQ(keyboard.cursors[0], Position(19, 55));
        EXPECT_EQ(screen_diff(before, snapshot()), "");
        EXPECT_EQ(hardware_cursor(), Position(19, 55));
        EXPECT_EQ(host::live_blocks(), 0u);
    }
}

TEST_F(FailureNotice, OnlyTheSpaceBarEndsTheWait) {
    fill_pattern();
    Screen before = snapshot();
    // x, Enter, Escape, F1, Alt+A, then a keystroke with character code 32
    // but no scan code of the space bar.
    Keyboard keyboard({0x2D78, 0x1C0D, 0x011B, 0x3B00, 0x1E00, 0x0020});

    EXPECT_EQ(show_failure("FATAL ERROR opening file C:\\CAT.PIC"), W_OK);

    // Six waits for six keys: the first five were refused and the last, 0020h, was accepted by its
    // character alone.
    ASSERT_EQ(keyboard.screens.size(), 6u);
    EXPECT_TRUE(keyboard.keys.empty());
    for (size_t i = 1; i < keyboard.screens.size(); ++i) {
        SCOPED_TRACE("wait " + std::to_string(i));
        EXPECT_EQ(screen_diff(keyboard.screens[0], keyboard.screens[i]), "");
        EXPECT_EQ(keyboard.cursors[i], Position(19, 55));
    }
    // Without this check the comparisons above would also pass if no notice had been drawn.
    EXPECT_NE(screen_diff(before, keyboard.screens[0]), "");
    EXPECT_EQ(screen_diff(before, snapshot()), "");
    EXPECT_EQ(host::bell_count(), 0);
    EXPECT_EQ(window_count, 0);
}

// Opening the window takes two allocations, the record first, so a limit of 1 lets that one
// succeed and fails the saved cells.
TEST_F(FailureNotice, WithoutMemoryForTheWindowItStillWaits) {
    struct Case {
        const char *what;
        int32_t allocations_before_failure;
    } cases[] = {
        {"no memory for the record", 0},
        {"no memory for the saved cells", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fresh_machine();
        fill_pattern();
        Screen before = snapshot();
        Keyboard keyboard({0x1C0D, SPACE_BAR});
        host::fail_allocation_after(c.allocations_before_failure);

        EXPECT_EQ(show_failure("ERROR writing to file C:\\CAT.QMG"), W_NO_WINDOW);

        // Enter is refused here as well; without a window the call still waits until the space bar
        // comes.
        ASSERT_EQ(keyboard.screens.size(), 2u);
        EXPECT_EQ(screen_diff(before, keyboard.screens[0]), "");
        EXPECT_EQ(screen_diff(before, snapshot()), "");
        EXPECT_EQ(win_status, W_NO_WINDOW);
        // In the second case the record was already allocated and has to be given back.
        EXPECT_EQ(host::live_blocks(), 0u);
    }
}

}  // namespace
