/*
 * Builds the product's icons in memory as uncompressed 32-bit BMP files, with no image resource to
 * load. SquareBitmap is the one place that writes the bytes; the icon and image set functions only
 * choose sizes and colours for it. Put16 and Put32 write the header fields low byte first, as the
 * BMP format requires on any machine.
 */
#include "quillstone/product_images.h"

namespace quillstone::images {

using fennick::host::Graphic;
using fennick::host::Rgb;

namespace {

void Put16(std::vector<uint8_t> &out, uint32_t value) {
  out.push_back(uint8_t(value));
  out.push_back(uint8_t(value >> 8));
}

// The low half goes out first, so 0x11223344 is stored as 44 33 22 11.
void Put32(std::vector<uint8_t> &out, uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

/// A lighter or darker version of `color` for the other theme.
Rgb Shade(Rgb color, bool light) {
  // The light theme gets three quarters of each channel, the dark theme moves halfway to white:
  // 0x9C (156) becomes 117 or 205. The arithmetic runs in int, so c * 3 does not wrap before the
  // division.
  auto mix = [light](uint8_t c) { return uint8_t(light ? c * 3 / 4 : c + (255 - c) / 2); };
  return {mix(color.red), mix(color.green), mix(color.blue)};
}

} // namespace

// Draws a framed square inside a transparent margin. The size must not be negative; the result
// holds the whole BMP file, headers included, not just the pixels.
Graphic SquareBitmap(int size, Rgb fill, Rgb frame) {
  // Four bytes per pixel keep each row a multiple of four, so no row padding is needed. For size
  // 32 this is 4096 bytes, and 4150 with the 54 header bytes.
  const uint32_t pixels = uint32_t(size) * uint32_t(size) * 4;
  std::vector<uint8_t> data;
  data.reserve(54 + pixels);
  data.push_back('B');
  data.push_back('M');
  Put32(data, 54 + pixels);
  Put32(data, 0);
  Put32(data, 54);
  Put32(data, 40); // BITMAPINFOHEADER
  Put32(data, uint32_t(size));
  Put32(data, uint32_t(size));
  Put16(data, 1);
  Put16(data, 32);
  Put32(data, 0); // no compression
  Put32(data, pixels);
  Put32(data, 2835);
  Put32(data, 2835);
  Put32(data, 0);
  Put32(data, 0);
  // Size 32 gives a margin of 4, so the square covers 4 to 27 both ways. Below size 8 the margin
  // is 0 and the square fills the image.
  const int margin = size / 8;
  // A positive height means rows run bottom to top in a BMP. The picture is symmetric, so the loop
  // can run either way.
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      bool inside = x >= margin && x < size - margin && y >= margin && y < size - margin;
      bool edge = inside &&
                  (x == margin || x == size - margin - 1 || y == margin || y == size - margin - 1);
      Rgb color = edge ? frame : fill;
      data.push_back(color.blue);
      data.push_back(color.green);
      data.push_back(color.red);
      // Alpha alone hides the margin; its pixels still carry the fill colour.
      data.push_back(inside ? 255 : 0);
    }
  return {size, size, std::move(data)};
}

Graphic ProductIcon(int size) { return SquareBitmap(size, {0x2E, 0x6B, 0x9E}, {0x1B, 0x3A, 0x5C}); }

fennick::known_images::TKnownImageSets ProductImageSets() {
  // One hue per symbol position, in the order of the symbol table.
  static constexpr Rgb kSymbolColors[25] = {
      {0x9C, 0x6A, 0xDE}, {0x3D, 0x8F, 0xD1}, {0xE0, 0x8A, 0x2E}, {0xD1, 0x4D, 0x8A},
      {0x5A, 0x9E, 0x5A}, {0xE0, 0xA8, 0x2E}, {0x3D, 0xA8, 0xA8}, {0xD1, 0x7A, 0x3D},
      {0x3D, 0x7A, 0xD1}, {0x80, 0x80, 0x80}, {0x4D, 0xB0, 0xD1}, {0xB0, 0x8F, 0x3D},
      {0x6A, 0x6A, 0xDE}, {0x9C, 0x4D, 0xD1}, {0x8F, 0x8F, 0x8F}, {0x6A, 0x9E, 0x3D},
      {0x3D, 0x9E, 0x7A}, {0xAE, 0x6A, 0x6A}, {0x7A, 0x7A, 0xB0}, {0x4D, 0x8F, 0xB0},
      {0x9E, 0x9E, 0x3D}, {0xB0, 0x6A, 0x9E}, {0xC0, 0x5A, 0x3D}, {0x3D, 0x6A, 0x9E},
      {0x4D, 0x9E, 0xD1},
  };
  fennick::known_images::TKnownImageSets sets;
  // Each pass fills one theme's lists. Symbols are pushed in table order, so an image's index is
  // its position in kSymbolColors, and reordering the table changes which symbol gets which
  // colour.
  for (bool light : {true, false}) {
    auto &symbols = light ? sets.SymbolIconsLight : sets.SymbolIconsDark;
    for (const Rgb &color : kSymbolColors)
      symbols.push_back(SquareBitmap(32, Shade(color, light), Shade(color, !light)));
    // The first common image is a solid square and the second has a shaded fill: 0x40 becomes 48
    // on light, 0xD0 becomes 231 on dark.
    Rgb arrow = light ? Rgb{0x40, 0x40, 0x40} : Rgb{0xD0, 0xD0, 0xD0};
    auto &common = light ? sets.CommonIconsLight : sets.CommonIconsDark;
    common = {SquareBitmap(32, arrow, arrow), SquareBitmap(32, Shade(arrow, light), arrow)};
  }
  return sets;
}

} // namespace quillstone::images
