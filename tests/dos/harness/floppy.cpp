// FAT12 floppy images of 360 KiB: boot sector, two FATs, root directory, data clusters.
#include "harness/floppy.h"

#include <stdexcept>

namespace dostest {

namespace {

// The geometry of a 360 KiB double-sided 5.25-inch disk.
constexpr std::size_t SECTOR = 512;
constexpr std::size_t TOTAL_SECTORS = 720;
// With two sectors to a cluster the layout comes out as follows: FATs from byte 512, root
// directory from 2,560 (7 sectors), data from 6,144, and 354 clusters, numbered 2 to 355.
constexpr std::size_t SECTORS_PER_CLUSTER = 2;
constexpr std::size_t CLUSTER = SECTOR * SECTORS_PER_CLUSTER;
constexpr std::size_t RESERVED_SECTORS = 1;
constexpr std::size_t FAT_COUNT = 2;
// 356 FAT entries of 12 bits take 534 bytes, just more than one sector.
constexpr std::size_t FAT_SECTORS = 2;
constexpr std::size_t ROOT_ENTRIES = 112;
constexpr std::size_t ENTRY = 32;
constexpr std::size_t ROOT_SECTORS = ROOT_ENTRIES * ENTRY / SECTOR;
constexpr std::size_t FIRST_FAT = RESERVED_SECTORS * SECTOR;
constexpr std::size_t ROOT = (RESERVED_SECTORS + FAT_COUNT * FAT_SECTORS) * SECTOR;
constexpr std::size_t DATA = ROOT + ROOT_SECTORS * SECTOR;
constexpr std::size_t CLUSTER_COUNT = (TOTAL_SECTORS * SECTOR - DATA) / CLUSTER;
constexpr unsigned FIRST_CLUSTER = 2;
constexpr unsigned END_OF_CHAIN = 0xFFF;
constexpr uint8_t MEDIA = 0xFD;
constexpr uint8_t DELETED = 0xE5;

// Disk fields are little-endian: the low byte goes first, whatever the host's own order.
void put16(std::string &image, std::size_t at, unsigned value)
{
    image[at] = static_cast<char>(value & 0xFF);
    image[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}

void put32(std::string &image, std::size_t at, uint32_t value)
{
    put16(image, at, value & 0xFFFF);
    put16(image, at + 2, value >> 16);
}

unsigned get16(const std::string &image, std::size_t at)
{
    // The casts to uint8_t are needed where char is signed: a byte such as 0xFD would otherwise
    // widen to a negative number and spoil the high bits.
    return static_cast<uint8_t>(image[at]) | static_cast<uint8_t>(image[at + 1]) << 8;
}

// Two 12-bit entries share three bytes, so the word is read, half replaced and written back to
// keep the neighbour's four bits. Entry 2 lies at offset 3 in the low 12 bits, entry 3 at offset 4
// in the high 12. Chaining 2 to 3 and ending there gives the bytes 03 F0 FF. The value must fit 12
// bits. Both FAT copies get the same change.
void set_fat(std::string &image, unsigned cluster, unsigned value)
{
    for (std::size_t copy = 0; copy < FAT_COUNT; ++copy) {
        std::size_t at = FIRST_FAT + copy * FAT_SECTORS * SECTOR + cluster * 3 / 2;
        unsigned word = get16(image, at);
        word = cluster % 2 == 0 ? (word & 0xF000) | value : (word & 0x000F) | value << 4;
        put16(image, at, word);
    }
}

// Reads the first FAT copy only; the second is not compared with it.
unsigned get_fat(const std::string &image, unsigned cluster)
{
    unsigned word = get16(image, FIRST_FAT + cluster * 3 / 2);
    return cluster % 2 == 0 ? word & 0xFFF : word >> 4;
}

// A directory entry holds the name without its dot, filled with blanks: "RO.PIC" becomes "RO", six
// blanks, "PIC". Only the length is checked, so the caller supplies upper case.
std::string padded_name(const std::string &name)
{
    std::size_t dot = name.find('.');
    std::string base = name.substr(0, dot);
    std::string extension = dot == std::string::npos ? "" : name.substr(dot + 1);
    if (base.size() > 8 || extension.size() > 3)
        throw std::invalid_argument("not an 8.3 name: " + name);
    base.resize(8, ' ');
    extension.resize(3, ' ');
    return base + extension;
}

void boot_sector(std::string &image)
{
    const char start[] = "\xEB\x3C\x90QUIMPTST";
    // A jump of 3 bytes and a label of 8. The explicit length leaves out the literal's closing
    // zero, and replacing 11 bytes by 11 keeps every later offset in place.
    image.replace(0, 11, start, 11);
    put16(image, 11, SECTOR);
    image[13] = static_cast<char>(SECTORS_PER_CLUSTER);
    put16(image, 14, RESERVED_SECTORS);
    image[16] = static_cast<char>(FAT_COUNT);
    put16(image, 17, ROOT_ENTRIES);
    put16(image, 19, TOTAL_SECTORS);
    image[21] = static_cast<char>(MEDIA);
    put16(image, 22, FAT_SECTORS);
    put16(image, 24, 9);  // sectors per track
    put16(image, 26, 2);  // heads
    // The signature that ends a boot sector.
    image[510] = '\x55';
    image[511] = '\xAA';
}

}  // namespace

std::string make_floppy(const std::vector<FloppyFile> &given, int free_clusters)
{
    std::string image(TOTAL_SECTORS * SECTOR, '\0');
    boot_sector(image);
    // Entries 0 and 1 belong to no cluster: the first repeats the media byte as 0xFFD, the second
    // is an end mark.
    set_fat(image, 0, 0xF00 | MEDIA);
    set_fat(image, 1, END_OF_CHAIN);

    std::vector<FloppyFile> files = given;
    std::size_t used = 0;
    // Rounds up to whole clusters: 1 byte takes one, 1,025 bytes take two, an empty file none.
    for (const FloppyFile &file : files)
        used += (file.data.size() + CLUSTER - 1) / CLUSTER;
    std::size_t kept_free = free_clusters < 0 ? 0 : static_cast<std::size_t>(free_clusters);
    // Checked before anything is laid out, as the loop below would write past the image. The extra
    // directory entry is held back for FILL.BIN even when none is added, so at most 111 files can
    // be given.
    if (used + kept_free > CLUSTER_COUNT || files.size() + 1 > ROOT_ENTRIES)
        throw std::invalid_argument("the files do not fit the disk");
    // With 20 clusters used and 1 to stay free, the filler takes 333 of the 354. When nothing is
    // left over, no filler is added.
    if (free_clusters >= 0 && used + kept_free < CLUSTER_COUNT)
        files.push_back({"FILL.BIN", std::string((CLUSTER_COUNT - used - kept_free) * CLUSTER, '\xF6'), 0});

    unsigned cluster = FIRST_CLUSTER;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const FloppyFile &file = files[i];
        std::size_t entry = ROOT + i * ENTRY;
        image.replace(entry, 11, padded_name(file.name));
        image[entry + 11] = static_cast<char>(file.attributes);
        put16(image, entry + 24, (46 << 9) | (1 << 5) | 1);  // 1 January 2026
        put32(image, entry + 28, static_cast<uint32_t>(file.data.size()));
        // An empty file owns no cluster: its start cluster stays 0 from the zeroed image, and the
        // next file takes the number.
        if (file.data.empty())
            continue;
        put16(image, entry + 26, cluster);
        std::size_t clusters = (file.data.size() + CLUSTER - 1) / CLUSTER;
        for (std::size_t k = 0; k < clusters; ++k, ++cluster) {
            // Cluster numbers start at 2 but the data area at its first byte, hence the
            // subtraction. The last piece may be short: a file of 1,500 bytes writes 1,024 and
            // then 476. The length replaced has to equal the length put in, or the image would
            // grow or shrink.
            image.replace(DATA + (cluster - FIRST_CLUSTER) * CLUSTER,
                          std::min(CLUSTER, file.data.size() - k * CLUSTER),
                          file.data, k * CLUSTER, CLUSTER);
            set_fat(image, cluster, k + 1 == clusters ? END_OF_CHAIN : cluster + 1);
        }
    }
    return image;
}

std::vector<FloppyFile> read_floppy(const std::string &image)
{
    if (image.size() != TOTAL_SECTORS * SECTOR)
        throw std::invalid_argument("not a 360 KiB image");
    std::vector<FloppyFile> files;
    for (std::size_t i = 0; i < ROOT_ENTRIES; ++i) {
        std::size_t entry = ROOT + i * ENTRY;
        uint8_t first = static_cast<uint8_t>(image[entry]);
        // A zero first byte marks the end of the used entries, while a deleted entry may have live
        // ones behind it and is only skipped.
        if (first == 0)
            break;
        if (first == DELETED)
            continue;
        FloppyFile file;
        std::string base = image.substr(entry, 8);
        std::string extension = image.substr(entry + 8, 3);
        // For a field of blanks alone find_last_not_of gives npos, and adding 1 wraps to 0, so the
        // whole field is erased.
        base.erase(base.find_last_not_of(' ') + 1);
        extension.erase(extension.find_last_not_of(' ') + 1);
        file.name = extension.empty() ? base : base + "." + extension;
        file.attributes = static_cast<uint8_t>(image[entry + 11]);
        std::size_t size = get16(image, entry + 28) | static_cast<std::size_t>(get16(image, entry + 30)) << 16;
        unsigned cluster = get16(image, entry + 26);
        // A bounded walk: a broken chain must not loop.
        for (std::size_t steps = 0; file.data.size() < size && cluster >= FIRST_CLUSTER &&
                                    cluster < FIRST_CLUSTER + CLUSTER_COUNT && steps < CLUSTER_COUNT;
             ++steps) {
            file.data += image.substr(DATA + (cluster - FIRST_CLUSTER) * CLUSTER, CLUSTER);
            // An end mark or a free entry (0) lies outside the cluster range and ends the walk.
            cluster = get_fat(image, cluster);
        }
        // Cuts the unused rest of the last cluster. A chain that ends too early leaves the data
        // shorter than the size in the directory, so a comparison of contents shows the loss.
        file.data.resize(std::min(file.data.size(), size));
        files.push_back(file);
    }
    return files;
}

}  // namespace dostest
