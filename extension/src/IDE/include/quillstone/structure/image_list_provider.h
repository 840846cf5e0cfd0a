// The images a tree view shows, by icon name: one list per view.
//
//   TNamedImageList images;
//   images.Add("Project", png);               // index 0
//   images.GetImageIndex("project")           -> 0   (names compared without ASCII case)
//   images.GetImageIndex("NoSuchIcon")        -> -1
//
// Main thread only.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fennick/host/ui.h"
#include "language_server_protocol/enums.h"

namespace quillstone::structure {

/// A list of named, encoded images (PNG).
class TNamedImageList {
public:
  /// Adds the image, or replaces the picture of that name (its index stays); its index.
  int Add(std::string_view name, fennick::host::Graphic image);
  /// The index of the name; -1 when the list has no image of that name.
  int GetImageIndex(std::string_view name) const;
  const fennick::host::Graphic &Image(int index) const { return images_.at(index); }
  const std::string &Name(int index) const { return names_.at(index); }
  int Count() const { return static_cast<int>(images_.size()); }

private:
  std::vector<std::string> names_;
  std::vector<fennick::host::Graphic> images_;
};

/// What a view asks for its icons.
class IImageListProvider {
public:
  virtual ~IImageListProvider() = default;
  /// The view's image list; null when the provider has none.
  virtual const TNamedImageList *ImageList() const = 0;
  /// The index of the icon `name` in that list; -1 when it has none of that name.
  virtual int GetImageIndex(std::string_view name) = 0;
};

/// A provider over a list it owns (null: a provider without a list).
class TImageListProvider final : public IImageListProvider {
public:
  explicit TImageListProvider(std::unique_ptr<TNamedImageList> list) : list_(std::move(list)) {}
  const TNamedImageList *ImageList() const override { return list_.get(); }
  int GetImageIndex(std::string_view name) override {
    return list_ ? list_->GetImageIndex(name) : -1;
  }

private:
  std::unique_ptr<TNamedImageList> list_;
};

/// The icon name of a declaration's kind; empty for kinds without an icon.
std::string_view SymbolKindIconName(language_server_protocol::TSymbolKind kind);

} // namespace quillstone::structure
