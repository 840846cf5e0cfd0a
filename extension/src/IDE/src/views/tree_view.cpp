/*
 * Shows a controller's tree of items in a Qt tree view and loads each branch only when Qt fetches
 * it. The model hands out indexes that carry raw item pointers, and it remembers branches whose
 * fetch gave no count, so that the view can fold them instead of asking over and over. The view
 * owns the controller while the model only borrows it, so the model has to be detached before the
 * controller is freed. Focus changes during mouse or key input are held back and reported to the
 * controller once Qt has handled the event.
 */
#include "quillstone/views/tree_view.h"

#include <QFont>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>

#include "fennick/host/host.h"

namespace quillstone::views {

// The reset makes Qt drop its indexes, which point into the old controller's items; unanswered_
// holds the same kind of pointers and is emptied with them. A null controller leaves an empty
// model.
void TTreeItemModel::SetController(TTreeControllerBase *controller) {
  beginResetModel();
  controller_ = controller;
  unanswered_.clear();
  endResetModel();
}

// An invalid index stands for the hidden root, so controller_ must be set for it; the callers test
// that first.
TTreeItem &TTreeItemModel::ItemOrRoot(const QModelIndex &index) const {
  return index.isValid() ? *ItemOf(index) : controller_->Root();
}

// Null and the root both become the invalid index, Qt's name for the top level. The row is taken
// from item->Index, which therefore has to equal the item's position in its parent's Children, or
// the result would differ from what index() builds.
QModelIndex TTreeItemModel::IndexOf(TTreeItem *item) const {
  if (!item || !controller_ || item == &controller_->Root())
    return {};
  return createIndex(item->Index, 0, item);
}

QModelIndex TTreeItemModel::index(int row, int column, const QModelIndex &parent) const {
  if (!controller_ || column != 0 || row < 0)
    return {};
  TTreeItem &item = ItemOrRoot(parent);
  if (!item.ChildrenCounted || row >= static_cast<int>(item.Children.size()))
    return {};
  return createIndex(row, 0, item.Children[row].get());
}

QModelIndex TTreeItemModel::parent(const QModelIndex &child) const {
  if (!child.isValid())
    return {};
  return IndexOf(ItemOf(child)->Parent);
}

int TTreeItemModel::rowCount(const QModelIndex &parent) const {
  if (!controller_ || parent.column() > 0)
    return 0;
  TTreeItem &item = ItemOrRoot(parent);
  return item.ChildrenCounted ? static_cast<int>(item.Children.size()) : 0;
}

int TTreeItemModel::columnCount(const QModelIndex &) const { return 1; }

bool TTreeItemModel::hasChildren(const QModelIndex &parent) const {
  if (!controller_)
    return false;
  TTreeItem &item = ItemOrRoot(parent);
  if (item.ChildrenCounted)
    return !item.Children.empty();
  // Before a count, the item's own claim decides, so an expander can show without any child
  // loaded. If the count then turns out to be zero, the branch above takes the expander away.
  return controller_->Init(item).HasChildren();
}

bool TTreeItemModel::canFetchMore(const QModelIndex &parent) const {
  if (!controller_)
    return false;
  TTreeItem &item = ItemOrRoot(parent);
  // An unanswered item is not fetchable; otherwise a view that still shows it expanded would send
  // the request again at the next layout.
  return !item.ChildrenCounted && !unanswered_.contains(&item) &&
         controller_->Init(item).HasChildren();
}

void TTreeItemModel::fetchMore(const QModelIndex &parent) {
  if (!canFetchMore(parent))
    return;
  TTreeItem &item = ItemOrRoot(parent);
  bool counted = false;
  try {
    counted = controller_->CountChildren(item);
  } catch (...) {
    // A failed structure request: the unit stays unloaded and is asked again next time.
    fennick::host::ReportException(std::current_exception());
  }
  // Reached when CountChildren() returns false and also when it throws, since counted is still
  // false then. The persistent index follows row changes until the queued handler reads it.
  if (!counted) {
    unanswered_.insert(&item);
    emit ChildrenUnanswered(QPersistentModelIndex(parent));
  }
}

bool TTreeItemModel::Unanswered(const QModelIndex &index) const {
  return controller_ && unanswered_.contains(&ItemOrRoot(index));
}

void TTreeItemModel::ForgetUnanswered(const QModelIndex &index) {
  if (controller_)
    unanswered_.erase(&ItemOrRoot(index));
}

// Announces rows 0 to count - 1, so a count of 3 gives rows 0 to 2; this fits a parent that showed
// no rows before. Qt allows no empty insert, so a count of 0 sends nothing, and the pushed flag
// tells the matching EndInsert() whether there is an insert to close, also when calls nest.
void TTreeItemModel::BeginInsert(TTreeItem *parent, int count) {
  bool insert = controller_ && count > 0;
  if (insert)
    beginInsertRows(IndexOf(parent), 0, count - 1);
  inserting_.push_back(insert);
}

void TTreeItemModel::EndInsert() {
  bool insert = !inserting_.empty() && inserting_.back();
  if (!inserting_.empty())
    inserting_.pop_back();
  if (insert)
    endInsertRows();
}

QVariant TTreeItemModel::data(const QModelIndex &index, int role) const {
  if (!index.isValid() || !controller_)
    return {};
  TTreeItem &item = controller_->Init(*ItemOf(index));
  const structure::TNodeData &data = item.Data;
  switch (role) {
  case Qt::DisplayRole:
    return QString::fromStdString(data.Description.empty() ? data.Caption
                                                           : data.Caption + " " + data.Description);
  case Qt::ToolTipRole:
    return data.Hint.empty() ? QVariant() : QVariant(QString::fromStdString(data.Hint));
  case Qt::DecorationRole: {
    int image = controller_->ImageIndex(item);
    // An image number outside icons_, negative or past the end, leaves the row without an icon.
    if (image >= 0 && image < static_cast<int>(icons_.size()))
      return icons_[image];
    return {};
  }
  case Qt::FontRole:
    if (data.CaptionStyles) {
      // Only bold and italic are set; Qt's delegate takes the rest, such as family and size, from
      // the view's font.
      QFont font;
      font.setBold(data.CaptionStyles & structure::fsBold);
      font.setItalic(data.CaptionStyles & structure::fsItalic);
      return font;
    }
    return {};
  default: return {};
  }
}

Qt::ItemFlags TTreeItemModel::flags(const QModelIndex &index) const {
  return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

TTreeView::TTreeView(QWidget *parent) : QTreeView(parent), model_(new TTreeItemModel(this)) {
  setObjectName("tvStructure");
  setHeaderHidden(true);
  setUniformRowHeights(true);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setFrameShape(QFrame::NoFrame);
  // No scroll bars of its own (the wheel and reveals still scroll it); a host that wants
  // one turns it on, as the link dialog does for the vertical one.
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Qt sends move events without a pressed button only with tracking on, and viewportEvent() needs
  // them to hide tooltips.
  setMouseTracking(true);
  QFont tree_font("Segoe UI");
  tree_font.setPixelSize(13);
  setFont(tree_font);
  // Creates the selection model that the last connection below uses, so it has to come first.
  setModel(model_);
  // Expanding an item fetches its children at once (Qt would wait for the next layout), so
  // that a reveal or a test sees them.
  connect(this, &QTreeView::expanded, this, [this](const QModelIndex &index) {
    if (model_->canFetchMore(index))
      model_->fetchMore(index);
  });
  // An item whose fetch got no count folds back once the layout that fetched it is over
  // (unless the user folded it meanwhile); folding it makes the next expand ask again.
  connect(
      model_, &TTreeItemModel::ChildrenUnanswered, this,
      [this](const QPersistentModelIndex &index) {
        // This runs from the event queue, so by now the item may be gone, or folded and forgotten.
        if (!index.isValid() || !model_->Unanswered(index))
          return;
        if (isExpanded(index))
          collapse(index);
        model_->ForgetUnanswered(index);
      },
      Qt::QueuedConnection);
  connect(this, &QTreeView::collapsed, this,
          [this](const QModelIndex &index) { model_->ForgetUnanswered(index); });
  connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex &current) {
            if (taking_focus_)
              return; // Qt's own pick of a current item on focus-in is no move of the user
            if (in_input_)
              focus_pending_ = true;
            else
              NotifyFocus(current);
          });
}

