// Import: an image file made into a picture.
#include "qmg/import/import.h"

#include "qmg/import/picture_file.h"

namespace qmg {

ImportedPicture import_image(const std::string &path, const ImportOptions &options)
{
    std::vector<uint8_t> pixels;
    {
        Image image = read_image(path);  // freed once scaled
        pixels = scale_to_picture(image, options.fit, options.threads);
    }
    ImportedPicture result;
    result.picture = choose_colours(pixels, options.palette, options.background, options.dither,
                                    options.threads);
    result.file = painted_picture_file(
        picture_of_values(result.picture.values, result.picture.palette, result.picture.background));
    return result;
}

}  // namespace qmg
