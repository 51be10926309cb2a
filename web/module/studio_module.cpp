// The picture engine as the page's worker calls it: decoded pixels in,
// pictures and their files out. Nothing here decides how a picture is made.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "pack/picture_layout.h"
#include "pictures/import.h"
#include "pictures/picture.h"
#include "pictures/picture_file.h"

using emscripten::val;

namespace {

qmg::Image source;
// The source scaled for each fit, made when first asked for: changing the
// colours or the dither does not scale the image again.
std::vector<uint8_t> scaled[2];
std::vector<uint8_t> opened;  // the bytes of a picture file being opened

// The last auto render's ranking of all 96, for the grid: the same search, not run again.
struct Ranking {
    qmg::Dither dither;
    qmg::Fit fit;
    std::vector<qmg::RankedColours> ranked;
} last_ranking;

val bytes_of(const uint8_t *data, std::size_t size)
{
    // A copy: a view into the module's memory would move when it grows.
    val array = val::global("Uint8Array").new_(size);
    array.call<void>("set", val(emscripten::typed_memory_view(size, data)));
    return array;
}

val bytes_of(const std::vector<uint8_t> &bytes) { return bytes_of(bytes.data(), bytes.size()); }

val failure(const std::string &what)
{
    val result = val::object();
    result.set("error", what);
    return result;
}

// The picture's 320x200 pixels in its four colours, RGBA, as qmg view shows them.
val picture_pixels(const qmg::Picture &picture)
{
    std::array<host::Rgb, 4> colours = qmg::picture_colours(picture.palette, picture.background);
    std::vector<uint8_t> rgba(std::size_t(qmg::PICTURE_WIDTH) * qmg::PICTURE_HEIGHT * 4);
    uint8_t *out = rgba.data();
    for (int y = 0; y < qmg::PICTURE_HEIGHT; ++y)
        for (int x = 0; x < qmg::PICTURE_WIDTH; ++x) {
            host::Rgb c = colours[picture.pixel(x, y)];
            *out++ = c.red, *out++ = c.green, *out++ = c.blue, *out++ = 255;
        }
    return bytes_of(rgba);
}

val packed_file(const std::vector<uint8_t> &picture_file)
{
    uint8_t packed[PACKED_FILE_MAX];
    return bytes_of(packed, pack_picture(picture_file.data(), packed));
}

val dithers()
{
    val names = val::array();
    for (const qmg::DitherName &d : qmg::DITHER_NAMES)
        names.call<void>("push", std::string(d.name));
    return names;
}

// Colours 1 to 3 of each palette number, as CGA colour numbers, for the page to name.
val palettes()
{
    val list = val::array();
    for (int palette = 0; palette < qmg::PALETTE_COUNT; ++palette) {
        std::array<int, 4> indexes = qmg::picture_colour_indexes(uint8_t(palette), 0);
        val colours = val::array();
        for (int i = 1; i < qmg::PICTURE_COLOURS; ++i)
            colours.call<void>("push", indexes[i]);
        list.call<void>("push", colours);
    }
    return list;
}

std::string image_size_fault(double width, double height)
{
    try {
        qmg::check_image_size(int64_t(width), int64_t(height));
    } catch (const qmg::ImportError &e) {
        return e.what();
    }
    return {};
}

// Room for a new source image's RGBA pixels; the caller fills it at once.
val image_buffer(int width, int height)
{
    scaled[0].clear(), scaled[1].clear();
    last_ranking.ranked.clear();
    source = qmg::Image{};
    try {
        source.rgba.resize(std::size_t(width) * std::size_t(height) * 4);
    } catch (const std::bad_alloc &) {
        return val::null();
    }
    source.width = width, source.height = height;
    return val(emscripten::typed_memory_view(source.rgba.size(), source.rgba.data()));
}

// The options as the page names them; false for one the engine does not know.
bool import_options(int palette, int background, const std::string &dither, bool fill, qmg::ImportOptions &options)
{
    options.palette = palette;
    options.background = background;
    options.fit = fill ? qmg::Fit::fill : qmg::Fit::fit;
    return qmg::dither_named(dither.c_str(), options.dither);
}

const std::vector<uint8_t> &scaled_source(qmg::Fit fit)
{
    std::vector<uint8_t> &pixels = scaled[fit == qmg::Fit::fill];
    if (pixels.empty()) pixels = qmg::scale_to_picture(source, fit);
    return pixels;
}

val picture_of_import(const qmg::ImportedPicture &imported)
{
    val result = val::object();
    result.set("palette", imported.picture.palette);
    result.set("background", imported.picture.background);
    qmg::Picture picture = qmg::picture_of_values(imported.picture.values, imported.picture.palette,
                                                  imported.picture.background);
    result.set("pixels", picture_pixels(picture));
    return result;
}

// The source made into a picture: palette and background -1 for auto.
val render(int palette, int background, const std::string &dither, bool fill)
{
    qmg::ImportOptions options;
    if (!import_options(palette, background, dither, fill, options)) return failure("no such dither: " + dither);
    if (source.rgba.empty()) return failure("no image is open");
    options.ranking = palette == qmg::CHOOSE && background == qmg::CHOOSE;
    try {
        qmg::ImportedPicture imported = qmg::import_scaled(scaled_source(options.fit), options);
        if (options.ranking) last_ranking = {options.dither, options.fit, std::move(imported.ranking)};
        val result = picture_of_import(imported);
        result.set("pic", bytes_of(imported.file));
        result.set("qmg", packed_file(imported.file));
        return result;
    } catch (const qmg::ImportError &e) {
        return failure(e.what());
    } catch (const std::bad_alloc &) {
        return failure("not enough memory");
    }
}

// Every palette and background, best first as auto ranks them, each with its picture.
val ranking(const std::string &dither, bool fill)
{
    qmg::ImportOptions options;
    if (!import_options(qmg::CHOOSE, qmg::CHOOSE, dither, fill, options))
        return failure("no such dither: " + dither);
    if (source.rgba.empty()) return failure("no image is open");
    try {
        const std::vector<uint8_t> &pixels = scaled_source(options.fit);
        if (last_ranking.ranked.empty() || last_ranking.dither != options.dither || last_ranking.fit != options.fit)
            last_ranking = {options.dither, options.fit,
                            qmg::rank_colours(pixels, qmg::CHOOSE, qmg::CHOOSE, options.dither)};
        const std::vector<qmg::RankedColours> &ranked = last_ranking.ranked;
        // The optimiser over 96 pictures would keep the worker from the next
        // request for seconds: the previews of best are floyd's, which it improves.
        if (options.dither == qmg::Dither::best) options.dither = qmg::Dither::floyd;
        val cells = val::array();
        for (const qmg::RankedColours &r : ranked) {
            options.palette = r.palette, options.background = r.background;
            val cell = picture_of_import(qmg::import_scaled(pixels, options));
            cell.set("error", r.error);
            cells.call<void>("push", cell);
        }
        val result = val::object();
        result.set("cells", cells);
        return result;
    } catch (const qmg::ImportError &e) {
        return failure(e.what());
    } catch (const std::bad_alloc &) {
        return failure("not enough memory");
    }
}

// Room for the first bytes of a picture file being opened.
val picture_buffer(double size)
{
    opened.assign(std::size_t(std::min<double>(size, qmg::READ_LIMIT)), 0);
    return val(emscripten::typed_memory_view(opened.size(), opened.data()));
}

// The picture file `name` of `size` bytes, its first bytes in picture_buffer:
// checked as qmg check checks it, and decoded as qmg view shows it.
val open_picture(const std::string &name, double size)
{
    qmg::FileBytes file{opened, uint64_t(size)};
    qmg::FileKind kind = qmg::file_kind(name, file);
    if (kind == qmg::FileKind::neither) {
        val result = failure("neither a picture nor a packed picture");
        result.set("neither", true);
        return result;
    }
    bool is_picture = kind == qmg::FileKind::picture;
    std::optional<qmg::Fault> fault = is_picture ? qmg::check_picture_file(file) : qmg::check_packed(file);
    qmg::Picture picture;
    if (!fault) fault = is_picture ? qmg::decode_picture_file(file, picture) : qmg::decode_packed(file, picture);
    if (fault) {
        val result = failure("offset " + std::to_string(fault->offset) + ": " + fault->what);
        result.set("offset", double(fault->offset));
        result.set("fault", fault->what);
        return result;
    }
    val result = val::object();
    result.set("kind", std::string(is_picture ? "PIC" : "QMG"));
    result.set("palette", picture.palette);
    result.set("background", picture.background);
    result.set("pixels", picture_pixels(picture));
    // What qmg pack makes of a picture file, and what qmg unpack makes of a packed one.
    if (is_picture)
        result.set("qmg", packed_file(opened));
    else
        result.set("pic", bytes_of(qmg::picture_file_bytes(picture)));
    return result;
}

}  // namespace

EMSCRIPTEN_BINDINGS(studio)
{
    emscripten::function("dithers", &dithers);
    emscripten::function("palettes", &palettes);
    emscripten::function("imageSizeFault", &image_size_fault);
    emscripten::function("imageBuffer", &image_buffer);
    emscripten::function("render", &render);
    emscripten::function("ranking", &ranking);
    emscripten::function("pictureBuffer", &picture_buffer);
    emscripten::function("openPicture", &open_picture);
}
