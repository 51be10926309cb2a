// The whole packing run in-process on the emulated PC: a picture of random
// bytes under a random name (or no picture, or one cut short) gives either a
// .QMG beside it that decodes back to the picture's banks, or a failure notice
// and no new file. Either way no other file is left behind.
//
// Input: a byte that picks the case, a byte for the name's length, the name's
// characters, then the picture's bytes (repeated to the size that is read).
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "pack/byte_run.h"
#include "pack/output_name.h"
#include "pack/picture_layout.h"
#include "platform/entry.h"
#include "platform/host/cp437.h"
#include "platform/host/emulated_pc/machine.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

constexpr uint16_t ENTER = 0x1C0D;
constexpr uint16_t SPACE_BAR = 0x3920;
// Characters of the names typed: code page 437 bytes, some with no ASCII form.
constexpr char NAME_CHARACTERS[] = "ABCZabcz019._- \x82\x8E\xE1";

enum Case { PICTURE, NO_PICTURE, SHORT_PICTURE };

// One directory for the whole session, named in full in what is typed (the
// fuzzer's own paths are relative to the working directory); each run leaves
// it empty.
// A plain array, so that it still stands when the exit handler removes it.
char directory[64];

const char *run_directory()
{
    static const bool made = [] {
        // In memory where there is such a file system: each run syncs its file.
        std::strcpy(directory, fs::is_directory("/dev/shm") ? "/dev/shm/quimp-fuzz-XXXXXX" : "/tmp/quimp-fuzz-XXXXXX");
        FUZZ_CHECK(mkdtemp(directory) != nullptr);
        std::atexit([] { fs::remove_all(directory); });
        return true;
    }();
    (void)made;
    return directory;
}

HARNESS_ONLY Bytes read_file(const fs::path &path)
{
    Bytes bytes(size_t(fs::file_size(path)));
    std::FILE *file = std::fopen(path.c_str(), "rb");
    FUZZ_CHECK(file != nullptr && std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size());
    std::fclose(file);
    return bytes;
}

// False when Linux refuses the name (a component longer than it takes).
HARNESS_ONLY bool write_file(const fs::path &path, const Bytes &bytes)
{
    std::FILE *file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    FUZZ_CHECK(std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size());
    std::fclose(file);
    return true;
}

// The input's bytes repeated to the size that is read, so that short inputs
// make whole pictures.
HARNESS_ONLY Bytes whole_picture(const Bytes &bytes)
{
    Bytes whole(PICTURE_READ_SIZE, 0);
    for (size_t k = 0; !bytes.empty() && k < whole.size(); k += bytes.size())
        std::memcpy(whole.data() + k, bytes.data(), std::min(bytes.size(), whole.size() - k));
    return whole;
}

std::vector<std::string> listing()
{
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(run_directory()))
        names.push_back(entry.path().filename().string());
    return names;
}

HARNESS_ONLY bool screen_shows(const char *text)
{
    for (int row = 0; row < host::SCREEN_ROWS; ++row)
        if (host::row_text(row).find(text) != std::string::npos)
            return true;
    return false;
}

// The packed file holds its length, the tail bytes, both banks and the zeros.
HARNESS_ONLY void check_packed(const Bytes &file, const Bytes &picture)
{
    FUZZ_CHECK(file.size() >= size_t(PACKED_FILE_MIN) && file.size() <= size_t(PACKED_FILE_MAX));
    FUZZ_CHECK(packed_file_length(file.data()) == file.size());
    FUZZ_CHECK(file[2] == picture[TAIL_BYTES_OFFSET] && file[3] == picture[TAIL_BYTES_OFFSET + 1]);
    const size_t banks_end = file.size() - TRAILER_SIZE;
    size_t at = PACKED_HEADER_SIZE;
    const size_t bank_offsets[] = {BANK0_OFFSET, BANK1_OFFSET};
    for (size_t offset : bank_offsets) {
        Bytes bank(BANK_SIZE);
        int16_t consumed = 0;
        FUZZ_CHECK(unpack_runs(file.data() + at, int16_t(banks_end - at), bank.data(), BANK_SIZE, &consumed) ==
                   RUNS_OK);
        FUZZ_CHECK(std::memcmp(bank.data(), picture.data() + offset, BANK_SIZE) == 0);
        at += size_t(consumed);
    }
    FUZZ_CHECK(at == banks_end);
    for (size_t k = banks_end; k < file.size(); ++k)
        FUZZ_CHECK(file[k] == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    run_directory();
    const Case which = Case(data[0] % 3);
    // Mostly short names; now and then one near or past what Linux and the
    // typed line take, for the long messages and the refusals.
    size_t name_length = data[1] < 0xF0 ? 1 + data[1] % 16 : 236 + (data[1] - 0xF0) * 300u;
    size_t at = 2;
    std::string name;
    for (; name.size() < name_length && at < size; ++at)
        name += NAME_CHARACTERS[data[at] % (sizeof NAME_CHARACTERS - 1)];
    // "." and ".." name directories, not pictures.
    if (name.find_first_not_of('.') == std::string::npos)
        return 0;
    const std::string typed = std::string(run_directory()) + "/" + name;
    Bytes picture(data + at, data + size);
    if (which != SHORT_PICTURE || picture.size() >= size_t(PICTURE_READ_SIZE))
        picture = whole_picture(picture);
    // Names are code page 437 inside the system and UTF-8 on Linux.
    const fs::path picture_path = host::cp437_to_utf8(typed);
    const bool written = which != NO_PICTURE && write_file(picture_path, picture);
    std::string output_name = typed;
    output_name.resize(output_name.size() + OUTPUT_EXTENSION_LENGTH + 1);
    make_output_name(&output_name[0], "/");
    output_name.resize(std::strlen(output_name.c_str()));
    const fs::path output_path = host::cp437_to_utf8(output_name);
    std::error_code error;
    const bool output_was_there = fs::exists(output_path, error);
    // Linux takes components of up to 255 bytes; the temporary name beside
    // the output may be a little longer than the output's own.
    const size_t output_component = output_path.filename().string().size();

    host::machine_reset();
    host::console_use(host::ConsoleOutput::screen, host::ConsoleInput::keyboard);
    for (char c : typed)
        host::push_key(uint8_t(c));
    host::push_key(ENTER);
    int waits = 0;
    bool notice_shown = false;
    host::MachineHooks hooks;
    hooks.wait_key = [&](uint16_t *keystroke) {
        if (waits++ == 0)
            notice_shown = screen_shows("PRESS THE SPACE BAR TO CONTINUE");
        *keystroke = SPACE_BAR;
        return waits < 4;
    };
    host::machine_hooks(hooks);
    const int16_t status = quimp_main();

    const bool whole_picture = written && picture.size() == size_t(PICTURE_READ_SIZE);
    FUZZ_CHECK(status == 0 || status == 1);
    if (!whole_picture || output_component > 255)
        FUZZ_CHECK(status == 1);
    else if (output_component <= 240)
        FUZZ_CHECK(status == 0);
    if (status == 0) {
        FUZZ_CHECK(waits == 0);
        check_packed(read_file(output_path), picture);
    } else {
        FUZZ_CHECK(waits == 1 && notice_shown);
        FUZZ_CHECK(fs::exists(output_path, error) == output_was_there);
    }
    // Nothing else stays: no temporary file, no stray name.
    for (const std::string &left : listing())
        FUZZ_CHECK(left == picture_path.filename() || (status == 0 && left == output_path.filename()));
    for (const auto &entry : fs::directory_iterator(run_directory()))
        fs::remove(entry.path());
    return 0;
}
