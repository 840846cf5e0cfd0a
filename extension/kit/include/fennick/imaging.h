// Icons by name: the image service keeps one collection of every icon the extension
// shows, and each window gets an image list provider whose list holds the icons that
// window asked for, at the window's pixel density.
//
//   auto images = CreateImageService();
//   images->RegisterIcon("symbol-class", png);
//   auto list = images->GetImageListProvider(144);     // a window at 144 ppi
//   list->ImageList().size                             -> 24
//   list->GetImageIndex("symbol-class")                -> 0 (added on first ask)
//   images->GetImageIndex(".dfm")                      -> the desktop's icon, registered
//
// Names are compared without regard to ASCII case. Main thread only.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fennick/host/disposable.h"
#include "fennick/host/ui.h"

namespace fennick::imaging {

using TIconId = std::string;
using TImageIndex = int;

/// A window's list of icons: square icons of `size` pixels, in the order they were added.
struct TImageList {
  int size = 16;
  std::vector<TIconId> names;
  std::vector<host::Graphic> images;
};

class IImageListProvider {
public:
  virtual ~IImageListProvider() = default;
  virtual const TImageList &ImageList() const = 0;
  /// The icon's index in the list, added from the service on first ask; -1 when the
  /// service does not know the name either.
  virtual TImageIndex GetImageIndex(std::string_view name) = 0;
  /// Lists do not change once made: the answer is the empty disposable.
  virtual host::DisposableRef OnChanged(std::function<void()> handler) = 0;
};

class IImageService {
public:
  virtual ~IImageService() = default;
  /// A provider for a window of `pixels_per_inch`: icons of 16 x ppi / 96 pixels, rounded.
  virtual std::shared_ptr<IImageListProvider> GetImageListProvider(int pixels_per_inch) = 0;
  /// Adds the icon, or replaces the picture of the icon of that name (its index stays).
  /// Registrations are not undone: the answer is the empty disposable.
  virtual host::DisposableRef RegisterIcon(std::string_view icon_id, host::Graphic icon) = 0;
  virtual bool ContainsIcon(std::string_view icon_id) const = 0;
  /// The collection index of the name; a name starting with "." (a file extension) not
  /// known yet is registered with the desktop's icon of that file type. -1 otherwise.
  virtual TImageIndex GetImageIndex(std::string_view name) = 0;
  /// The picture at a collection index; null outside the collection.
  virtual const host::Graphic *Icon(TImageIndex index) const = 0;
};

std::shared_ptr<IImageService> CreateImageService();

/// The side of a window's icons: 16 x `pixels_per_inch` / 96, rounded to the nearest.
int ImageListSize(int pixels_per_inch);

} // namespace fennick::imaging
