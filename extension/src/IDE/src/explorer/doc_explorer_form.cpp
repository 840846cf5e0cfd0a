/*
 * Builds a two-pane window, a structure tree on the left and a documentation editor on the right,
 * and keeps the two in step. Selecting a tree node is turned into element info for the presenter,
 * and a link followed in the page selects a node in the tree. Initialize gives both panes the same
 * provider; ReplaceDocProvider later swaps it by building a new tree view and selecting the old
 * place again. The window's place is read at the end of construction and written on close, and
 * edits are saved when the window stops being the active one.
 */
#include "quillstone/explorer/doc_explorer_form.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

#include "corvane/components/window_placement.h"
#include "corvane/log/log.h"
#include "quillstone/explorer/explorer_logic.h"
#include "quillstone/structure/data_provider.h"

namespace quillstone::explorer {

using corvane::log::LogError;
namespace category = corvane::log::category;

namespace {

QWidget *Panel(const char *name, QWidget *parent) {
  auto *panel = new QWidget(parent);
  panel->setObjectName(QString::fromLatin1(name));
  return panel;
}

// The layout installs itself on the panel, and a widget holds just one, so this runs once per
// panel. MakeStructureView later reaches the same layout through layout().
QVBoxLayout *FillLayout(QWidget *panel) {
  auto *layout = new QVBoxLayout(panel);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  return layout;
}

// An action of the window that runs the editor frame's action of that name and follows
// its enabled state.
QAction *Forward(QWidget *owner, QAction *target, const char *name, const QString &caption,
                 const QString &hint) {
  auto *action = new QAction(caption, owner);
  action->setObjectName(QString::fromLatin1(name));
  action->setToolTip(hint);
  // Without a target the action is still created, but it triggers nothing and stays enabled.
  if (target) {
    QObject::connect(action, &QAction::triggered, target, &QAction::trigger);
    QObject::connect(target, &QAction::enabledChanged, action, &QAction::setEnabled);
    // enabledChanged reports later changes only, so the current state is copied once here.
    action->setEnabled(target->isEnabled());
  }
  return action;
}

} // namespace

// The steps build on each other: MakeStructureView needs pnl_structure_ with its layout, and the
// back and forward actions need the editor frame. The tree gets its data provider in Initialize,
// not here, so that call has to follow.
TfrmDocExplorer::TfrmDocExplorer(const std::string &configuration_path,
                                 const std::string &page_file, std::string last_run_file,
                                 QWidget *parent)
    : TBaseForm(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                            Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint),
      last_run_file_(std::move(last_run_file)) {
  setObjectName(QStringLiteral("frmDocExplorer"));
  setWindowTitle(QStringLiteral("Documentation Explorer"));
  // Once a close is accepted Qt deletes the window, so a plain pointer kept elsewhere must not be
  // used after that.
  setAttribute(Qt::WA_DeleteOnClose);
  setContentsMargins(0, 0, 0, 0);
  setSizeGripEnabled(false);
  auto *root = FillLayout(this);

  // The top panel with back and forward stays hidden: the page's menu and shortcuts reach
  // them.
  pnl_top_ = Panel("pnlTop", this);
  auto *top_layout = new QHBoxLayout(pnl_top_);
  top_layout->setContentsMargins(0, 0, 0, 0);
  tool_bar_ = new QToolBar(pnl_top_);
  tool_bar_->setObjectName(QStringLiteral("ToolBar1"));
  tool_bar_->setIconSize(QSize(24, 24));
  top_layout->addWidget(tool_bar_);
  top_layout->addStretch();
  root->addWidget(pnl_top_);

  spl_main_ = new QSplitter(Qt::Horizontal, this);
  spl_main_->setObjectName(QStringLiteral("splMain"));
  spl_main_->setHandleWidth(kSplitterWidth);
  spl_main_->setChildrenCollapsible(false);
  root->addWidget(spl_main_);

  // 1. The structure view fills the left pane; its tree has the navigation menu.
  pnl_structure_ = Panel("pnlStructureView", spl_main_);
  FillLayout(pnl_structure_);
  pm_navigation_ = new QMenu(this);
  pm_navigation_->setObjectName(QStringLiteral("pmNavigation"));
  QAction *go_to = pm_navigation_->addAction(QStringLiteral("Go To Declaration"));
  go_to->setObjectName(QStringLiteral("GoToDefinition1"));
  connect(go_to, &QAction::triggered, this, [this] { GoToDefinition1Click(); });
  structure_view_ = MakeStructureView();

  // 2. and 3. The editor frame fills the main pane below the (hidden) navigation bar.
  QWidget *pnl_main = Panel("pnlMain", spl_main_);
  auto *main_layout = FillLayout(pnl_main);
  pnl_navigation_bar_ = Panel("pnlNavigationBar", pnl_main);
  pnl_navigation_bar_->setFixedHeight(24);
  main_layout->addWidget(pnl_navigation_bar_);
  editor_frame_ = new editor::TDocumentationEditorFrame(configuration_path, page_file, pnl_main);
  editor_frame_->setObjectName(QStringLiteral("DocumentationEditorFrame"));
  main_layout->addWidget(editor_frame_, 1);
  // The order of these two calls fixes the panes: structure at index 0, main at index 1. The
  // stretch factors and setSizes below count on it.
  spl_main_->addWidget(pnl_structure_);
  spl_main_->addWidget(pnl_main);
  // With factors 0 and 1 the editor pane takes the extra width when the window grows, and the tree
  // keeps its own.
  spl_main_->setStretchFactor(0, 0);
  spl_main_->setStretchFactor(1, 1);
  QWidget::setTabOrder(structure_view_, editor_frame_);

  // 4. The navigation path, attached to the structure view, stays hidden.
  navigation_path_ = new views::TfrmNavigationPath(pnl_navigation_bar_);
  FillLayout(pnl_navigation_bar_)->addWidget(navigation_path_);
  structure_view_->AttachNavigationPath(navigation_path_);
  pnl_navigation_bar_->hide();

  // 5. Back and forward are the editor frame's own.
  tool_bar_->addAction(Forward(this, editor_frame_->Action(QStringLiteral("actGoBack")),
                               "actGoBack", QStringLiteral("Back"), QStringLiteral("Go Back")));
  tool_bar_->addAction(Forward(this, editor_frame_->Action(QStringLiteral("actGoForward")),
                               "actGoForward", QStringLiteral("Forward"),
                               QStringLiteral("Go Forward")));
  auto *history = new QToolButton(tool_bar_);
  history->setObjectName(QStringLiteral("btnHistory"));
  history->setPopupMode(QToolButton::InstantPopup);
  // The button only refers to the menu; it does not take ownership of it.
  history->setMenu(&editor_frame_->HistoryMenu());
  QAction *history_action = tool_bar_->addWidget(history);
  history_action->setVisible(false);
  // Measured after the actions and the button are added, since they determine the size hint.
  pnl_top_->setFixedHeight(tool_bar_->sizeHint().height());
  pnl_top_->hide();

  // 6. and 7. No general toolbar; the normal layout; links move the tree.
  editor_frame_->SetHideGeneralToolbar(true);
  Presenter().SetLayout(editor::TDocEditorLayout::Normal);
  Presenter().SetOnNavigateLink(
      [this](editor::TDocEditorPresenter &, const std::string &link) { NavigateLink(link); });

  // 8. The tree's pane has the focus first.
  setFocusProxy(structure_view_);

  // The designed size at the centre of the screen, then the place of the last session.
  resize(kExplorerWidth, kExplorerHeight);
  // The two panes and the handle add up to the window's width, so the right pane gets what the
  // other two leave.
  spl_main_->setSizes({kStructurePaneWidth, kExplorerWidth - kStructurePaneWidth - kSplitterWidth});
  if (QScreen *screen = QGuiApplication::primaryScreen()) {
    QRect area = screen->availableGeometry();
    // The centre less half the designed size is the top left corner, which is what move expects.
    move(area.center() - QPoint(kExplorerWidth / 2, kExplorerHeight / 2));
  }
  // 9.
  try {
    // Runs after the default size and position so that a stored placement overrides them; with
    // none stored, the centred default stays. An unreadable file is logged and the window still
    // opens.
    if (auto placement = ReadExplorerPlacement(last_run_file_))
      corvane::components::ApplyTo(*placement, *this);
  } catch (const std::exception &error) {
    LogError(category::Main, "Documentation Explorer: {}", error.what());
  }
}

TfrmDocExplorer::~TfrmDocExplorer() = default;

// Everything tied to one particular view is set up here, because ReplaceDocProvider needs a second
// view equal to the first. Storing the result and attaching the navigation path are left to the
// caller.
views::TfrmStructureView *TfrmDocExplorer::MakeStructureView() {
  auto *view = new views::TfrmStructureView(pnl_structure_);
  view->setObjectName(QStringLiteral("StructureView"));
  pnl_structure_->layout()->addWidget(view);
  views::TTreeView *tree = view->tvStructure();
  // The form's focus proxy is the view and the view's is the tree, so focus given to the window
  // ends up in the tree.
  view->setFocusProxy(tree);
  tree->setContextMenuPolicy(Qt::CustomContextMenu);
  // The position arrives in viewport coordinates, hence the mapping through the viewport. The
  // captured tree is also the sender, so the connection ends when the tree is destroyed.
  connect(tree, &QWidget::customContextMenuRequested, this, [this, tree](const QPoint &at) {
    pm_navigation_->popup(tree->viewport()->mapToGlobal(at));
  });
  return view;
}

// Tree and page must work on the same provider, so both are set here. docs_ lets
// ReplaceDocProvider recognise an unchanged provider, and images_ is handed on to the next view.
// The selection is not subscribed to here; SubscribeSelection has to follow.
void TfrmDocExplorer::Initialize(std::shared_ptr<IDocProvider> docs,
                                 std::shared_ptr<structure::IImageListProvider> images) {
  docs_ = std::move(docs);
  images_ = std::move(images);
  structure_view_->Initialize(std::make_shared<structure::TStructureTreeDataProvider>(docs_),
                              images_);
  Presenter().SetDocProvider(docs_);
}

// The handler sits on the current view's controller, so each new view needs this call again.
// Without a controller it does nothing.
void TfrmDocExplorer::SubscribeSelection() {
  if (auto *controller = structure_view_->TreeController())
    controller->OnSelectionChanged(
        [this](structure::TTreeControllerBase &) { StructureSelectionChanged(); });
}

void TfrmDocExplorer::FocusStructureTree() {
  views::TTreeView *tree = structure_view_->tvStructure();
  if (tree->isVisible() && tree->isEnabled() && tree->focusPolicy() != Qt::NoFocus)
    tree->setFocus(Qt::OtherFocusReason);
}

// A null provider means there is no server: a provider whose requests all fail takes its place and
// offline_ is set. The path is recorded only while offline_ is false. So if symbol X is selected
// when the server goes, last_path_ keeps naming X through the offline time, whatever is selected
// meanwhile, and X is looked for again when a provider returns.
void TfrmDocExplorer::ReplaceDocProvider(std::shared_ptr<IDocProvider> docs) {
  if (docs && docs == docs_)
    return;
  // The place to select again; a window without a server keeps the one it had before.
  if (!offline_)
    if (auto *controller = structure_view_->TreeController())
      if (!controller->Selection().empty())
        last_path_ = PathOf(controller->Selection().front());
  offline_ = !docs;
  if (!docs)
    docs = NoServerDocProvider();
  const TElementPath &path = last_path_;
  // A new view over a new tree: the old one's items point into the old tree.
  bool had_focus = structure_view_->tvStructure()->hasFocus();
  // The new view takes over the focus proxy and the navigation path before the old one is deleted.
  // had_focus is read earlier because the answer is lost with the old tree.
  views::TfrmStructureView *old_view = structure_view_;
  structure_view_ = MakeStructureView();
  if (focusProxy() == old_view)
    setFocusProxy(structure_view_);
  structure_view_->AttachNavigationPath(navigation_path_);
  delete old_view;
  Initialize(std::move(docs), images_);
  // Subscribed before Reveal, so that the selection restored below can reach the page as well.
  SubscribeSelection();
  auto *controller = structure_view_->TreeController();
  try {
    // FindByPath settles for the nearest level it finds, so a vanished symbol leads to its file
    // and a vanished file to its project. If the project is gone too, nothing is selected.
    if (TStructureNode *again =
            controller ? FindByPath(*controller->DataProvider(), path) : nullptr)
      controller->Reveal(again, structure::roSelect | structure::roFocus);
  } catch (const std::exception &error) {
    LogError(category::Main, "Documentation Explorer: {}", error.what());
  }
  if (had_focus)
    structure_view_->tvStructure()->setFocus(Qt::OtherFocusReason);
}

// Only the first selected node decides the page. An empty selection, or a node that has no page,
// leaves the current page as it is.
void TfrmDocExplorer::StructureSelectionChanged() {
  auto *controller = structure_view_->TreeController();
  if (!controller || controller->Selection().empty())
    return;
  std::optional<editor::TDocElementInfo> info;
  try {
    info = ElementInfoOf(controller->Selection().front(), *controller->DataProvider());
  } catch (const std::exception &error) {
    // The unit's declarations could not be loaded: the page stays as it is.
    LogError(category::Main, "Documentation Explorer: {}", error.what());
    return;
  }
  if (info)
    Presenter().SetActiveElement(info);
}

// The link is resolved from the first selected node, so without a selection it leads nowhere. The
// page is not set here; it follows from the selection that Reveal makes in the tree.
void TfrmDocExplorer::NavigateLink(const std::string &link) {
  auto *controller = structure_view_->TreeController();
  if (!controller || controller->Selection().empty())
    return;
  TStructureNode *target = FindLinkTarget(controller->Selection().front(), link);
  if (!target)
    return;
  structure_view_->tvStructure()->setFocus(Qt::OtherFocusReason);
  controller->Reveal(target, structure::roSelect | structure::roFocus);
}

// The place is written before the base class handles the event. A failure to write is logged and
// does not keep the window open.
void TfrmDocExplorer::closeEvent(QCloseEvent *event) {
  try {
    WriteExplorerPlacement(last_run_file_, corvane::components::FromWindow(*this));
  } catch (const std::exception &error) {
    LogError(category::Main, "Documentation Explorer: cannot keep the window's place: {}",
             error.what());
  }
  TBaseForm::closeEvent(event);
}

// active_ filters out activation events that do not alter this window's own state, so the page is
// saved once for each real loss of activation.
void TfrmDocExplorer::changeEvent(QEvent *event) {
  TBaseForm::changeEvent(event);
  if (event->type() != QEvent::ActivationChange)
    return;
  bool active = isActiveWindow();
  if (active == active_)
    return;
  active_ = active;
  if (!active)
    Presenter().SaveIfModified();
}

void TfrmDocExplorer::keyPressEvent(QKeyEvent *event) {
  // A window, not a dialog: Escape does not close it.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    // The base class does not see the plain key; an ignored event goes on to the parent widget.
    // Escape with a modifier takes the normal route.
    event->ignore();
    return;
  }
  TBaseForm::keyPressEvent(event);
}

} // namespace quillstone::explorer

#include "quillstone/explorer/moc_doc_explorer_form.cpp"
