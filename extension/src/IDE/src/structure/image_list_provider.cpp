#include "quillstone/structure/image_list_provider.h"

#include "fennick/known_images.h"
#include "support/ascii.h"

namespace quillstone::structure {

using language_server_protocol::TSymbolKind;

int TNamedImageList::Add(std::string_view name, fennick::host::Graphic image) {
  int index = GetImageIndex(name);
  if (index >= 0) {
    images_[index] = std::move(image);
    return index;
  }
  names_.emplace_back(name);
  images_.push_back(std::move(image));
  return Count() - 1;
}

int TNamedImageList::GetImageIndex(std::string_view name) const {
  for (size_t i = 0; i < names_.size(); ++i)
    if (kestrine::ascii_iequals(names_[i], name))
      return static_cast<int>(i);
  return -1;
}

std::string_view SymbolKindIconName(TSymbolKind kind) {
  // The kit's table of the known images is the one the image service is filled from.
  return fennick::known_images::SymbolKindIconName(kind);
}

} // namespace quillstone::structure
