// stb_image_resize's code: on Linux it comes from Debian's libstb, which
// WebAssembly cannot link, so the module compiles the same header's own.
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include <stb_image_resize.h>