void TTreeView::NotifyFocus(const QModelIndex &current) {
  if (controller_)
    controller_->FocusChanged(current.isValid() ? TTreeItemModel::ItemOf(current) : nullptr);
}

// Runs the handler with focus reports held back, then sends at most one, for the item that is
// current at the end. A nested call only runs its handler and leaves the report to the outer one.
template <class Handle> void TTreeView::DeliverFocusAfter(Handle handle) {
  if (in_input_) {
    handle();
    return;
  }
  in_input_ = true;
  focus_pending_ = false;
  // Clears the flag when handle() throws as well; left set, it would hold back later focus
  // reports.
  struct Reset {
    bool &flag;
    ~Reset() { flag = false; }
  } reset{in_input_};
  handle();
  // Cleared before NotifyFocus(), so that a change of current item made by the controller in reply
  // is reported directly and not left pending.
  in_input_ = false;
  if (focus_pending_) {
    focus_pending_ = false;
    NotifyFocus(currentIndex());
  }
}

void TTreeView::mousePressEvent(QMouseEvent *event) {
  DeliverFocusAfter([&] { QTreeView::mousePressEvent(event); });
}

void TTreeView::focusInEvent(QFocusEvent *event) {
  taking_focus_ = true;
  struct Reset {
    bool &flag;
    ~Reset() { flag = false; }
  } reset{taking_focus_};
  QTreeView::focusInEvent(event);
}

