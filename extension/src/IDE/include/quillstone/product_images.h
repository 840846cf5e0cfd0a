// The product's own pictures, drawn when the extension starts rather than carried as
// files: its icon at 24 and 48 pixels, the common icons and the symbol icons in a light
// and a dark set (BMP images, 32 bits per pixel).
//
//   ProductIcon(24)        -> a 24 x 24 BMP
//   ProductImageSets()     -> 2 common and 25 symbol icons per theme
#pragma once

#include <cstdint>

#include "fennick/host/ui.h"
#include "fennick/known_images.h"

namespace quillstone::images {

/// A BMP of `size` x `size` pixels: a square of `fill` in a one-pixel frame of `frame`,
/// the rest transparent.
fennick::host::Graphic SquareBitmap(int size, fennick::host::Rgb fill, fennick::host::Rgb frame);

fennick::host::Graphic ProductIcon(int size);

fennick::known_images::TKnownImageSets ProductImageSets();

} // namespace quillstone::images
