/*
 * Turns image references into a list of files to copy, one per target, in order of first
 * appearance. References with an empty side, or whose source and target are equal, need no copy
 * and are skipped.
 */
#include "quillstone/docgen/resources.h"

#include <absl/container/flat_hash_set.h>

namespace quillstone::docgen {

std::vector<Resource> collect_resources(std::span<const kestrine::analysis::ImageRef> images) {
  std::vector<Resource> resources;
  // The views point into `images`, which outlives this set.
  absl::flat_hash_set<std::string_view> seen;
  seen.reserve(images.size());
  for (const kestrine::analysis::ImageRef &image : images) {
    if (image.target.empty() || image.source.empty() || image.target == image.source)
      continue;
    auto [it, inserted] = seen.insert(image.target);
    if (!inserted)
      continue; // named again: the first naming's copy serves every page
    resources.push_back(Resource{image.source, image.target});
  }
  return resources;
}

} // namespace quillstone::docgen
