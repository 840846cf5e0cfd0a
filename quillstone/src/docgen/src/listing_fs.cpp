#include "quillstone/docgen/listing_fs.h"

#include <algorithm>

namespace quillstone::docgen {

kestrine::Result<void> ListingFs::create_dir_all(std::string_view path) const {
  return inner_.create_dir_all(path);
}

kestrine::Result<void> ListingFs::copy(std::string_view from, std::string_view to) const {
  auto copied = inner_.copy(from, to);
  if (copied)
    list(to);
  return copied;
}

kestrine::Result<void> ListingFs::write(std::string_view path, std::string_view bytes) const {
  auto written = inner_.write(path, bytes);
  if (written)
    list(path);
  return written;
}

void ListingFs::list(std::string_view path) const {
  // The path as the layer joins it below the root, here below an empty root: "a/b.html".
  auto relative = confined_output_path("", path);
  if (!relative)
    return; // a layer that accepts such a path wrote nothing below its root
  std::lock_guard lock(mutex_);
  files_.insert(std::move(*relative));
}

std::vector<std::string> ListingFs::files() const {
  std::vector<std::string> out;
  {
    std::lock_guard lock(mutex_);
    out.assign(files_.begin(), files_.end());
  }
  std::sort(out.begin(), out.end());
  return out;
}

} // namespace quillstone::docgen
