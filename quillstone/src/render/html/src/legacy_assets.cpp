/*
 * Serves the classic theme's embedded files by path and writes them below an output base. A lookup
 * is a binary search over the paths, and the index found there selects the entry, so the path
 * table must be sorted and the entry table must keep the same order. Writing goes through the
 * caller's callbacks and stops at the first failure or interrupt, without removing what it has
 * written.
 */
#include "quillstone/render/html/legacy_assets.h"

#include <algorithm>
#include <string>

#include "support/fatal.h"
#include "legacy_assets_table.h"
#include "quillstone/docgen/canceled.h"

namespace quillstone::render::html {

const std::array<std::string_view, kLegacyAssetCount> &legacy_asset_paths() {
  return embedded::kPaths;
}

std::optional<EmbeddedFile> LegacyAssets::get(std::string_view path) {
  std::string key(path);
  std::replace(key.begin(), key.end(), '\\', '/');
  const auto &paths = embedded::kPaths;
  auto it = std::lower_bound(paths.begin(), paths.end(), std::string_view(key));
  if (it == paths.end() || *it != key)
    return std::nullopt;
  const embedded::Entry &entry = embedded::kEntries[size_t(it - paths.begin())];
  return EmbeddedFile{std::string_view(entry.begin, size_t(entry.end - entry.begin)), entry.digest,
                      entry.modified, std::nullopt};
}

std::string_view legacy_licence_notices() { return embedded::licences(); }

kestrine::Result<void> write_theme_assets(std::string_view base, const CreateDirAll &create_dir_all,
                                          const WriteFile &write,
                                          const docgen::InterruptFlag *interrupt) {
  for (std::string_view path : embedded::kPaths) {
    if (docgen::interrupted(interrupt))
      return std::unexpected(docgen::canceled());
    // With the base "out" and the path "css/a.css" the target is "out/css/a.css" and the directory
    // created first is "out/css". An empty base adds no leading slash.
    std::string target(base);
    if (!target.empty())
      target += '/';
    target += path;
    if (size_t slash = target.rfind('/'); slash != std::string::npos)
      if (auto made = create_dir_all(std::string_view(target).substr(0, slash)); !made)
        return made;
    std::optional<EmbeddedFile> file = LegacyAssets::get(path);
    KESTRINE_ASSERT(file.has_value(), "a theme path is missing from the table");
    if (auto wrote = write(target, file->bytes); !wrote)
      return wrote;
  }
  return {};
}

} // namespace quillstone::render::html
