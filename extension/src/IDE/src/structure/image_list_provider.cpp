#include "quillstone/structure/image_list_provider.h"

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

} // namespace quillstone::structure
