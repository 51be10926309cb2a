// build/quimp at the edge of the real system: names in UTF-8, files that are not its own, closed streams.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "common/pictures.h"
#include "harness/pty_session.h"
#include "pack/picture_layout.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Copies the characters one for one, so a text with bytes outside ASCII keeps them, and no end
// mark is added.
Bytes bytes_of(const std::string &text) { return Bytes(text.begin(), text.end()); }

// The buffer starts at the largest size a packed file can have, since pack_picture writes into it
// unchecked by any length passed along; the returned length then cuts off the unused tail.
Bytes packed_example() {
    Bytes picture = second_worked_example();
    Bytes out(PACKED_FILE_MAX);
    out.resize(pack_picture(picture.data(), out.data()));
    return out;
}

// These four are built once, before the tests run, and shared by the rows. label() recognises the
// first two by value, so a wrong result prints as its bytes instead of a name.
const Bytes PICTURE = second_worked_example();
const Bytes PACKED = packed_example();
// Stands in an output file that exists before the run: still there afterwards means refused, gone
// means replaced.
const Bytes OLD = bytes_of("an older packed file");
// Content that must come out unchanged, whether it lies beside the output, behind a link or inside
// a directory.
const Bytes VICTIM = bytes_of("somebody else's file");

// What one name in the folder is, before the run or after it.
enum class Kind { file, symlink, fifo, directory };
// Describes both what make() creates and what describe_expected() prints, so one entry can stand
// in a row's before and after lists alike.
struct Entry {
    std::string name;
    Kind kind = Kind::file;
    Bytes bytes = {};       // a file's contents
    std::string link = {};  // a symbolic link's target
    mode_t mode = 0;        // a file's permission bits; 0: not set, not checked
};

// With mode left at 0 the file gets its bits from the umask, and describe() leaves them out of the
// comparison.
Entry file(const std::string &name, const Bytes &bytes, mode_t mode = 0) {
    return {name, Kind::file, bytes, "", mode};
}
// The target is stored as given. A relative one such as "victim.txt" is resolved from the link's
// own folder, so it points into the row's folder.
Entry symlink_to(const std::string &name, const std::string &target) {
    return {name, Kind::symlink, {}, target};
}
Entry fifo(const std::string &name) { return {name, Kind::fifo}; }
Entry directory(const std::string &name) { return {name, Kind::directory}; }

