// The rows a successful packing run leaves on the screen, for tests at every level.
#pragma once

#include <string>
#include <vector>

#include "pack/picture_layout.h"

// Rows 0 to 20, each without trailing blanks, after the name `typed` was packed.
inline std::vector<std::string> success_screen_rows(const std::string &typed) {
    return {
        "",
        "",
        "",
        "QUIMP Ver. 2.0  " OWNERSHIP_NOTICE,
        "",
        "This is a program to compress a .PIC picture file generated",
        "by Mouse System's PC Paint program.  The resulting .QMG quimped",
        "picture file can then be used by the Tikkatap Ver. 4.0.",
        "",
        "Please enter the full path and name of the file to quimp.",
        "",
        "File name is:",
        typed,
        "",
        "",
        "Reading .PIC file ....",
        "Quimping file....",
        "Writing .QMG file....",
        "Done!!!",
        "",
        "",
    };
}
