#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/engine/picture.h"

namespace Kesto {

// Shared and immutable once made; null stands for "no picture".
using PictureRef = std::shared_ptr<const Picture>;

// Pictures larger than this on either side are refused rather than decoded.
inline constexpr int kMaxPictureSide = 8192;

// A PNG or JPEG file's bytes decoded to RGBA; null when they are neither or are damaged.
PictureRef DecodePicture(std::span<const uint8_t> bytes);
// The picture as a baseline JPEG (alpha dropped); empty on failure.
std::vector<uint8_t> EncodeJpeg(const Picture& picture, int quality = 75);

}  // namespace Kesto
