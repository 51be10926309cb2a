// qmg studio: the picture studio, a page that makes pictures in the browser, opened in the user's browser.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "qmg/commands.h"
#include "qmg/exit_status.h"

namespace qmg {

namespace {

constexpr const char PAGE_NAME[] = "quimp-studio.html";

bool is_file(const std::string &path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Beside the program in the build tree (build/web/), else where the package
// puts it (PREFIX/share/quimp/ for PREFIX/bin/qmg).
std::vector<std::string> page_places()
{
    std::vector<char> self(4096);
    ssize_t n = readlink("/proc/self/exe", self.data(), self.size() - 1);
    std::string dir = n > 0 ? std::string(self.data(), std::size_t(n)) : std::string();
    dir = dir.substr(0, dir.rfind('/') + 1);
    return {dir + "web/" + PAGE_NAME, dir + "../share/quimp/" + PAGE_NAME};
}

// A file: URL of an absolute path, each byte outside the unreserved ones escaped.
std::string file_url(const std::string &path)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string url = "file://";
    for (unsigned char c : path) {
        if (std::isalnum(c) || std::strchr("/-._~", c)) {
            url += char(c);
        } else {
            url += '%';
            url += hex[c >> 4];
            url += hex[c & 15];
        }
    }
    return url;
}

std::vector<std::string> words(const std::string &command)
{
    std::istringstream in(command);
    std::vector<std::string> result;
    for (std::string word; in >> word;)
        result.push_back(word);
    return result;
}

// Each way to open a URL: $BROWSER's commands (separated by colons; %s is the
// URL, else it goes last), then the usual openers and browsers on PATH.
std::vector<std::vector<std::string>> browsers(const std::string &url)
{
    std::vector<std::vector<std::string>> commands;
    if (const char *setting = std::getenv("BROWSER")) {
        std::istringstream in(setting);
        for (std::string entry; std::getline(in, entry, ':');) {
            std::vector<std::string> command = words(entry);
            if (command.empty()) continue;
            bool placed = false;
            for (std::string &word : command)
                for (std::size_t at; (at = word.find("%s")) != std::string::npos; placed = true)
                    word.replace(at, 2, url);
            if (!placed) command.push_back(url);
            commands.push_back(command);
        }
    }
    for (const char *name : {"xdg-open", "x-www-browser", "firefox", "chromium", "chromium-browser", "google-chrome"})
        commands.push_back({name, url});
    return commands;
}

// Starts `command` on its own, not waited for; false with the reason when it cannot run.
bool start(const std::vector<std::string> &command, std::string &error)
{
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        error = std::strerror(errno);
        return false;
    }
    pid_t child = fork();
    if (child < 0) {
        error = std::strerror(errno);
        close(report[0]), close(report[1]);
        return false;
    }
    if (child == 0) {
        // The browser outlives qmg and has nothing to read from its terminal.
        setsid();
        int null = open("/dev/null", O_RDONLY);
        if (null >= 0) dup2(null, 0);
        std::vector<char *> argv;
        for (const std::string &word : command)
            argv.push_back(const_cast<char *>(word.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        int failure = errno;
        ssize_t ignored = write(report[1], &failure, sizeof failure);
        (void)ignored;
        _exit(127);
    }
    close(report[1]);
    int failure = 0;
    ssize_t got;
    while ((got = read(report[0], &failure, sizeof failure)) < 0 && errno == EINTR) {
    }
    close(report[0]);
    if (got > 0) {
        error = std::strerror(failure);
        return false;
    }
    return true;
}

int studio(bool print_path)
{
    std::string page;
    std::vector<std::string> places = page_places();
    for (const std::string &place : places)
        if (is_file(place)) {
            std::vector<char> resolved(PATH_MAX);
            page = realpath(place.c_str(), resolved.data()) ? resolved.data() : place;
            break;
        }
    if (page.empty()) {
        std::cerr << "qmg studio: the page " << PAGE_NAME << " is not here: looked for " << places[0] << " and "
                  << places[1] << "\n";
        return EXIT_FAILED;
    }
    if (print_path) {
        std::cout << page << "\n";
        return EXIT_OK;
    }
    std::string url = file_url(page);
    for (const std::vector<std::string> &command : browsers(url)) {
        std::string error;
        if (start(command, error)) {
            std::cout << "qmg studio: opened " << page << " with " << command[0] << "\n";
            return EXIT_OK;
        }
        if (error != std::strerror(ENOENT))
            std::cerr << "qmg studio: " << command[0] << ": " << error << "\n";
    }
    std::cerr << "qmg studio: found no browser (set BROWSER, or open " << url << " in one)\n";
    return EXIT_FAILED;
}

}  // namespace

void add_studio_command(CLI::App &app, int &status)
{
    auto print_path = std::make_shared<bool>(false);
    CLI::App *command = app.add_subcommand(
        "studio", "Open the picture studio, a page that makes and checks pictures in the browser, offline");
    command->add_flag("--print-path", *print_path, "print where the page is instead of opening it");
    command->callback([print_path, &status] { status = studio(*print_path); });
}

}  // namespace qmg
