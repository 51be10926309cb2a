// Import: an image file made into a picture.
#include "qmg/import/import.h"

#include "qmg/import/image.h"

namespace qmg {

ImportedPicture import_image(const std::string &path, const ImportOptions &options)
{
    return import_pixels(read_image(path), options);
}

}  // namespace qmg
