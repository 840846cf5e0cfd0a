// The tree control of the structure views: a lazy item model over a tree controller (rows
// are made when Qt asks to fetch them, which counts the children through the data
// provider) and the view that shows it with the controller's icons.
//
//   TTreeView view;
//   view.Bind(std::make_unique<TTreeController<TStructureNode>>(&view, provider, images));
//   view.expand(view.model()->index(0, 0));   // fetches the project's units
//
// Typing searches the items' captions; keys typed within 500 ms extend the search. Main
// thread only.
#pragma once

#include <QAbstractItemModel>
#include <QElapsedTimer>
#include <QIcon>
#include <QTreeView>
#include <memory>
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

private:
  TTreeItem &ItemOrRoot(const QModelIndex &index) const;

  TTreeControllerBase *controller_ = nullptr;
  std::vector<QIcon> icons_;
  std::vector<bool> inserting_;
};

class TTreeView final : public QTreeView, public ITreeControl {
  Q_OBJECT

public:
  explicit TTreeView(QWidget *parent = nullptr);
  ~TTreeView() override;

  /// Takes the controller (made over this view) and shows its items.
  void Bind(std::unique_ptr<TTreeControllerBase> controller);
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

private:
  TTreeItemModel *model_;
  std::unique_ptr<TTreeControllerBase> controller_;
  QIcon collapsed_, expanded_;
  int updates_ = 0;
  QString search_;
  QElapsedTimer last_key_;
};

} // namespace quillstone::views
