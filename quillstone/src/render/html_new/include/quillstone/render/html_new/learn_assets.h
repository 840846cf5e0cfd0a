// The files the learn theme carries inside the program: its stylesheet, its client
// script (both bundled from npm packages at build time) and the licence notices of the
// packages they were bundled from.
//
//   LearnAssets::get("css\\learn.css")->bytes.size()   -> the stylesheet's size
//   LearnAssets::get("js/missing.js")                  -> none
//   learn_licence_notices()                            -> "Prism (prismjs 1.30.0)\r\n..."
//
// The bytes live in the program's read-only data for its whole run; lookups do not
// allocate except the first, which computes the digests once.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "quillstone/render/embedded_file.h"

namespace quillstone::render::html_new {

/// A file carried inside the program; its times are unknown for the learn theme.
using render::EmbeddedFile;

/// The theme files below "static", in table (path) order.
inline constexpr std::array<std::string_view, 2> kLearnAssetPaths = {"css/learn.css",
                                                                     "js/index-learn.js"};

namespace LearnAssets {
/// The file at `path` ("/" or "\" as separators), or none.
std::optional<EmbeddedFile> get(std::string_view path);
} // namespace LearnAssets

/// The text of "THIRD-PARTY-LICENSES.txt": the notices of the packages in the two files.
std::string_view learn_licence_notices();

/// Whether the two theme files were bundled from the npm packages; false in a build
/// made without node_modules, whose files are only our own stylesheet and a stub script.
bool learn_assets_bundled();

} // namespace quillstone::render::html_new