// Opening a FIFO this way could block waiting for a writer, so describe() calls it after ruling
// out links, FIFOs and directories.
Bytes read_all(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Entries are made in list order, so a directory has to come before the files in it: "cat.QMG"
// before "cat.QMG/inside".
void make(const fs::path &dir, const Entry &e) {
    fs::path path = dir / e.name;
    switch (e.kind) {
    case Kind::file: {
        // The stream is a temporary that closes at the end of this statement, so the contents are
        // written before chmod can take the write permission away, as 0444 does.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char *>(e.bytes.data()), std::streamsize(e.bytes.size()));
        // chmod sets the bits exactly, while the mode given at creation would be cut down by the
        // umask of the test run.
        if (e.mode) chmod(path.c_str(), e.mode);
        break;
    }
    case Kind::symlink:
        fs::create_symlink(e.link, path);
        break;
    case Kind::fifo:
        mkfifo(path.c_str(), 0644);
        break;
    case Kind::directory:
        fs::create_directory(path);
        break;
    }
}

// Contents by name where the test knows them, else as text.
std::string label(const Bytes &b) {
    if (b == PICTURE) return "the picture";
    if (b == PACKED) return "the packed picture";
    return std::to_string(b.size()) + " bytes \"" + std::string(b.begin(), b.end()) + "\"";
}

// The folder as a printable list, byte for byte: names, kinds, contents, modes.
std::string describe(const fs::path &dir, const std::vector<Entry> &expected) {
    // Modes are looked up by name, so a file whose expected entry has no mode, or that is not
    // expected at all, prints without one.
    std::map<std::string, mode_t> checked_modes;
    for (const Entry &e : expected)
        if (e.mode) checked_modes[e.name] = e.mode;
    std::map<std::string, std::string> found;
    // Walks into directories but does not follow links to them. Whatever lies in the folder is
    // listed, so a leftover temporary file fails the comparison too.
    for (const auto &item : fs::recursive_directory_iterator(dir)) {
        std::string name = item.path().lexically_relative(dir).string();
        struct stat st {};
        // lstat looks at the link itself; stat would report the file behind it, and a link
        // replaced by a plain file with the same contents would go unnoticed.
        lstat(item.path().c_str(), &st);
        std::string what;
        if (S_ISLNK(st.st_mode)) what = "symlink to " + fs::read_symlink(item.path()).string();
        else if (S_ISFIFO(st.st_mode)) what = "fifo";
        else if (S_ISDIR(st.st_mode)) what = "directory";
        else {
            Bytes b = read_all(item.path());
            what = "file, " + label(b);
            // Prints the bits as a decimal number, as describe_expected() does: 0600 appears as
            // 384 and 0444 as 292.
            if (checked_modes.count(name)) what += " mode " + std::to_string(st.st_mode & 0777);
        }
        // The map sorts by name, which makes the text independent of the order in which the
        // directory returns its entries.
        found[name] = what;
    }
    std::string out;
    for (const auto &entry : found) out += entry.first + ": " + entry.second + "\n";
    return out;
}

// Must produce the same wording as describe(), since the two texts are compared as strings. For
// example, file("cat.QMG", PACKED, 0600) gives "cat.QMG: file, the packed picture mode 384".
std::string describe_expected(const std::vector<Entry> &entries) {
    std::map<std::string, std::string> found;
    for (const Entry &e : entries) {
        switch (e.kind) {
        case Kind::file:
            found[e.name] = "file, " + label(e.bytes) + (e.mode ? " mode " + std::to_string(e.mode) : "");
            break;
        case Kind::symlink:
            found[e.name] = "symlink to " + e.link;
            break;
        case Kind::fifo:
            found[e.name] = "fifo";
            break;
        case Kind::directory:
            found[e.name] = "directory";
            break;
        }
    }
    std::string out;
    for (const auto &entry : found) out += entry.first + ": " + entry.second + "\n";
    return out;
}

// typed goes through the terminal after the program is ready, piped becomes standard input before
// it starts, and none sends no name at all.
enum class Input { typed, piped, none };

// The rows fill this by position, so a new field belongs at the end with a default, as bell has,
// or every row must change.
struct EdgeCase {
    const char *what;
    std::vector<Entry> before;
    Input input;
    std::string line;      // the bytes typed or piped, without the line end
    std::string shell;     // the program run by sh -c with this command ("$0" is the program); "" runs it directly
    int status;
    std::string message;   // the notice's first line, for status 1
    // The whole folder after the run, including the files that must not have changed.
    std::vector<Entry> after;
    bool bell = false;
};

// One row in a folder of its own; the folder goes afterwards.
void check(const EdgeCase &c) {
    // mkdtemp overwrites the six X characters in place, so it needs a writable string of its own.
    std::string pattern = (fs::temp_directory_path() / "quimp-edges-XXXXXX").string();
    fs::path dir = mkdtemp(pattern.data());
    // Cleans up also when an ASSERT leaves check() early. It is declared before the session and so
    // destroyed after it: the program has ended by the time its folder goes.
    struct Removed {
        fs::path dir;
        ~Removed() {
            std::error_code ignored;
            fs::remove_all(dir, ignored);
        }
    } removed{dir};
    for (const Entry &e : c.before) make(dir, e);

    e2e::PtyOptions options;
    options.directory = dir.string();
    if (!c.shell.empty()) {
        // The program path becomes the shell's "$0", so it has to be copied into the arguments
        // before the next line overwrites it.
        options.args = {"-c", c.shell, options.program};
        options.program = "/bin/sh";
    }
    if (c.input == Input::piped) options.stdin_text = c.line + "\n";
    e2e::PtySession session(options);
    ASSERT_TRUE(session.started()) << session.error();
    // Without standard output the dialogue goes nowhere: the terminal
    // is ready once it shows the screen.
    bool shows_dialogue = c.shell.find(">&-") == std::string::npos && c.shell.find("/dev/full") == std::string::npos;
    if (c.input == Input::typed) {
        if (shows_dialogue)
            ASSERT_TRUE(session.wait_for_text("File name is:")) << session.screen().dump();
        else
            ASSERT_TRUE(session.wait_for_output("\x1b[")) << session.output();
        // A terminal's Enter key sends a carriage return; the piped case above ends its line with
        // a newline instead.
        session.send(c.line + "\r");
    }
    if (c.status != 0) {
        ASSERT_TRUE(session.wait_for_text(c.message)) << session.screen().dump();
        // The notice stays up until a key is pressed. Without this the wait for the exit below
        // would run into its timeout.
        session.send(" ");
    }
    ASSERT_TRUE(session.wait_exit()) << session.screen().dump();
    EXPECT_EQ(session.exit_code(), c.status);
    // Compares presence with expectation in both directions, so a bell in a row that expects none
    // fails as well.
    EXPECT_EQ(session.output().find('\a') != std::string::npos, c.bell) << "the bell";
    EXPECT_EQ(describe(dir, c.after), describe_expected(c.after));
}

// exec puts the program in the shell's place, keeping the umask. Under 022 a file created with
// 0666 would get 0644, so finding 0600 shows that the old file's mode was carried over.
const char *const UMASK_022 = "umask 022; exec \"$0\"";

TEST(FileEdgesE2E, NamesFilesAndStreamsLoseNothing) {
    // Used both as a file name and as a link target in the rows, which keeps the two in step.
    const std::string victim = "victim.txt";
    const EdgeCase cases[] = {
        {"a typed name with a letter beyond ASCII", {file("café.pic", PICTURE)}, Input::typed, "café.pic", "", 0, "",
         {file("café.pic", PICTURE), file("café.QMG", PACKED)}},
        {"a typed name of letters and signs beyond ASCII", {file("Ünïcode ÷.pic", PICTURE)}, Input::typed,
         "Ünïcode ÷.pic", "", 0, "", {file("Ünïcode ÷.pic", PICTURE), file("Ünïcode ÷.QMG", PACKED)}},
        {"a typed character with no code page 437 form is refused with the bell", {file("cat.pic", PICTURE)},
         Input::typed, "c€at.pic", "", 0, "", {file("cat.pic", PICTURE), file("cat.QMG", PACKED)}, true},
        {"a piped UTF-8 name", {file("café.pic", PICTURE)}, Input::piped, "café.pic", "", 0, "",
         {file("café.pic", PICTURE), file("café.QMG", PACKED)}},
        {"a piped name that is not UTF-8 opens nothing", {file("caf\xE9.pic", PICTURE)}, Input::piped,
         "caf\xE9.pic", "", 1, "FATAL ERROR opening file CAF?.PIC", {file("caf\xE9.pic", PICTURE)}},
        {"a piped name with a zero byte opens nothing", {file("cat.pic", PICTURE)}, Input::piped,
         std::string("cat.pic\0.x", 10), "", 1, "FATAL ERROR opening file CAT.PIC?.X", {file("cat.pic", PICTURE)}},
        {"a piped character with no code page 437 form opens nothing", {file("€.pic", PICTURE)}, Input::piped,
         "€.pic", "", 1, "FATAL ERROR opening file ?.PIC", {file("€.pic", PICTURE)}},
        {"an unrelated NAME.QM~ survives", {file("cat.pic", PICTURE), file("cat.QM~", VICTIM)}, Input::typed,
         "cat.pic", "", 0, "", {file("cat.pic", PICTURE), file("cat.QM~", VICTIM), file("cat.QMG", PACKED)}},
        {"a NAME.QM~ link is not written through",
         {file("cat.pic", PICTURE), file(victim, VICTIM), symlink_to("cat.QM~", victim)}, Input::typed, "cat.pic",
         "", 0, "",
         {file("cat.pic", PICTURE), file(victim, VICTIM), symlink_to("cat.QM~", victim), file("cat.QMG", PACKED)}},
        {"a NAME.QM~ directory is passed over", {file("cat.pic", PICTURE), directory("cat.QM~")}, Input::typed,
         "cat.pic", "", 0, "", {file("cat.pic", PICTURE), directory("cat.QM~"), file("cat.QMG", PACKED)}},
        {"NAME.QMG as a link is refused",
         {file("cat.pic", PICTURE), file(victim, VICTIM), symlink_to("cat.QMG", victim)}, Input::typed, "cat.pic",
         "", 1, "ERROR opening output file CAT.QMG",
         {file("cat.pic", PICTURE), file(victim, VICTIM), symlink_to("cat.QMG", victim)}},
        {"NAME.QMG as a FIFO is refused", {file("cat.pic", PICTURE), fifo("cat.QMG")}, Input::typed, "cat.pic", "",
         1, "ERROR opening output file CAT.QMG", {file("cat.pic", PICTURE), fifo("cat.QMG")}},
        {"NAME.QMG as a directory is refused",
         {file("cat.pic", PICTURE), directory("cat.QMG"), file("cat.QMG/inside", VICTIM)}, Input::typed, "cat.pic",
         "", 1, "ERROR opening output file CAT.QMG",
         {file("cat.pic", PICTURE), directory("cat.QMG"), file("cat.QMG/inside", VICTIM)}},
        {"a read-only NAME.QMG is refused, for root too", {file("cat.pic", PICTURE), file("cat.QMG", OLD, 0444)},
         Input::typed, "cat.pic", "", 1, "ERROR opening output file CAT.QMG",
         {file("cat.pic", PICTURE), file("cat.QMG", OLD, 0444)}},
        {"a replaced file keeps its mode", {file("cat.pic", PICTURE), file("cat.QMG", OLD, 0600)}, Input::typed,
         "cat.pic", UMASK_022, 0, "", {file("cat.pic", PICTURE), file("cat.QMG", PACKED, 0600)}},
        {"a new file takes the umask", {file("cat.pic", PICTURE)}, Input::typed, "cat.pic",
         "umask 027; exec \"$0\"", 0, "", {file("cat.pic", PICTURE), file("cat.QMG", PACKED, 0640)}},
        {"a pipe as the picture", {file("cat.pic", PICTURE), fifo("pipe.pic")}, Input::typed, "pipe.pic",
         "cat cat.pic > pipe.pic & exec \"$0\"", 0, "",
         {file("cat.pic", PICTURE), fifo("pipe.pic"), file("pipe.QMG", PACKED)}},
        {"a FIFO waits for a writer that comes late", {file("cat.pic", PICTURE), fifo("pipe.pic")}, Input::typed,
         "pipe.pic", "(sleep 1; cat cat.pic > pipe.pic) & exec \"$0\"", 0, "",
         {file("cat.pic", PICTURE), fifo("pipe.pic"), file("pipe.QMG", PACKED)}},
        {"standard input closed is an empty name", {file("cat.pic", PICTURE)}, Input::none, "",
         "exec \"$0\" <&-", 1, "FATAL ERROR opening file ", {file("cat.pic", PICTURE)}},
        {"standard output closed", {file("cat.pic", PICTURE)}, Input::typed, "cat.pic", "exec \"$0\" >&-", 0, "",
         {file("cat.pic", PICTURE), file("cat.QMG", PACKED)}},
        {"standard error closed", {file("cat.pic", PICTURE)}, Input::typed, "cat.pic", "exec \"$0\" 2>&-", 0, "",
         {file("cat.pic", PICTURE), file("cat.QMG", PACKED)}},
        {"standard output full", {file("cat.pic", PICTURE)}, Input::typed, "cat.pic", "exec \"$0\" >/dev/full", 0,
         "", {file("cat.pic", PICTURE), file("cat.QMG", PACKED)}},
    };
    for (const EdgeCase &c : cases) {
        // Adds the row's name to its failures. A failed ASSERT returns from check() alone, so the
        // remaining rows still run.
        SCOPED_TRACE(c.what);
        check(c);
    }
}

}  // namespace
