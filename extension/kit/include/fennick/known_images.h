// The icons the extension's trees and lists show by name: the IDE's own pictures of
// projects, folders and file types, the product's common icons and its symbol icons in a
// light and a dark set, and the icon of each symbol kind.
//
//   InitializeIcons(*images, theming->IsLightTheme(), sets);
//   images->ContainsIcon("symbol-class")                   -> true
//   SymbolKindIconName(TSymbolKind::skConstructor)         -> "symbol-method"
#pragma once

#include <array>
#include <string_view>
#include <vector>

#include "fennick/host/ui.h"
#include "fennick/imaging.h"
#include "language_server_protocol/enums.h"

namespace fennick::known_images {

/// A name of ours and the IDE picture registered under it.
struct TIdeImageRow {
  std::string_view name;
  std::string_view ide_image;
};
extern const std::array<TIdeImageRow, 18> kIdeImages;

/// A symbol icon's name and its position in the product's symbol icon sets.
struct TSymbolIconRow {
  std::string_view name;
  int index;
};
extern const std::array<TSymbolIconRow, 24> kSymbolIcons;

/// The product's pictures: the common icons (collapsed, expanded) and the symbol icons,
/// each in a light and a dark set, in the positions the tables name.
struct TKnownImageSets {
  std::vector<host::Graphic> CommonIconsLight, CommonIconsDark;
  std::vector<host::Graphic> SymbolIconsLight, SymbolIconsDark;
};

/// Registers the IDE's pictures of `kIdeImages` that the IDE has, "Collapsed" and
/// "Expanded", and the symbol icons of `kSymbolIcons`, from the light or the dark sets.
/// A position a set does not have is skipped.
void InitializeIcons(imaging::IImageService &service, bool light_theme,
                     const TKnownImageSets &sets);

/// The icon of a symbol kind; empty for a kind without one.
std::string_view SymbolKindIconName(language_server_protocol::TSymbolKind kind);

} // namespace fennick::known_images
