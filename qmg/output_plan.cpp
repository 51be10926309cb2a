// Which outputs a command may write: never one of its inputs, one input to a
// name, and an existing file only as far as the command may replace it.
#include "qmg/output_plan.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "qmg/output_file.h"

namespace qmg {

namespace {

// Pairs inputs with outputs and decides, before anything is written, which pairs may go ahead.
// plan_outputs first records the device and inode of the inputs, then walks the pairs in order: an
// output name belongs to the first input that asks for it, and output_refusal judges that first
// claim against the inputs and the files on disk. A refused pair stays in the plan with its
// reason, so the three lists keep equal lengths.
constexpr unsigned char PNG_SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

bool is_png(const std::string &path)
{
    // O_NONBLOCK keeps the open from waiting on a FIFO that has no writer.
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    unsigned char start[sizeof PNG_SIGNATURE];
    struct stat info {};
    bool png = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && read(fd, start, sizeof start) == sizeof start &&
               std::memcmp(start, PNG_SIGNATURE, sizeof start) == 0;
    close(fd);
    return png;
}

// One name of a folder entry however it is spelled (cat.QMG, ./cat.QMG):
// its folder's device and inode and its last component.
std::string entry_key(const std::string &path)
{
    std::size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    struct stat info {};
    // Without a usable last component or folder only the spelling is left; the "?" keeps such keys
    // apart from those below, which start with a number.
    if (name.empty() || name == "." || name == ".." || stat(folder_of(path).c_str(), &info) != 0)
        return "?" + path;
    return std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino) + "/" + name;
}

// The same input named twice: one file, or one missing name.
bool same_input(const std::string &a, const std::string &b)
{
    struct stat x {}, y {};
    bool a_exists = stat(a.c_str(), &x) == 0, b_exists = stat(b.c_str(), &y) == 0;
    if (a_exists != b_exists)
        return false;
    return a_exists ? x.st_dev == y.st_dev && x.st_ino == y.st_ino : a == b;
}

}  // namespace

InputFiles::InputFiles(const std::vector<std::string> &paths)
{
    for (const std::string &path : paths) {
        struct stat info {};
        // An input that cannot be found is left out, and emplace keeps the first name of a file
        // given twice.
        if (stat(path.c_str(), &info) == 0)
            files_.emplace(std::make_pair(info.st_dev, info.st_ino), path);
    }
}

std::string InputFiles::find(const std::string &path) const
{
    struct stat info {};
    if (stat(path.c_str(), &info) != 0)
        return std::string();
    auto known = files_.find({info.st_dev, info.st_ino});
    return known == files_.end() ? std::string() : known->second;
}

std::string output_refusal(const std::string &input, const std::string &output, const InputFiles &inputs,
                           Replaces replaces, bool force)
{
    // Comes before `force` is looked at, so --force cannot overwrite an input.
    std::string read = inputs.find(output);
    if (!read.empty())
        return output + " would replace the input " + (inputs.find(input) == read ? "itself" : read);
    struct stat info {};
    // lstat makes a dangling symbolic link count as an existing file.
    if (force || replaces == Replaces::any_file || lstat(output.c_str(), &info) != 0)
        return std::string();
    if (replaces == Replaces::png && S_ISREG(info.st_mode) && is_png(output))
        return std::string();
    return output + " exists" + (replaces == Replaces::png ? " and is not a PNG" : "") + " (--force replaces it)";
}

OutputPlan plan_outputs(const std::vector<std::string> &inputs, const std::vector<std::string> &outputs,
                        const std::string &what, Replaces replaces, bool force)
{
    OutputPlan plan;
    plan.read = InputFiles(inputs);
    std::map<std::string, std::size_t> first_of_output;  // entry key: index in plan
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        // The index is where this input will land if it is the first to claim the name; a refused
        // first claim still holds it.
        auto [at, added] = first_of_output.emplace(entry_key(outputs[i]), plan.inputs.size());
        // With inputs A, B, A for one output, A is planned, B refused and the second A dropped.
        if (!added && same_input(plan.inputs[at->second], inputs[i]))
            continue;
        plan.inputs.push_back(inputs[i]);
        plan.outputs.push_back(outputs[i]);
        plan.refused.push_back(added ? output_refusal(inputs[i], outputs[i], plan.read, replaces, force)
                                     : outputs[i] + " is already the " + what + " of " + plan.inputs[at->second]);
    }
    return plan;
}

}  // namespace qmg
