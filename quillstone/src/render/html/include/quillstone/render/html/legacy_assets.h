// The 173 files of the classic theme, carried inside the program and written below
// "themes/legacy/" of every classic site: the frame and page scripts, the tree and tab
// widgets (jQuery, jQuery UI, the tree widget), the stylesheets and the icons.
//
//   LegacyAssets::get("css\\dynatree\\icons.gif")   -> the tree's icon strip
//   LegacyAssets::get("CSS/reset.css")              -> none (paths match byte for byte)
//   write_theme_assets("themes/legacy", mkdir, write, &interrupt)
//     -> themes/legacy/css/compact.css ... themes/legacy/js/splitter.js
//
// The table is sorted by path in byte order and generated at build time from the npm
// packages, our own files and the icons drawn from an npm icon set; each entry keeps the
// SHA-256 of its bytes and the time the built file was last modified.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string_view>

#include "support/error.h"
#include "quillstone/docgen/interrupt_flag.h"
#include "quillstone/render/embedded_file.h"

namespace quillstone::render::html {

inline constexpr size_t kLegacyAssetCount = 173;
/// The folder below the output folder that holds the theme files.
inline constexpr std::string_view kLegacyThemeFolder = "themes/legacy";

/// The theme's paths in table (byte) order; the writer and the site's file list iterate it.
const std::array<std::string_view, kLegacyAssetCount> &legacy_asset_paths();

namespace LegacyAssets {
/// The entry at `path`, with "\" read as "/", or none. Does not allocate but for the
/// path's copy; the bytes are a view on the program's own data.
std::optional<EmbeddedFile> get(std::string_view path);
} // namespace LegacyAssets

/// The licence notices of the npm packages the theme files come from.
std::string_view legacy_licence_notices();

/// Makes a folder and its missing parents.
using CreateDirAll = std::function<kestrine::Result<void>(std::string_view path)>;
/// Writes a whole file.
using WriteFile =
    std::function<kestrine::Result<void>(std::string_view path, std::string_view bytes)>;

/// Writes every theme file below `base` ("<base>/<path>"), in table order: the parent
/// folder first, then the bytes. Stops at the first error and returns it unchanged, or
/// with `canceled()` when `interrupt` is set before a file; files written stay.
kestrine::Result<void> write_theme_assets(std::string_view base, const CreateDirAll &create_dir_all,
                                          const WriteFile &write,
                                          const docgen::InterruptFlag *interrupt);

} // namespace quillstone::render::html
