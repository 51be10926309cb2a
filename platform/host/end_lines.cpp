// Lines for standard error that wait until the screen is given back.
#include "platform/host/end_lines.h"

#include <cstdio>
#include <vector>

namespace host {

namespace {

constexpr unsigned char FIRST_PRINTABLE = 0x20;
constexpr unsigned char DELETE = 0x7F;

std::string failure;
// Warnings go in here too, so they come out among the other lines in the order noted.
std::vector<std::string> end_lines;
bool warned = false;

}  // namespace

void note_failure(std::string line) { failure = std::move(line); }

void note_failure(std::string_view what, std::string_view name, std::string_view reason) {
    // Only the name is filtered; the other two parts go in as given.
    note_failure(std::string(what) + " " + quoted_name(name) + ": " + std::string(reason));
}

void note_end_line(std::string line) { end_lines.push_back(std::move(line)); }

void note_warning(std::string line) {
    warned = true;
    note_end_line(std::move(line));
}

bool warning_noted() { return warned; }

void write_end_lines(bool failed) {
    if (failed && !failure.empty()) std::fprintf(stderr, "quimp: %s\n", failure.c_str());
    for (const std::string &line : end_lines) std::fprintf(stderr, "quimp: %s\n", line.c_str());
    std::fflush(stderr);
    // This also clears the warning flag, so warning_noted has to be asked before write_end_lines.
    forget_end_lines();
}

void forget_end_lines() {
    failure.clear();
    end_lines.clear();
    warned = false;
}

std::string quoted_name(std::string_view name) {
    std::string out = "'";
    for (char c : name) {
        // Where char is signed, a UTF-8 byte such as 0xC3 would be negative and pass for a control
        // character; unsigned it is 195 and stays.
        auto byte = static_cast<unsigned char>(c);
        out += byte < FIRST_PRINTABLE || byte == DELETE ? '?' : c;
    }
    return out + "'";
}

}  // namespace host