void TTreeView::keyPressEvent(QKeyEvent *event) {
  DeliverFocusAfter([&] { QTreeView::keyPressEvent(event); });
}

// Qt deletes the model, a child object, only in the base destructor, so it is still there to be
// detached before the controller's items go.
TTreeView::~TTreeView() {
  model_->SetController(nullptr);
  controller_.reset();
}

void TTreeView::Unbind() {
  // The model lets go first: the old controller's items die with it.
  model_->SetController(nullptr);
  controller_.reset();
}

// The controller must not be null, as it is used right after the move; Unbind() is the way to have
// none.
void TTreeView::Bind(std::unique_ptr<TTreeControllerBase> controller) {
  if (controller_ && controller_ != controller) {
    model_->SetController(nullptr);
    controller_.reset();
  }
  controller_ = std::move(controller);
  std::vector<QIcon> icons;
  if (structure::IImageListProvider *images = controller_->Images())
    if (const structure::TNamedImageList *list = images->ImageList())
      for (int i = 0; i < list->Count(); ++i) {
        const fennick::host::Graphic &graphic = list->Image(i);
        QPixmap pixmap;
        pixmap.loadFromData(graphic.data.data(), static_cast<uint>(graphic.data.size()));
        // An image that can't be decoded still takes its place as an empty pixmap, so that later
        // positions keep matching ImageIndex().
        icons.emplace_back(pixmap);
      }
  model_->SetIcons(std::move(icons));
  model_->SetController(controller_.get());
}

void TTreeView::SetBranchIcons(QIcon collapsed, QIcon expanded) {
  collapsed_ = std::move(collapsed);
  expanded_ = std::move(expanded);
  viewport()->update();
}

std::vector<TStructureNode *> TTreeView::SelectedElements() const {
  std::vector<TStructureNode *> elements;
  for (const QModelIndex &index : selectionModel()->selectedRows())
    elements.push_back(static_cast<TStructureNode *>(TTreeItemModel::ItemOf(index)->Data.Element));
  return elements;
}

void TTreeView::BeginInsertChildren(TTreeItem *parent, int count) {
  model_->BeginInsert(parent, count);
}
void TTreeView::EndInsertChildren() { model_->EndInsert(); }

// Calls nest, and only the outermost pair switches painting, so each BeginUpdate() needs exactly
// one EndUpdate().
void TTreeView::BeginUpdate() {
  if (updates_++ == 0)
    setUpdatesEnabled(false);
}

void TTreeView::EndUpdate() {
  if (--updates_ == 0)
    setUpdatesEnabled(true);
}

void TTreeView::ClearSelection() { selectionModel()->clearSelection(); }

// Adds to the selection: Qt's single selection mode governs user input, not calls on the selection
// model, so an earlier selection stays until ClearSelection().
void TTreeView::SelectItem(TTreeItem *item) {
  selectionModel()->select(model_->IndexOf(item), QItemSelectionModel::Select);
}

