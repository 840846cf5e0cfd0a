/*
 * Serves the embedded theme files by path, together with the licence notices and whether a theme
 * was bundled. A lookup finds the path's position in the sorted path list and uses it as the index
 * into a table built on first use.
 */
#include "quillstone/render/html_new/learn_assets.h"

#include <algorithm>
#include <string>

#include "embedded_theme.h"

namespace quillstone::render::html_new {
namespace {

struct Table {
  std::array<EmbeddedFile, kLearnAssetPaths.size()> files;
};

// Built once; the digests are the only work.
const Table &table() {
  static const Table t = [] {
    Table out;
    // The order must match kLearnAssetPaths, because `get` uses a position in that list as the
    // index here.
    const std::array<std::string_view, kLearnAssetPaths.size()> bytes = {embedded::learn_css(),
                                                                         embedded::learn_js()};
    for (size_t i = 0; i < bytes.size(); ++i)
      out.files[i] = EmbeddedFile{bytes[i], crypto::sha256(bytes[i]), std::nullopt, std::nullopt};
    return out;
  }();
  return t;
}

} // namespace

// Backslashes are turned into slashes first, so "js\index-learn.js" finds "js/index-learn.js". The
// binary search needs kLearnAssetPaths sorted by bytes; an unknown path gives no value.
std::optional<EmbeddedFile> LearnAssets::get(std::string_view path) {
  std::string key(path);
  std::replace(key.begin(), key.end(), '\\', '/');
  auto it =
      std::lower_bound(kLearnAssetPaths.begin(), kLearnAssetPaths.end(), std::string_view(key));
  if (it == kLearnAssetPaths.end() || *it != key)
    return std::nullopt;
  return table().files[size_t(it - kLearnAssetPaths.begin())];
}

std::string_view learn_licence_notices() { return embedded::licences(); }

bool learn_assets_bundled() { return embedded::bundled(); }

} // namespace quillstone::render::html_new
