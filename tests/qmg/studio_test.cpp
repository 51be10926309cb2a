// qmg studio: where the page is, and the browser it is handed to.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "qmg_run.h"

namespace {

QmgResult run_studio(const ScratchDir &scratch, const std::vector<std::string> &args,
                     const std::map<std::string, std::string> &env)
{
    e2e::PtyOptions options;
    options.program = QMG_PROGRAM;
    options.args = args;
    options.directory = scratch.dir.string();
    options.env = env;
    e2e::DetachedResult result = e2e::run_detached(options, 60000);
    return {result.timed_out ? -1 : result.exit_code, result.stdout_text, result.stderr_text};
}

// The page of this build, as --print-path gives it.
std::string built_page()
{
    return std::filesystem::canonical(std::filesystem::path(QMG_PROGRAM).parent_path() / "web/quimp-studio.html");
}

// What a browser started by qmg was given, once it has written it.
std::string wait_for(const std::filesystem::path &file)
{
    for (int i = 0; i < 500 && !std::filesystem::exists(file); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A build without the page (QUIMP_BUILD_WEB off) has nothing to open.
#define SKIP_WITHOUT_PAGE() \
    if (!std::filesystem::exists(std::filesystem::path(QMG_PROGRAM).parent_path() / "web/quimp-studio.html")) \
        GTEST_SKIP() << "built without the picture studio"

TEST(QmgStudio, PrintPathNamesTheBuiltPage)
{
    SKIP_WITHOUT_PAGE();
    ScratchDir scratch;
    QmgResult result = run_studio(scratch, {"studio", "--print-path"}, {});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.out, built_page() + "\n");
}

struct BrowserCase {
    std::string name;
    std::string setting;  // BROWSER, with DIR for the scratch directory
    std::string expected;  // the browser's arguments, URL for the page's
};

class QmgStudioBrowser : public ::testing::TestWithParam<BrowserCase> {};



TEST_P(QmgStudioBrowser, GetsThePageAsAFileUrl)
{
    SKIP_WITHOUT_PAGE();
    ScratchDir scratch;
    std::filesystem::path browser = scratch.dir / "browser";
    std::ofstream(browser) << "#!/bin/sh\necho \"$@\" > \"${0%/*}/args.tmp\"\n/bin/mv \"${0%/*}/args.tmp\" \"${0%/*}/args\"\n";
    std::filesystem::permissions(browser, std::filesystem::perms::owner_all);
    std::string setting = GetParam().setting;
    setting.replace(setting.find("DIR"), 3, scratch.dir.string());
    // PATH holds no browser: only the setting can open the page.
    QmgResult result = run_studio(scratch, {"studio"}, {{"BROWSER", setting}, {"PATH", scratch.dir.string()}});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    std::string expected = GetParam().expected;
    expected.replace(expected.find("URL"), 3, "file://" + built_page());
    EXPECT_EQ(wait_for(scratch.dir / "args"), expected + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Settings, QmgStudioBrowser,
    ::testing::Values(BrowserCase{"plain_command", "DIR/browser", "URL"},
                      BrowserCase{"url_in_place", "DIR/browser --new-window %s --x", "--new-window URL --x"},
                      BrowserCase{"first_missing_then_one", "no-such-browser:DIR/browser", "URL"}),
    CaseName());

TEST(QmgStudio, NoBrowserIsAClearFailure)
{
    SKIP_WITHOUT_PAGE();
    ScratchDir scratch;
    QmgResult result = run_studio(scratch, {"studio"}, {{"BROWSER", "no-such-browser"}, {"PATH", scratch.dir.string()}});
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_NE(result.err.find("found no browser"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("file://" + built_page()), std::string::npos) << result.err;
}

}  // namespace
