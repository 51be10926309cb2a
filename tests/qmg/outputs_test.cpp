// Which files each subcommand may write: never one of its inputs, an existing
// file only as the command allows it (or with --force), a bad output name refused.
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "pack/picture_layout.h"
#include "qmg/image_files.h"
#include "qmg/qmg_run.h"

namespace {

// What stands under the output's name before the command runs. The test body turns each of these
// into a file.
enum class Existing {
    none,
    png,
    picture,
    other,      // a file of no kind qmg knows
    input,      // the output is one of the inputs by name
    hard_link,  // the output is another name of the input
};

struct OutputCase {
    const char *name;
    std::vector<std::string> args;
    const char *output;
    Existing existing;
    // Adds --force to the arguments unless they already spell it out. A case that has force and
    // still a refusal shows that --force never allows an input to be replaced.
    bool force;
    // Only a part of the message, looked for anywhere in what the command prints as errors.
    const char *refusal;  // nullptr: the output is written
};

// The commands differ in what they replace unasked: view a PNG only, unpack nothing, import no
// picture, while pack and import --qmg replace whatever holds the packed file's name. Replacing an
// input is refused for all of them.
const OutputCase OUTPUT_CASES[] = {
    {"view new", {"view", "cat.PIC"}, "cat.PIC.png", Existing::none, false, nullptr},
    {"view over a PNG", {"view", "cat.PIC"}, "cat.PIC.png", Existing::png, false, nullptr},
    {"view over a picture", {"view", "cat.PIC", "-o", "k.PIC"}, "k.PIC", Existing::picture, false,
     "k.PIC exists and is not a PNG (--force replaces it)"},
    {"view over a picture, forced", {"view", "cat.PIC", "-o", "k.PIC"}, "k.PIC", Existing::picture, true, nullptr},
    {"view over another file", {"view", "cat.PIC"}, "cat.PIC.png", Existing::other, false, "is not a PNG"},
    {"view over its input, forced", {"view", "cat.PIC", "-o", "cat.PIC"}, "cat.PIC", Existing::input, true,
     "cat.PIC would replace the input itself"},
    {"view over a hard link of its input", {"view", "cat.PIC", "-o", "h.png"}, "h.png", Existing::hard_link, true,
     "h.png would replace the input itself"},
    {"view over another input", {"view", "cat.PIC", "cat.QMG", "-j", "1"}, "cat.PIC.png", Existing::hard_link, true,
     "cat.PIC.png would replace the input cat.QMG"},
    {"unpack new", {"unpack", "cat.QMG", "-o", "new.PIC"}, "new.PIC", Existing::none, false, nullptr},
    {"unpack over a picture", {"unpack", "cat.QMG", "-o", "k.PIC"}, "k.PIC", Existing::picture, false,
     "k.PIC exists (--force replaces it)"},
    {"unpack over a picture, forced", {"unpack", "cat.QMG", "-o", "k.PIC"}, "k.PIC", Existing::picture, true,
     nullptr},
    {"unpack over a PNG", {"unpack", "cat.QMG", "-o", "k.png"}, "k.png", Existing::png, false, "k.png exists"},
    {"unpack over its input, forced", {"unpack", "cat.QMG", "-o", "cat.QMG"}, "cat.QMG", Existing::input, true,
     "cat.QMG would replace the input itself"},
    {"unpack over a hard link of its input", {"unpack", "cat.QMG", "--force"}, "cat.PIC", Existing::hard_link, true,
     "cat.PIC would replace the input itself"},
    {"import new", {"import", "art.png"}, "art.PIC", Existing::none, false, nullptr},
    {"import over a picture", {"import", "art.png"}, "art.PIC", Existing::picture, false,
     "art.PIC exists (--force replaces it)"},
    {"import over a picture, forced", {"import", "art.png", "--force"}, "art.PIC", Existing::picture, true, nullptr},
    {"import over its input, forced", {"import", "art.png", "-o", "art.png", "--force"}, "art.png", Existing::input,
     true, "art.png would replace the input itself"},
    {"import over a hard link of its input", {"import", "art.png", "--force"}, "art.PIC", Existing::hard_link, true,
     "art.PIC would replace the input itself"},
    {"import --qmg over another file", {"import", "art.png", "--qmg"}, "art.QMG", Existing::other, false, nullptr},
    {"import --qmg over a hard link of its input", {"import", "art.png", "--qmg", "--force"}, "art.QMG",
     Existing::hard_link, true, "art.QMG would replace the input itself"},
    {"pack over another file", {"pack", "cat.PIC"}, "cat.QMG", Existing::other, false, nullptr},
    {"pack over a picture", {"pack", "cat.PIC"}, "cat.QMG", Existing::picture, false, nullptr},
    {"pack over its input", {"pack", "cat.QMG"}, "cat.QMG", Existing::input, false,
     "cat.QMG would replace the input itself"},
    {"pack over a hard link of its input", {"pack", "cat.PIC"}, "cat.QMG", Existing::hard_link, false,
     "cat.QMG would replace the input itself"},
};

// googletest finds this by argument lookup and prints the case's name on a failure, where it would
// otherwise dump the bytes of the struct.
void PrintTo(const OutputCase &c, std::ostream *os) { *os << c.name; }

class OutputTest : public ::testing::TestWithParam<OutputCase> {};

TEST_P(OutputTest, ReplacesOnlyWhatTheCommandMay) {
    const OutputCase &c = GetParam();
    ScratchDir scratch;
    Bytes picture = test_picture(21, 2, 1);
    // pack_picture writes into a buffer of the largest size and returns the length used, so the
    // buffer is cut to that afterwards.
    Bytes packed(PACKED_FILE_MAX);
    packed.resize(pack_picture(picture.data(), packed.data()));
    scratch.write("cat.PIC", picture);
    // The packed file of another picture, so that pack's output differs from it.
    Bytes other_packed(PACKED_FILE_MAX);
    other_packed.resize(pack_picture(test_picture(22).data(), other_packed.data()));
    // pack reads any file as a picture: its input under the name of its output is one.
    scratch.write("cat.QMG", c.args[0] == "pack" ? picture : other_packed);
    // The inputs of all four commands are laid out for every case, so files a command has no
    // business with are there to be checked at the end.
    test::write_png(scratch.path("art.png"), 32, 20, test::plain_image(32, 20, {0x55, 0xFF, 0xFF}));
    switch (c.existing) {
    case Existing::none:
    // Nothing to do: either the name has to stay free, or the output is an input already written
    // above.
    case Existing::input: break;
    case Existing::png: test::write_png(scratch.path(c.output), 3, 2, test::plain_image(3, 2, {1, 2, 3})); break;
    // Seed 23 is used for no other file here, so a replaced picture can be told from one left
    // alone.
    case Existing::picture: scratch.write(c.output, test_picture(23)); break;
    case Existing::other: scratch.write(c.output, Bytes{'h', 'a', 'n', 'd', '\n'}); break;
    case Existing::hard_link: {
        // Each command's input: the one of its kind in the arguments.
        std::string input = c.args[0] == "view" || c.args[0] == "pack" ? "cat.PIC"
                            : c.args[0] == "unpack"                    ? "cat.QMG"
                                                                       : "art.png";
        // In that case the output cat.PIC.png is linked to cat.QMG and not to the file it is made
        // from. The size test comes first because several cases have only two arguments.
        if (c.args.size() > 2 && c.args[2] == "cat.QMG") input = "cat.QMG";  // view's second input
        // link fails when the new name exists, and for pack cat.QMG was written above. Removing a
        // name that is not there is no error.
        std::filesystem::remove(scratch.path(c.output));
        ASSERT_EQ(link(scratch.path(input).c_str(), scratch.path(c.output).c_str()), 0);
        break;
    }
    }
    // Read after the switch and before the run, so it holds what the command finds there,
    // whichever way the case set it up.
    Bytes before = scratch.read(c.output);
    // With a hard link both names are in the map, so damage to the input through the other name
    // shows up under the input's own name as well.
    std::map<std::string, Bytes> files;
    for (const std::string &name : names_in(scratch)) files[name] = scratch.read(name);

    std::vector<std::string> args = c.args;
    // No pack case asks for force, and pack is left out here. The search keeps --force from being
    // given twice in the import cases that already have it.
    if (c.force && args[0] != "pack" && std::find(args.begin(), args.end(), "--force") == args.end())
        args.push_back("--force");
    QmgResult run = run_qmg(scratch, args);
    if (c.refusal == nullptr) {
        EXPECT_EQ(run.exit_code, 0) << run.err;
        // This only means something because what was there before differs from what the command
        // writes, which is why the files above come from different seeds.
        EXPECT_NE(scratch.read(c.output), before);
        EXPECT_FALSE(scratch.read(c.output).empty());
    } else {
        // A refused output makes the whole run fail, even when view still writes the PNG of its
        // second input.
        EXPECT_EQ(run.exit_code, 1);
        EXPECT_NE(run.err.find(c.refusal), std::string::npos) << run.err;
        EXPECT_EQ(scratch.read(c.output), before);
    }
    // Every other file as it was, and nothing new but the outputs: the picture
    // beside import --qmg's packed file (neither when one is refused), the PNG
    // of view's second input.
    for (const std::string &name : names_in(scratch)) {
        if (name == c.output) continue;
        // A name that was not there before the run. A temporary file left behind would be caught
        // here too.
        if (!files.count(name)) {
            EXPECT_TRUE((name == "art.PIC" && c.refusal == nullptr) || name == "cat.QMG.png") << name;
            continue;
        }
        EXPECT_EQ(scratch.read(name), files[name]) << name;
    }
}

// Each element of the table becomes a test of its own, with its own scratch folder, so cases
// cannot affect one another.
INSTANTIATE_TEST_SUITE_P(Commands, OutputTest, ::testing::ValuesIn(OUTPUT_CASES), CaseName());

TEST(Outputs, AnOutputInAFolderThatIsNotThereGivesTheSystemsReason) {
    ScratchDir scratch;
    scratch.write("cat.PIC", test_picture(3));
    Bytes packed(PACKED_FILE_MAX);
    packed.resize(pack_picture(test_picture(3).data(), packed.data()));
    scratch.write("cat.QMG", packed);
    for (const char *command : {"view", "unpack"}) {
        SCOPED_TRACE(command);
        // Wrapped in a std::string because == on two char pointers would compare addresses and not
        // text.
        std::string input = std::string(command) == "view" ? "cat.PIC" : "cat.QMG";
        QmgResult run = run_qmg(scratch, {command, input, "-o", "/no/such/dir/x.PIC"});
        EXPECT_EQ(run.exit_code, 1);
        // The message names the output, then the folder that is the real cause, then the system's
        // own words for it.
        EXPECT_NE(run.err.find("/no/such/dir/x.PIC: cannot be written: its folder /no/such/dir: No such file or "
                               "directory"),
                  std::string::npos)
            << run.err;
    }
}

TEST(Outputs, AFileNamedTwiceIsDoneOnce) {
    ScratchDir scratch;
    scratch.write("cat.PIC", test_picture(3));
    // The same file in two spellings: "./cat.PIC" differs as text, so comparing the arguments
    // alone would not find it. Were the names not merged, 8 threads could write cat.QMG at the
    // same time.
    QmgResult run = run_qmg(scratch, {"pack", "cat.PIC", "cat.PIC", "./cat.PIC", "-j", "8"});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    // The total is 1 and not 3: the repeats are dropped before counting and are no failures
    // either.
    EXPECT_NE(run.err.find("packed 1 of 1 files, 0 failed"), std::string::npos) << run.err;
    EXPECT_EQ(names_in(scratch), (std::set<std::string>{"cat.PIC", "cat.QMG"}));
}

}  // namespace
