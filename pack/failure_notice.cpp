// Failure notice: one failure message in a framed red window that waits for the space bar.
#include "pack/failure_notice.h"

#include "screen/keys.h"
#include "screen/window_stack.h"
#include "screen/window_text.h"
#include "screen/winlib.h"

// The window in the lower middle of the screen: interior rows 16 to 19,
// columns 16 to 61.
enum : int16_t {
    NOTICE_TOP = 15,
    NOTICE_LEFT = 15,
    NOTICE_BOTTOM = 20,
    NOTICE_RIGHT = 62,
    NOTICE_STYLE = 3,      // ═ along top and bottom, │ down the sides
    NOTICE_ATTR = 0x4F,    // bright white on red
};

int16_t show_failure(const char *message)
{
    // Not checked: without a window the texts report W_NO_WINDOW and write
    // nothing, and the wait for the space bar still happens.
    open_window(NOTICE_TOP, NOTICE_LEFT, NOTICE_BOTTOM, NOTICE_RIGHT, NOTICE_STYLE, NOTICE_ATTR,
                NOTICE_ATTR);
    window_puts_centered(message);
    window_puts("\n");
    window_puts_centered("Please correct and try again.");
    window_puts("\n\n");
    window_puts_centered("PRESS THE SPACE BAR TO CONTINUE");
    while (get_key() != KEY_SPACE) {
    }
    return close_window();
}
