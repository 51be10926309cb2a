// QUIMP.COM's command tail on both DOSBoxes: /? prints the usage in 80 columns; any other tail is ignored and the run packs.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "harness/dosbox.h"
#include "harness/pictures.h"
#include "harness/process.h"
#include "platform/version.h"

namespace dostest {
namespace {

struct TailCase {
    const char *what;
    // Joined to the program's name with nothing between, so any separating blank is part of the
    // tail; "/?" without one is typed straight onto QUIMP.COM.
    std::string tail;  // behind QUIMP.COM on the batch line
    bool usage;        // else the run asks for the name and packs
};

constexpr std::size_t SCREEN_COLUMNS = 80;

void expect_usage_text(const std::string &text)
{
    // rfind with position 0 can match only at the start, so this asks that the text begins with
    // the name and version.
    EXPECT_EQ(text.rfind("QUIMP " QUIMP_VERSION ": ", 0), 0u) << text;
    for (const char *part : {"QUIMP /?", "asks for the picture's path", "NAME.QMG", "0 the packed file was written",
                             "1 a failure"})
        EXPECT_NE(text.find(part), std::string::npos) << part;
    // Whole CR LF lines, each shorter than the screen: none wraps.
    std::size_t start = 0;
    // Leaves start just behind the last CR LF. For "ab", CR LF, "cd", CR LF it goes 0, 4, 8, which
    // is the text's size; a last line without its CR LF would leave start short of the size and
    // fail the check after the loop.
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
        std::string line = text.substr(start, end - start);
        // 79 characters is the longest line allowed: an 80th would fill the row and could push the
        // cursor on before the CR LF does.
        EXPECT_LT(line.size(), SCREEN_COLUMNS) << line;
        EXPECT_EQ(line.find('\n'), std::string::npos) << "a bare line feed in: " << line;
    }
    EXPECT_EQ(start, text.size()) << "the text ends with CR LF";
}

class Usage : public testing::TestWithParam<Dos> {};

TEST_P(Usage, SlashQuestionMarkPrintsTheUsageOtherTailsAreIgnored)
{
    const std::vector<TailCase> cases = {
        {"alone", " /?", true},
        {"behind blanks", "    /?", true},
        {"behind a file name", " CAT.PIC /?", true},
        {"written onto the name", "/?", true},
        {"a file name", " CAT.PIC", false},
        {"another switch", " /H", false},
        {"/? glued to more", " /?X", false},
        {"the empty tail", "", false},
    };
    std::string dir = make_temporary_directory("quimp-dos-usage");
    DosboxSetup setup;
    setup.dos = GetParam();
    setup.drive_c = dir;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        std::string stem = "RUN" + std::to_string(i);
        // The usage rows get a picture and a typed name too. If such a run packed after all, it
        // would find its input and leave a .QMG for the check below to catch.
        write_file(dir + "/" + stem + ".PIC", plain_picture());
        write_file(dir + "/" + stem + ".TXT", stem + ".PIC\r\n");
        setup.batch.push_back(
            batch_with_status("D:\\QUIMP.COM" + cases[i].tail + " < " + stem + ".TXT > " + stem + ".OUT", stem + ".ST"));
    }
    DosboxResult dosbox = run_dosbox(setup);
    ASSERT_TRUE(dosbox.finished) << dosbox.log;

    for (std::size_t i = 0; i < cases.size(); ++i) {
        const TailCase &row = cases[i];
        SCOPED_TRACE(row.what);
        std::string stem = dir + "/RUN" + std::to_string(i);
        // Printing the usage counts as success, so both kinds of run must end with status 0.
        EXPECT_EQ(read_status(stem + ".ST"), "0");
        std::string output = read_file(stem + ".OUT");
        if (row.usage) {
            expect_usage_text(output);
            EXPECT_FALSE(file_exists(stem + ".QMG")) << "the usage packed a picture";
        } else {
            // An ignored tail has to leave the whole run intact: the closing message and the
            // packed file are both expected, from the name in the redirected input and not from
            // the tail.
            EXPECT_NE(output.find("Done!!!"), std::string::npos) << output;
            EXPECT_TRUE(file_exists(stem + ".QMG"));
        }
    }
    std::filesystem::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Dos, Usage, testing::Values(Dos::dosbox, Dos::dosbox_x),
                         [](const testing::TestParamInfo<Dos> &info) { return dos_name(info.param); });

}  // namespace
}  // namespace dostest
