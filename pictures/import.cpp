// Import: an image's pixels made into a picture.
#include "pictures/import.h"

#include "pictures/picture_file.h"

namespace qmg {

// The caller's `image` is a copy of its own or moved in, so clearing it here cannot change the
// caller's.
ImportedPicture import_pixels(Image image, const ImportOptions &options)
{
    std::vector<uint8_t> pixels = scale_to_picture(image, options.fit, options.threads, options.run);
    // At IMAGE_PIXELS_MAX this lets go of 200 million bytes before the colour search starts.
    image = Image{};
    return import_scaled(pixels, options);
}

ImportedPicture import_scaled(const std::vector<uint8_t> &pixels, const ImportOptions &options)
{
    ImportedPicture result;
    result.picture = choose_colours(pixels, options.palette, options.background, options.dither, options.threads,
                                    options.run, options.ranking ? &result.ranking : nullptr);
    // Takes the palette and background from the result, since those in `options` may still be
    // CHOOSE.
    result.file = painted_picture_file(
        picture_of_values(result.picture.values, result.picture.palette, result.picture.background));
    return result;
}

}  // namespace qmg
