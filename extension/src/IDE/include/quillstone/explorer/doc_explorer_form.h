// The Documentation Explorer window: the structure view of the open project group on the
// left, the selected element's documentation page on the right (its own editor frame and
// presenter, in the "normal" layout without the general toolbar), page links that select
// their element in the tree, and a place kept in LastRun.ini between sessions.
//
//   auto *explorer = new TfrmDocExplorer(configurations_xml, explorer_page, last_run_ini);
//   explorer->Initialize(docs, images);      // a new structure provider over `docs`
//   explorer->SubscribeSelection();          // selecting an element shows its page
//   explorer->show();  explorer->FocusStructureTree();
//   explorer->ReplaceDocProvider(new_docs);  // after a server restart
//
// The window frees itself when it is closed. The wheel scrolls the pane under the pointer
// (as Qt delivers it), leaving the focus where it is; leaving the window saves pending
// edits of the page. Main thread only.
#pragma once

#include <memory>
#include <string>

#include <QMenu>
#include <QSplitter>
#include <QToolBar>

#include "corvane/components/base_form.h"
#include "quillstone/doc_provider.h"
#include "quillstone/explorer/explorer_logic.h"
#include "quillstone/documentation_editor_frame.h"
#include "quillstone/views/structure_forms.h"

namespace quillstone::explorer {

/// The designed client size and the width of the tree's pane and of the splitter.
inline constexpr int kExplorerWidth = 1037;
inline constexpr int kExplorerHeight = 749;
inline constexpr int kStructurePaneWidth = 292;
inline constexpr int kSplitterWidth = 4;

class TfrmDocExplorer final : public corvane::components::TBaseForm {
  Q_OBJECT

public:
  /// `page_file` is the explorer's own page; `last_run_file` the INI file of its place,
  /// read here (when it exists) and written when the window closes.
  TfrmDocExplorer(const std::string &configuration_path, const std::string &page_file,
                  std::string last_run_file, QWidget *parent = nullptr);
  ~TfrmDocExplorer() override;

  views::TfrmStructureView &StructureView() { return *structure_view_; }
  views::TfrmNavigationPath &NavigationPath() { return *navigation_path_; }
  editor::TDocumentationEditorFrame &EditorFrame() { return *editor_frame_; }
  editor::TDocEditorPresenter &Presenter() { return editor_frame_->Presenter(); }
  QMenu &NavigationMenu() { return *pm_navigation_; }
  QSplitter &Splitter() { return *spl_main_; }
  QWidget &TopPanel() { return *pnl_top_; }
  QWidget &NavigationBar() { return *pnl_navigation_bar_; }

  /// Binds the structure view to a new structure provider over `docs` with `images`, and
  /// gives the presenter `docs`.
  void Initialize(std::shared_ptr<IDocProvider> docs,
                  std::shared_ptr<structure::IImageListProvider> images);
  /// Makes `StructureSelectionChanged` the tree's selection handler.
  void SubscribeSelection();
  /// Focuses the tree when it is visible and can take the focus.
  void FocusStructureTree();
  /// The provider of a restarted server: the presenter takes it and the tree is built anew
  /// over it (showing the group as it is now), the selected element selected again.
  /// Null (a stopped server): every request of the window fails at once until the next
  /// provider. Nothing when `docs` is the provider the window has.
  void ReplaceDocProvider(std::shared_ptr<IDocProvider> docs);
  const std::shared_ptr<IDocProvider> &DocProvider() const { return docs_; }

  /// Shows the page of the first selected element; a unit's declarations are loaded
  /// first. A unit that cannot be loaded leaves the page as it is.
  void StructureSelectionChanged();
  /// Selects and focuses the element `link` names, seen from the selected element;
  /// nothing when it names none.
  void NavigateLink(const std::string &link);
  void GoToDefinition1Click() { Presenter().GoToDeclaration(); }

protected:
  void closeEvent(QCloseEvent *event) override;
  void changeEvent(QEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;

private:
  views::TfrmStructureView *MakeStructureView();

  std::string last_run_file_;
  QWidget *pnl_structure_;
  QWidget *pnl_top_;
  QToolBar *tool_bar_;
  QSplitter *spl_main_;
  QWidget *pnl_navigation_bar_;
  views::TfrmStructureView *structure_view_;
  views::TfrmNavigationPath *navigation_path_;
  editor::TDocumentationEditorFrame *editor_frame_;
  QMenu *pm_navigation_;
  std::shared_ptr<IDocProvider> docs_;
  std::shared_ptr<structure::IImageListProvider> images_;
  TElementPath last_path_;
  bool offline_ = false;
  bool active_ = false;
};

} // namespace quillstone::explorer
