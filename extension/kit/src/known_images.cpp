/*
 * Fills an image service with named icons and maps symbol kinds to some of those names. The first
 * group of pictures comes from the host by path, the others from the caller's light or dark sets
 * by position. A picture that is not available is skipped, so a name can stay unregistered. The
 * names returned by `SymbolKindIconName` must match rows of `kSymbolIcons`.
 */
#include "fennick/known_images.h"

#include "fennick/host/host.h"

namespace fennick::known_images {

using language_server_protocol::TSymbolKind;

// The first column is the name used for lookups, the second the path asked of the host. Names that
// begin with a dot are file extensions: once registered, they are found by
// `TImageService::GetImageIndex` before it turns to the host's file type icons. The size is
// written out, so a new row needs a larger number, and too large a number would add rows with
// empty names.
const std::array<TIdeImageRow, 18> kIdeImages = {{
    {"ProjectGroup", "ProjectManagerTree\\ProjectGroup"},
    {"Folder", "ProjectManagerTree\\Folder"},
    {"FolderExpanded", "ProjectManagerTree\\FolderOpened"},
    {"Project", "ProjectManagerTree\\Application"},
    {"Package", "ProjectManagerTree\\PackageProject"},
    {"PackageDesigntime", "ProjectManagerTree\\DesignPackage"},
    {"PackageDesigntimeInstalled", "ProjectManagerTree\\DesignPackageInst"},
    {"Component", "Components\\Component"},
    {"FormComponent", "Components\\Form"},
    {"PascalFile", "ProjectFileTypes\\UnitDelphi"},
    {".pas", "ProjectFileTypes\\UnitDelphi"},
    {"ModuleWithForm", "ProjectFileTypes\\FormGroup"},
    {"Form", "ProjectFileTypes\\FormDFM"},
    {".rc", "ProjectFileTypes\\UnitCBuilder"},
    {".ridl", "ProjectFileTypes\\TypeLibrary"},
    {".html", "ProjectFileTypes\\HTMLPage"},
    {".cpp", "ProjectFileTypes\\UnitCBuilder"},
    {".h", "ProjectFileTypes\\UnitCBuilderHeader"},
}};

// Position 9 of the sets is not used.
const std::array<TSymbolIconRow, 24> kSymbolIcons = {{
    {"symbol-array", 0},       {"symbol-boolean", 1},    {"symbol-class", 2},
    {"symbol-color", 3},       {"symbol-constant", 4},   {"symbol-enum", 5},
    {"symbol-enum-member", 6}, {"symbol-event", 7},      {"symbol-field", 8},
    {"symbol-interface", 10},  {"symbol-key", 11},       {"symbol-keyword", 12},
    {"symbol-method", 13},     {"symbol-misc", 14},      {"symbol-namespace", 15},
    {"symbol-numeric", 16},    {"symbol-operator", 17},  {"symbol-parameter", 18},
    {"symbol-property", 19},   {"symbol-ruler", 20},     {"symbol-snippet", 21},
    {"symbol-string", 22},     {"symbol-structure", 23}, {"symbol-variable", 24},
}};

// Can run again for another theme: with `TImageService`, registering a known name replaces its
// picture and keeps its index.
void InitializeIcons(imaging::IImageService &service, bool light_theme,
                     const TKnownImageSets &sets) {
  host::Host *ide = host::IdeServices();
  // Without an images service this part is skipped, and the caller's sets are still registered.
  if (host::Images *images = ide ? ide->images() : nullptr)
    for (const TIdeImageRow &row : kIdeImages)
      if (std::optional<host::Graphic> picture = images->ide_image(row.ide_image))
        service.RegisterIcon(row.name, std::move(*picture));
  const auto &common = light_theme ? sets.CommonIconsLight : sets.CommonIconsDark;
  const std::pair<std::string_view, size_t> common_rows[] = {{"Collapsed", 0}, {"Expanded", 1}};
  // The bounds check lets a short or empty set through: the positions it has are registered, the
  // rest are left out.
  for (const auto &[name, index] : common_rows)
    if (index < common.size())
      service.RegisterIcon(name, common[index]);
  const auto &symbols = light_theme ? sets.SymbolIconsLight : sets.SymbolIconsDark;
  // Uses the position stored in the row, not the row's own place, because the sets have a gap at
  // 9: `symbol-interface` is row 9 counted from 0 but takes picture 10. A set needs 25 pictures to
  // serve all 24 rows.
  for (const TSymbolIconRow &row : kSymbolIcons)
    if (size_t(row.index) < symbols.size())
      service.RegisterIcon(row.name, symbols[row.index]);
}

// Several kinds share an icon: constructors and functions use the method's, variables the field's,
// and modules the namespace's. A kind without an icon gives an empty view, which callers have to
// expect.
std::string_view SymbolKindIconName(TSymbolKind kind) {
  switch (kind) {
  case TSymbolKind::skModule:
  case TSymbolKind::skNamespace: return "symbol-namespace";
  case TSymbolKind::skClass: return "symbol-class";
  case TSymbolKind::skMethod:
  case TSymbolKind::skConstructor:
  case TSymbolKind::skFunction: return "symbol-method";
  case TSymbolKind::skProperty: return "symbol-property";
  case TSymbolKind::skField:
  case TSymbolKind::skVariable: return "symbol-field";
  case TSymbolKind::skEnum: return "symbol-enum";
  case TSymbolKind::skInterface: return "symbol-interface";
  case TSymbolKind::skConstant: return "symbol-constant";
  case TSymbolKind::skEnumMember: return "symbol-enum-member";
  case TSymbolKind::skStruct: return "symbol-structure";
  case TSymbolKind::skEvent: return "symbol-event";
  case TSymbolKind::skOperator: return "symbol-operator";
  default: return {};
  }
}

} // namespace fennick::known_images
