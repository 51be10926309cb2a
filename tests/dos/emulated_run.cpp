// quimp_emulated_run: the emulated PC's view of a KEYFEED run: quimp_main on host::machine with the same keys, the same files.
//
//   quimp_emulated_run ADAPTER [FILE_SIZE_LIMIT]
//
// Runs in the current directory, as KEYFEED.COM does on DOS: keys from
// KEYS.TXT, SCREENS.BIN and RESULT.TXT written in the same layout. The keys
// before a "--" line are the typed line: they are queued at the start, so
// that only the program's own key reads find the queue empty and wait. A
// FILE_SIZE_LIMIT in bytes makes writes past it fail, as a full disk does.
#include <signal.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/entry.h"
#include "platform/host/emulated_pc/machine.h"

namespace {

constexpr std::size_t COPY_MAX = 8;

struct Run {
    std::vector<uint16_t> wait_keys;
    std::size_t next_key = 0;
    std::vector<std::string> copies;
    int waits = 0;
    bool ran_out = false;
};

Run run;

void copy_screen(char kind)
{
    // KEYFEED keeps its last place for the copy at the end.
    if (run.copies.size() >= (kind == 'E' ? COPY_MAX : COPY_MAX - 1))
        return;
    std::string copy;
    host::Cursor cursor = host::cursor();
    copy += kind;
    copy += static_cast<char>(host::video_mode());
    copy += static_cast<char>(cursor.row);
    copy += static_cast<char>(cursor.column);
    for (int row = 0; row < host::SCREEN_ROWS; ++row)
        for (int column = 0; column < host::SCREEN_COLUMNS; ++column) {
            uint16_t cell = host::cell(row, column);
            copy += static_cast<char>(cell & 0xFF);
            copy += static_cast<char>(cell >> 8);
        }
    run.copies.push_back(copy);
}

// The limit stands for the program's disk only, not for our results.
void lift_file_size_limit()
{
    rlimit limit{RLIM_INFINITY, RLIM_INFINITY};
    setrlimit(RLIMIT_FSIZE, &limit);
}

void write_results(int exit_status)
{
    lift_file_size_limit();
    std::ofstream screens("SCREENS.BIN", std::ios::binary | std::ios::trunc);
    for (const std::string &copy : run.copies)
        screens << copy;
    std::ofstream result("RESULT.TXT", std::ios::binary | std::ios::trunc);
    result << "exit " << exit_status << "\r\n"
           << "waits " << run.waits << "\r\n"
           << "keys_left " << run.wait_keys.size() - run.next_key << "\r\n"
           << "ran_out " << (run.ran_out ? 1 : 0) << "\r\n";
}

// KEYFEED ends the program with status FFh when its keys are used up.
constexpr int EXIT_RAN_OUT = 0xFF;

bool wait_key(uint16_t *keystroke)
{
    if (run.next_key >= run.wait_keys.size()) {
        run.ran_out = true;
        copy_screen('E');
        write_results(EXIT_RAN_OUT);
        return false;
    }
    ++run.waits;
    copy_screen('W');
    *keystroke = run.wait_keys[run.next_key++];
    return true;
}

bool read_keys(std::vector<uint16_t> *typed)
{
    std::ifstream in("KEYS.TXT");
    if (!in)
        return false;
    std::string word;
    bool typing = true;
    while (in >> word) {
        if (word == "--") {
            typing = false;
            continue;
        }
        uint16_t key = static_cast<uint16_t>(std::stoul(word, nullptr, 16));
        (typing ? *typed : run.wait_keys).push_back(key);
    }
    return true;
}

bool adapter_named(const std::string &name, host::Adapter *adapter)
{
    static const std::map<std::string, host::Adapter> adapters = {
        {"mda", host::Adapter::mda}, {"hgc", host::Adapter::hgc},
        {"hgc+", host::Adapter::hgc_plus}, {"incolor", host::Adapter::incolor},
        {"cga", host::Adapter::cga}, {"ega", host::Adapter::ega},
        {"vga", host::Adapter::vga},
    };
    auto found = adapters.find(name);
    if (found == adapters.end())
        return false;
    *adapter = found->second;
    return true;
}

}  // namespace

int main(int argc, char **argv)
{
    host::MachineConfig config;
    std::vector<uint16_t> typed;
    if (argc < 2 || !adapter_named(argv[1], &config.adapter) || !read_keys(&typed)) {
        std::fprintf(stderr, "usage: quimp_emulated_run mda|hgc|hgc+|incolor|cga|ega|vga [FILE_SIZE_LIMIT]\n"
                             "with the keys in KEYS.TXT in the current directory\n");
        return 2;
    }
    if (argc > 2) {
        // A write past the limit then fails with EFBIG instead of a signal.
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        limit.rlim_cur = std::strtoul(argv[2], nullptr, 10);
        limit.rlim_max = RLIM_INFINITY;
        setrlimit(RLIMIT_FSIZE, &limit);
    }

    host::machine_reset(config);
    host::console_use(host::ConsoleOutput::screen, host::ConsoleInput::keyboard);
    for (uint16_t key : typed)
        host::push_key(key);
    host::MachineHooks hooks;
    hooks.wait_key = wait_key;
    host::machine_hooks(hooks);

    int status = quimp_main();
    copy_screen('E');
    write_results(status);
    return 0;
}
