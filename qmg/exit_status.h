// qmg's exit statuses.
#pragma once

namespace qmg {

enum ExitStatus : int {
    EXIT_OK = 0,
    EXIT_FAILED = 1,  // a file was missing, unreadable or bad, or could not be written
    EXIT_USAGE = 2,   // a bad argument or option
};

}  // namespace qmg