void TTreeView::FocusItem(TTreeItem *item) {
  selectionModel()->setCurrentIndex(model_->IndexOf(item), QItemSelectionModel::NoUpdate);
}

// Collects the item and its ancestors below the root, then expands from the outside in: for A > B
// > C it opens A, B and then C. A null item does nothing.
void TTreeView::ExpandItem(TTreeItem *item) {
  std::vector<TTreeItem *> chain;
  for (TTreeItem *at = item; at && at != &controller_->Root(); at = at->Parent)
    chain.push_back(at);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    expand(model_->IndexOf(*it));
}

void TTreeView::ScrollIntoViewCentered(TTreeItem *item) {
  // scrollTo() may also move sideways, so the horizontal position is put back afterwards.
  int horizontal = horizontalScrollBar()->value();
  scrollTo(model_->IndexOf(item), QAbstractItemView::PositionAtCenter);
  horizontalScrollBar()->setValue(horizontal);
}

void TTreeView::keyboardSearch(const QString &search) {
  if (!controller_ || search.isEmpty())
    return;
  // The timer restarts with each key, so the limit applies to the pause between two keys and not
  // to the whole word.
  if (!last_key_.isValid() || last_key_.elapsed() > kIncrementalSearchMs)
    search_.clear();
  last_key_.start();
  search_ += search;
  // Every item made so far, in display order, from the current one on (a new search
  // starts after it).
  std::vector<TTreeItem *> order;
  std::function<void(TTreeItem &)> walk = [&](TTreeItem &item) {
    for (auto &child : item.Children) {
      order.push_back(child.get());
      walk(*child);
    }
  };
  walk(controller_->Root());
  if (order.empty())
    return;
  TTreeItem *current = currentIndex().isValid() ? TTreeItemModel::ItemOf(currentIndex()) : nullptr;
  size_t start = 0;
  // Equal lengths mean that search_ was just emptied, so the search starts behind the current
  // item. When "a" is followed quickly by "b", search_ is "ab" and the current item is tried
  // first, as it may still match.
  for (size_t i = 0; i < order.size(); ++i)
    if (order[i] == current)
      start = search_.size() == search.size() ? i + 1 : i;
  for (size_t n = 0; n < order.size(); ++n) {
    // Wraps around, trying each item once: with 5 items and start 5, the first tried is order[0].
    TTreeItem *item = order[(start + n) % order.size()];
    QString caption = QString::fromStdString(controller_->Init(*item).Data.Caption);
    if (caption.startsWith(search_, Qt::CaseInsensitive)) {
      if (item->Parent && item->Parent != &controller_->Root())
        ExpandItem(item->Parent);
      QModelIndex index = model_->IndexOf(item);
      selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
      scrollTo(index);
      return;
    }
  }
}

void TTreeView::drawBranches(QPainter *painter, const QRect &rect, const QModelIndex &index) const {
  bool has = model_->hasChildren(index);
  const QIcon &icon = isExpanded(index) ? expanded_ : collapsed_;
  if (!has || icon.isNull()) {
    QTreeView::drawBranches(painter, rect, index);
    return;
  }
  int size = std::min(16, rect.height());
  // Centres the icon in the innermost indentation step. With right() 39, top 0, height 22 and
  // indentation 20, size is 16, x is 39 - 20 + 2 = 21 and y is 3.
  QRect box(rect.right() - indentation() + (indentation() - size) / 2,
            rect.top() + (rect.height() - size) / 2, size, size);
  icon.paint(painter, box);
}

bool TTreeView::viewportEvent(QEvent *event) {
  // Moving from an item to empty space takes the item's tooltip away.
  if (event->type() == QEvent::MouseMove || event->type() == QEvent::ToolTip) {
    QPoint pos = event->type() == QEvent::ToolTip
                     ? static_cast<QHelpEvent *>(event)->pos()
                     : static_cast<QMouseEvent *>(event)->position().toPoint();
    if (!indexAt(pos).isValid())
      QToolTip::hideText();
  }
  return QTreeView::viewportEvent(event);
}

} // namespace quillstone::views

#include "quillstone/views/moc_tree_view.cpp"
