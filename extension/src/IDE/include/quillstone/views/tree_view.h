// The tree control of the structure views: a lazy item model over a tree controller (rows
// are made when Qt asks to fetch them, which counts the children through the data
// provider) and the view that shows it with the controller's icons.
//
//   TTreeView view;
//   view.Bind(std::make_unique<TTreeController<TStructureNode>>(&view, provider, images));
//   view.expand(view.model()->index(0, 0));   // fetches the project's units
//
// A unit whose children got no count (the server did not answer in time) folds back and
// is asked again only when it is expanded anew, not by every layout Qt makes of the
// expanded items. Typing searches the items' captions; keys typed within 500 ms extend the search.
// Main thread only.
#pragma once

#include <QAbstractItemModel>
#include <QElapsedTimer>
#include <QIcon>
#include <QTreeView>
#include <memory>
#include <unordered_set>
#include <vector>

#include "quillstone/structure/structure_tree.h"
#include "quillstone/structure/tree_controller.h"

namespace quillstone::views {

using structure::ITreeControl;
using structure::TStructureNode;
using structure::TTreeControllerBase;
using structure::TTreeItem;

/// The time within which typed keys extend one incremental search.
inline constexpr int kIncrementalSearchMs = 500;

class TTreeItemModel final : public QAbstractItemModel {
  Q_OBJECT

public:
  explicit TTreeItemModel(QObject *parent = nullptr) : QAbstractItemModel(parent) {}
  void SetController(TTreeControllerBase *controller);
  TTreeControllerBase *Controller() const { return controller_; }
  /// The icons by image index of the controller's list.
  void SetIcons(std::vector<QIcon> icons) { icons_ = std::move(icons); }

  static TTreeItem *ItemOf(const QModelIndex &index) {
    return static_cast<TTreeItem *>(index.internalPointer());
  }
  QModelIndex IndexOf(TTreeItem *item) const;

  QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
  QModelIndex parent(const QModelIndex &child) const override;
  int rowCount(const QModelIndex &parent = {}) const override;
  int columnCount(const QModelIndex &parent = {}) const override;
  bool hasChildren(const QModelIndex &parent = {}) const override;
  bool canFetchMore(const QModelIndex &parent) const override;
  void fetchMore(const QModelIndex &parent) override;
  QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex &index) const override;

  void BeginInsert(TTreeItem *parent, int count);
  void EndInsert();
  /// Whether the item's last fetch got no count (no answer in time, or a failure); such an
  /// item is not fetched again until `ForgetUnanswered`.
  bool Unanswered(const QModelIndex &index) const;
  void ForgetUnanswered(const QModelIndex &index);

signals:
  /// A fetch of the item's children got no count.
  void ChildrenUnanswered(const QPersistentModelIndex &index);

private:
  TTreeItem &ItemOrRoot(const QModelIndex &index) const;

  TTreeControllerBase *controller_ = nullptr;
  std::vector<QIcon> icons_;
  std::vector<bool> inserting_;
  std::unordered_set<const TTreeItem *> unanswered_;
};

class TTreeView final : public QTreeView, public ITreeControl {
  Q_OBJECT

public:
  explicit TTreeView(QWidget *parent = nullptr);
  ~TTreeView() override;

  /// Takes the controller (made over this view) and shows its items.
  void Bind(std::unique_ptr<TTreeControllerBase> controller);
  /// Shows no tree and frees the bound controller. A controller that will replace the
  /// bound one is made after this: making it already fills its root through this view.
  void Unbind();
  TTreeControllerBase *Controller() const { return controller_.get(); }
  TTreeItemModel *ItemModel() const { return model_; }
  /// The branch pictures; null icons keep the style's own.
  void SetBranchIcons(QIcon collapsed, QIcon expanded);
  /// The elements of the selected items, in selection order.
  std::vector<TStructureNode *> SelectedElements() const;

  void BeginInsertChildren(TTreeItem *parent, int count) override;
  void EndInsertChildren() override;
  void BeginUpdate() override;
  void EndUpdate() override;
  void ClearSelection() override;
  void SelectItem(TTreeItem *item) override;
  void FocusItem(TTreeItem *item) override;
  void ExpandItem(TTreeItem *item) override;
  void ScrollIntoViewCentered(TTreeItem *item) override;

  void keyboardSearch(const QString &search) override;

protected:
  void drawBranches(QPainter *painter, const QRect &rect, const QModelIndex &index) const override;
  bool viewportEvent(QEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;
  void focusInEvent(QFocusEvent *event) override;

private:
  // Qt makes a clicked item current before it selects it: the controller hears of the
  // focus change once the press (or key) has been handled, with the selection in place.
  template <class Handle> void DeliverFocusAfter(Handle handle);
  void NotifyFocus(const QModelIndex &current);

  TTreeItemModel *model_;
  std::unique_ptr<TTreeControllerBase> controller_;
  QIcon collapsed_, expanded_;
  int updates_ = 0;
  QString search_;
  QElapsedTimer last_key_;
  bool in_input_ = false;
  bool focus_pending_ = false;
  bool taking_focus_ = false;
};

} // namespace quillstone::views
