// The structure view (a frame with the structure tree), the inert navigation path a host
// may attach to it, and the pictures of the tree's icons.
//
//   TfrmStructureView view(parent);
//   view.Initialize(provider, images);            // images must have a list
//   view.RevealActiveFile({"/p/App.dproj", "/p/Main.pas"});
//   view.TreeController()->OnSelectionChanged(...);
//
// Main thread only.
#pragma once

#include <functional>
#include <memory>

#include "corvane/components/base_form.h"
#include "fennick/host/ui.h"
#include "quillstone/structure/active_file.h"
#include "quillstone/structure/image_list_provider.h"
#include "quillstone/structure/tree_controller.h"
#include "quillstone/views/tree_view.h"

namespace quillstone::views {

using structure::TTreeController;

/// A list with a picture for every icon the structure tree names ("Project", "Package",
/// ".pas", "symbol-class", "Collapsed", "Expanded" ...), drawn for a light or a dark theme.
std::unique_ptr<structure::TNamedImageList> MakeStructureImages(bool dark);
/// The list for the IDE's theme: dark when the theming service's theme is named so.
std::unique_ptr<structure::TNamedImageList> MakeStructureImages(fennick::host::Theming *theming);

/// The path bar frame; nothing fills its path, so it stays inert.
class TfrmNavigationPath final : public corvane::components::TBaseFrame {
  Q_OBJECT

public:
  explicit TfrmNavigationPath(QWidget *parent = nullptr);
  /// What a click on an item of a segment's menu does: reveals the item's node.
  std::function<void(TStructureNode *)> OnMenuItemClick;
};

class TfrmStructureView final : public corvane::components::TBaseFrame {
  Q_OBJECT

public:
  explicit TfrmStructureView(QWidget *parent = nullptr);
  ~TfrmStructureView() override;

  /// Binds the tree to `provider` with the icons of `images`, which must have an image
  /// list (else `EAssertionFailed` "Assertion failure").
  void Initialize(std::shared_ptr<structure::ITreeDataProvider<TStructureNode>> provider,
                  std::shared_ptr<structure::IImageListProvider> images);
  /// Selects and focuses the active file's unit, or its project; nothing when the project
  /// is not in the tree.
  void RevealActiveFile(const structure::TActiveFileInfo &info);
  /// Keeps `path` (or none) and gives it the handler that reveals a menu item's node.
  void AttachNavigationPath(TfrmNavigationPath *path);

  TTreeView *tvStructure() const { return tree_; }
  /// Null before `Initialize`.
  TTreeController<TStructureNode> *TreeController() const { return controller_; }
  TfrmNavigationPath *NavigationPath() const { return path_; }
  int CollapsedIndex() const { return collapsed_; }
  int ExpandedIndex() const { return expanded_; }

private:
  TTreeView *tree_;
  TTreeController<TStructureNode> *controller_ = nullptr;
  TfrmNavigationPath *path_ = nullptr;
  int collapsed_ = -1, expanded_ = -1;
};

} // namespace quillstone::views
