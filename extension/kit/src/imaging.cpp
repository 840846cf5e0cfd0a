/*
 * Keeps one registry of named images and hands out lists for a given pixel density that fill on
 * demand. A provider searches its own list, then asks the shared service, which may fetch a file
 * type icon from the host, and copies the picture into its list. Service and provider number their
 * images separately, so an index is valid only with the object that gave it.
 */
#include "fennick/imaging.h"

#include "fennick/disposing.h"
#include "fennick/host/host.h"
#include "support/ascii.h"

namespace fennick::imaging {

// Scales 16 pixels at 96 per inch and adds half the divisor to round to the nearest. At 100 per
// inch, 1648 / 96 gives 17, where plain division would give 16.
int ImageListSize(int pixels_per_inch) { return (16 * pixels_per_inch + 48) / 96; }

namespace {

class TImageService;

class TVirtualImageListProvider final : public IImageListProvider {
public:
  TVirtualImageListProvider(std::shared_ptr<TImageService> service, int size)
      : service_(std::move(service)) {
    list_.size = size;
  }
  const TImageList &ImageList() const override { return list_; }
  TImageIndex GetImageIndex(std::string_view name) override;
  host::DisposableRef OnChanged(std::function<void()>) override {
    return disposing::EmptyDisposable();
  }

private:
  std::shared_ptr<TImageService> service_;
  TImageList list_;
};

class TImageService final : public IImageService,
                            public std::enable_shared_from_this<TImageService> {
public:
  std::shared_ptr<IImageListProvider> GetImageListProvider(int pixels_per_inch) override {
    // `shared_from_this` needs the service to be owned by a shared pointer already, which
    // `CreateImageService` sees to. Each provider then keeps the service alive.
    return std::make_shared<TVirtualImageListProvider>(shared_from_this(),
                                                       ImageListSize(pixels_per_inch));
  }

  host::DisposableRef RegisterIcon(std::string_view icon_id, host::Graphic icon) override {
    TImageIndex index = Find(icon_id);
    if (index < 0) {
      names_.emplace_back(icon_id);
      images_.push_back(std::move(icon));
    } else {
      // Replacing in place keeps indices already handed out valid. `names_` and `images_` run in
      // parallel, so a new icon must be appended to both.
      images_[index] = std::move(icon);
    }
    return disposing::EmptyDisposable();
  }

  bool ContainsIcon(std::string_view icon_id) const override { return Find(icon_id) >= 0; }

  TImageIndex GetImageIndex(std::string_view name) override {
    TImageIndex index = Find(name);
    // Just an unknown name with a dot and at least one more character, such as `.txt`, goes on to
    // the host.
    if (index >= 0 || name.size() < 2 || name[0] != '.')
      return index;
    host::Host *ide = host::IdeServices();
    host::Images *images = ide ? ide->images() : nullptr;
    std::optional<host::Graphic> icon = images ? images->file_type_icon(name) : std::nullopt;
    if (!icon)
      return -1;
    // Stored under the extension, so the next request is answered without the host.
    RegisterIcon(name, std::move(*icon));
    return Find(name);
  }

  const host::Graphic *Icon(TImageIndex index) const override {
    // Points into a vector: a later `RegisterIcon` may move the pictures, so use or copy the
    // result at once.
    return index >= 0 && size_t(index) < images_.size() ? &images_[index] : nullptr;
  }

private:
  TImageIndex Find(std::string_view name) const {
    for (size_t i = 0; i < names_.size(); ++i)
      if (kestrine::ascii_iequals(names_[i], name))
        return TImageIndex(i);
    return -1;
  }

  std::vector<TIconId> names_;
  std::vector<host::Graphic> images_;
};

TImageIndex TVirtualImageListProvider::GetImageIndex(std::string_view name) {
  for (size_t i = 0; i < list_.names.size(); ++i)
    if (kestrine::ascii_iequals(list_.names[i], name))
      return TImageIndex(i);
  TImageIndex index = service_->GetImageIndex(name);
  if (index < 0)
    return -1;
  list_.names.emplace_back(name);
  list_.images.push_back(*service_->Icon(index));
  return TImageIndex(list_.names.size() - 1);
}

} // namespace

std::shared_ptr<IImageService> CreateImageService() { return std::make_shared<TImageService>(); }

} // namespace fennick::imaging
