// Which outputs a command may write: never one of its inputs, one input to a
// name, and an existing file only as far as the command may replace it.
#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace qmg {

// What an existing file of an output's name may be for a command to replace it.
enum class Replaces {
    any_file,  // pack, import --qmg: any regular file, as quimp replaces NAME.QMG
    png,       // view: a PNG; any other file only with --force
    nothing,   // unpack, import: only with --force (NAME.PIC may be drawn by hand)
};

// The files a command reads, known by device and inode however they are named.
class InputFiles {
  public:
    InputFiles() = default;
    explicit InputFiles(const std::vector<std::string> &paths);
    // The input that `path` is (hard links and other spellings too), or empty.
    std::string find(const std::string &path) const;

  private:
    std::map<std::pair<dev_t, ino_t>, std::string> files_;
};

// Why `output` of the input `input` may not be written, empty when it may: it
// is one of `inputs`, or an existing file that `replaces` lets the command
// replace only with `force`.
std::string output_refusal(const std::string &input, const std::string &output, const InputFiles &inputs,
                           Replaces replaces, bool force);

// inputs[i] each to write outputs[i], and why each may not (refused[i] empty: it may).
struct OutputPlan {
    std::vector<std::string> inputs, outputs, refused;
    InputFiles read;  // the inputs, for the refusal of a further output
};

// Drops an input named again for the same output (cat.PIC cat.PIC is done
// once); refuses an output taken by an earlier input (two would race for it:
// "is already the `what` of" that input), and each output_refusal.
OutputPlan plan_outputs(const std::vector<std::string> &inputs, const std::vector<std::string> &outputs,
                        const std::string &what, Replaces replaces, bool force);

}  // namespace qmg
