/*
 * Converts between compressed image bytes and Picture, whose pixels are rows of four-byte RGBA.
 * Both directions work purely in memory and report failure through the result: a null picture from
 * decoding, an empty vector from encoding. Neither function keeps state between calls.
 */
#include "platform/http/picture.h"

#include <limits>

// Private copies of the stb codecs: static linkage keeps them from meeting any other
// unit's copy, and only the two formats we read are compiled in.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#define STBI_MAX_DIMENSIONS 8192
#include <stb_image.h>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb_image_write.h>

namespace Kesto {

// Stops the build if the decoder's size limit and the one EncodeJpeg checks drift apart.
static_assert(kMaxPictureSide == STBI_MAX_DIMENSIONS);

PictureRef DecodePicture(std::span<const uint8_t> bytes) {
    // The decoder takes its length as an int, so a larger buffer is refused before the cast.
    if (bytes.empty() || bytes.size() > static_cast<size_t>(std::numeric_limits<int>::max())) return nullptr;
    int w = 0, h = 0, channels = 0;
    // Asking for RGBA gives four bytes a pixel whatever the source holds: a 2 by 3 picture yields
    // 24 bytes.
    stbi_uc* pixels =
        stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &channels, STBI_rgb_alpha);
    if (!pixels) return nullptr;
    auto picture = std::make_shared<Picture>();
    picture->width = w;
    picture->height = h;
    picture->rgba.assign(pixels, pixels + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    stbi_image_free(pixels);
    return picture;
}

namespace {

// The encoder delivers its output in pieces, so each call must append.
void AppendBytes(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    const auto* p = static_cast<const uint8_t*>(data);
    out->insert(out->end(), p, p + size);
}

}  // namespace

std::vector<uint8_t> EncodeJpeg(const Picture& picture, int quality) {
    std::vector<uint8_t> out;
    if (!picture.Valid() || picture.width > kMaxPictureSide || picture.height > kMaxPictureSide) return out;
    if (!stbi_write_jpg_to_func(AppendBytes, &out, picture.width, picture.height, 4, picture.rgba.data(), quality)) {
        // Drops the partial output, so callers can take a non-empty result as a complete JPEG.
        out.clear();
    }
    return out;
}

}  // namespace Kesto
