// The Linux program's command line: --help and --version; the packing run itself takes no arguments.
#include "platform/host/arguments.h"

#include <cstdio>
#include <cstring>

#include "platform/version.h"

namespace host {

namespace {

// Decides from the command line alone whether the program ends at once, and with which exit
// status. The whole line is scanned before anything goes to standard output, so an unknown
// argument overrides a valid option in front of it. The answer comes back in two parts: the return
// value says whether to stop, and the status is set only when it is true.
constexpr int WRITE_FAILURE_STATUS = 1;

// The exit statuses in this text are typed by hand, so the 2 must be kept equal to USAGE_STATUS.
constexpr const char USAGE[] =
    "Usage: quimp [--help | --version]\n"
    "\n"
    "Packs a PC Paint picture (.PIC) into the packed picture file (.QMG) that\n"
    "Tikkatap 4.0 reads. quimp takes no file name on the command line: it asks\n"
    "for the picture's path, reads the picture's first 16,384 bytes and writes\n"
    "NAME.QMG beside the picture. A failure is shown in a red window on the\n"
    "screen until the space bar is pressed. The PC's text screen is drawn in\n"
    "the terminal, which needs at least 80 columns and 24 rows.\n"
    "\n"
    "Streams:\n"
    "  terminal  the screen and the keys, whatever is redirected: the typed\n"
    "            name, a failure's notice and the space bar that closes it\n"
    "  stdin     the picture's name: typed on the terminal, else one UTF-8 line\n"
    "  stdout    the dialogue (banner, prompt, progress): on the screen when it\n"
    "            is the terminal, else as plain lines\n"
    "  stderr    quimp's own messages, and after a failure, once the screen is\n"
    "            given back, one line: the failure, the name, the reason\n"
    "  With no terminal at all quimp never waits: a failure's notice goes to\n"
    "  stderr as text, before that line.\n"
    "\n"
    "Options:\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "Exit status:\n"
    "  0  the packed file was written\n"
    "  1  a failure: the picture could not be read or the packed file written,\n"
    "     or the terminal is too small or cannot be set up; also when the packed\n"
    "     file is written but its folder could not be flushed to disk\n"
    "  2  an unknown command-line argument\n";

}  // namespace

bool arguments_end_program(int argc, char **argv, int *status)
{
    bool help = false, version = false;
    // Starts at 1 because argv[0] is the program's name; without arguments the loop does not run
    // and the result is false.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            help = true;
        } else if (std::strcmp(argv[i], "--version") == 0) {
            version = true;
        } else {
            std::fprintf(stderr, "quimp: unknown argument '%s'\nTry 'quimp --help' for more information.\n",
                         argv[i]);
            *status = USAGE_STATUS;
            return true;
        }
    }
    // Help wins over version in either order: "--version --help" prints the usage text alone.
    if (help)
        std::fputs(USAGE, stdout);
    else if (version)
        std::puts("quimp " QUIMP_VERSION);
    else
        return false;
    *status = 0;
    // Output to a file or pipe is buffered, so a full disk may show only at the flush; ferror also
    // catches a write that failed earlier. Either turns status 0 into 1.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fputs("quimp: cannot write to standard output\n", stderr);
        *status = WRITE_FAILURE_STATUS;
    }
    return true;
}

}  // namespace host
