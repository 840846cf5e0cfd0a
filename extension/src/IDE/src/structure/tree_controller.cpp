/*
 * Fills a tree control lazily from a data provider. CountChildren creates blank items for one
 * level, and Init asks the provider for an item's element and data when they are first needed.
 * Both record their work in flags on the item, so repeated calls return early. root_ is internal
 * and is passed to the control as null.
 */
#include "quillstone/structure/tree_controller.h"

namespace quillstone::structure {

TTreeItem &TTreeControllerBase::Init(TTreeItem &item) {
  if (item.Initialized)
    return item;
  // CountChildren runs Init on an item before creating its children, so the parent's element is
  // known here.
  void *parent = item.Parent ? item.Parent->Data.Element : nullptr;
  void *element = ProviderChild(parent, item.Index);
  uint8_t states = 0;
  TNodeData data;
  ProviderInitNode(element, data, states);
  item.Data = std::move(data);
  item.States = states;
  item.Initialized = true;
  return item;
}

bool TTreeControllerBase::CountChildren(TTreeItem &item) {
  if (item.ChildrenCounted)
    return true;
  Init(item);
  int count = ProviderChildCount(item.Data.Element);
  // A negative count leaves ChildrenCounted false, so the next call asks the provider again.
  if (count < 0)
    return false;
  TTreeItem *parent = &item == &root_ ? nullptr : &item;
  control_->BeginInsertChildren(parent, count);
  item.Children.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    auto child = std::make_unique<TTreeItem>();
    child->Parent = &item;
    child->Index = i;
    item.Children.push_back(std::move(child));
  }
  item.ChildrenCounted = true;
  if (count == 0)
    item.States &= static_cast<uint8_t>(~isHasChildren);
  control_->EndInsertChildren();
  return true;
}

int TTreeControllerBase::ImageIndex(TTreeItem &item) {
  Init(item);
  if (!images_ || !images_->ImageList())
    return -1;
  return images_->GetImageIndex(item.Data.IconId);
}

void TTreeControllerBase::FocusChanged(TTreeItem *item) {
  SetSelection(item ? Init(*item).Data.Element : nullptr);
  if (on_selection_changed_)
    on_selection_changed_(*this);
}

TTreeItem *TTreeControllerBase::FindChildItem(TTreeItem *parent, void *element) {
  TTreeItem &container = parent ? *parent : root_;
  if (!CountChildren(container))
    return nullptr;
  for (auto &child : container.Children)
    if (Init(*child).Data.Element == element)
      return child.get();
  return nullptr;
}

void TTreeControllerBase::RevealItem(TTreeItem *item, TRevealOptions options) {
  control_->BeginUpdate();
  // The destructor pairs EndUpdate with BeginUpdate even if a call below throws.
  struct End {
    ITreeControl *control;
    ~End() { control->EndUpdate(); }
  } end{control_};
  control_->ClearSelection();
  if (options & roSelect)
    control_->SelectItem(item);
  if (options & roFocus)
    control_->FocusItem(item);
  // Without roExpand the parent is opened instead, so that the item itself can be seen; root_ is
  // left out because it is not shown as an item.
  if (options & roExpand)
    control_->ExpandItem(item);
  else if (item->Parent && item->Parent != &root_)
    control_->ExpandItem(item->Parent);
  control_->ScrollIntoViewCentered(item);
}

} // namespace quillstone::structure
