// Binds a tree control to an `ITreeDataProvider<T>`: the controller keeps the control's
// items (made when the control first needs them, counted when first expanded), answers
// their texts and icons, tracks the focused element and reveals an element on request.
//
//   TTreeController<TStructureNode> controller(&control, provider, images);
//   controller.OnSelectionChanged([](TTreeControllerBase&) { ... });
//   controller.Reveal(unit->FindNodeById("Spring.TNullable"), {roSelect, roFocus});
//
// The control (a Qt view, a test's fake) implements `ITreeControl`. Main thread only.
#pragma once

#include <cmath>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

#include "fennick/disposing.h"
#include "quillstone/structure/image_list_provider.h"
#include "quillstone/structure/structure_tree.h"

namespace quillstone::structure {

enum TRevealOption : uint8_t { roSelect = 1, roFocus = 2, roExpand = 4 };
using TRevealOptions = uint8_t;

/// One item of the control.
struct TTreeItem {
  TTreeItem *Parent = nullptr;
  int Index = 0; ///< among the parent's children
  bool Initialized = false;
  bool ChildrenCounted = false;
  uint8_t States = 0;
  TNodeData Data;
  std::vector<std::unique_ptr<TTreeItem>> Children; ///< made when counted

  bool HasChildren() const { return (States & isHasChildren) != 0; }
};

/// What the controller asks of the control it drives.
class ITreeControl {
public:
  virtual ~ITreeControl() = default;
  /// `count` children of `parent` (null: the root) are about to be made / were made.
  virtual void BeginInsertChildren(TTreeItem *parent, int count) = 0;
  virtual void EndInsertChildren() = 0;
  virtual void BeginUpdate() = 0;
  virtual void EndUpdate() = 0;
  virtual void ClearSelection() = 0;
  virtual void SelectItem(TTreeItem *item) = 0;
  /// Makes `item` the focused item; the control then calls `FocusChanged`.
  virtual void FocusItem(TTreeItem *item) = 0;
  virtual void ExpandItem(TTreeItem *item) = 0;
  /// Scrolls vertically so that `item` stands in the middle; no horizontal scrolling.
  virtual void ScrollIntoViewCentered(TTreeItem *item) = 0;
};

/// The part of a controller that does not depend on the element type.
class TTreeControllerBase {
public:
  using SelectionHandler = std::function<void(TTreeControllerBase &sender)>;
  virtual ~TTreeControllerBase() = default;

  TTreeItem &Root() { return root_; }
  /// The item's data, initialising it first.
  TTreeItem &Init(TTreeItem &item);
  /// The item's children, counting them first (-1 from the provider: not counted yet);
  /// whether they are counted now.
  bool CountChildren(TTreeItem &item);
  /// The image index of the item's icon in the view's list; -1 when the view has none.
  int ImageIndex(TTreeItem &item);
  /// Called by the control when its focused item changed (null: none).
  void FocusChanged(TTreeItem *item);
  /// Makes `handler` the one selection handler (replacing an earlier one); the answer is
  /// the shared empty disposable, so disposing it leaves the handler in place.
  fennick::host::DisposableRef OnSelectionChanged(SelectionHandler handler) {
    on_selection_changed_ = std::move(handler);
    return fennick::disposing::EmptyDisposable();
  }
  IImageListProvider *Images() const { return images_.get(); }

protected:
  TTreeControllerBase(ITreeControl *control, std::shared_ptr<IImageListProvider> images)
      : control_(control), images_(std::move(images)) {}
  virtual int ProviderChildCount(void *element) = 0;
  virtual void *ProviderChild(void *element, int index) = 0;
  virtual void ProviderInitNode(void *element, TNodeData &data, uint8_t &states) = 0;
  virtual void SetSelection(void *element) = 0;
  // The item of `element` whose parent item is `parent` (null: the root), walking and
  // initialising the parent's children; null when none shows it.
  TTreeItem *FindChildItem(TTreeItem *parent, void *element);
  void RevealItem(TTreeItem *item, TRevealOptions options);

  ITreeControl *control_;
  std::shared_ptr<IImageListProvider> images_;
  TTreeItem root_;
  SelectionHandler on_selection_changed_;
};

template <class T> class TTreeController final : public TTreeControllerBase {
public:
  /// Counts the root's items at once; subscribes to the provider's changes.
  TTreeController(ITreeControl *control, std::shared_ptr<ITreeDataProvider<T>> provider,
                  std::shared_ptr<IImageListProvider> images)
      : TTreeControllerBase(control, std::move(images)), provider_(std::move(provider)) {
    root_.Initialized = true;
    root_.States = isHasChildren;
    CountChildren(root_);
    changed_ = provider_->OnChange([](T *) {});
  }
  ~TTreeController() override {
    if (changed_)
      changed_->Dispose();
  }

  const std::vector<T *> &Selection() const { return selection_; }
  const std::shared_ptr<ITreeDataProvider<T>> &DataProvider() const { return provider_; }
  static T *ElementOf(const TTreeItem &item) { return static_cast<T *>(item.Data.Element); }

  /// The item showing `element`, made and initialised on the way; null when none does.
  TTreeItem *FindItem(T *element) {
    if (!element)
      return nullptr;
    T *parent = provider_->GetParent(element);
    TTreeItem *parent_item = parent ? FindItem(parent) : nullptr;
    if (parent && !parent_item) {
      // A parent that is not shown (the hidden project group) stands for the root.
      if (provider_->GetParent(parent))
        return nullptr;
    }
    return FindChildItem(parent_item, element);
  }
  void Reveal(T *element) { Reveal(element, roSelect); }
  /// Selects, focuses and expands the element's item as `options` say (without
  /// `roExpand`, its parent is expanded) and scrolls it to the middle of the view.
  void Reveal(T *element, TRevealOptions options) {
    if (TTreeItem *item = FindItem(element))
      RevealItem(item, options);
  }

private:
  int ProviderChildCount(void *element) override {
    return provider_->GetChildCount(static_cast<T *>(element));
  }
  void *ProviderChild(void *element, int index) override {
    return provider_->GetChild(static_cast<T *>(element), index);
  }
  void ProviderInitNode(void *element, TNodeData &data, uint8_t &states) override {
    provider_->InitNode(static_cast<T *>(element), data, states);
  }
  void SetSelection(void *element) override { selection_.assign(1, static_cast<T *>(element)); }

  std::shared_ptr<ITreeDataProvider<T>> provider_;
  fennick::host::DisposableRef changed_;
  std::vector<T *> selection_;
};

} // namespace quillstone::structure
