// The documentation editor: the page in its browser control with the toolbars, the
// Preview / Design tabs, the page's context menu, the note and history menus, and the
// actions with their shortcuts. Every decision is the presenter's, which the frame makes
// and owns; the frame turns gestures into presenter and page-command calls.
//
//   TDocumentationEditorFrame frame(configurations_xml, page_file, parent);
//   frame.Presenter().SetDocProvider(docs);
//   frame.Presenter().SetActiveElement(element);
//   // F12 switches to design; Ctrl+S writes the page back into the `///` comment
//
// Keys pressed in the page run the frame's actions first (the view's focus proxy is asked
// before the page); a middle click toggles the mode; Enter inside a code snippet breaks
// the line (the page itself trims a double-clicked word and selects a double-clicked
// link's whole text, PageStateScript). Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <map>
#include <memory>
#include <string>

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QString>

#include "corvane/components/base_form.h"
#include "quillstone/doc_editor_control.h"
#include "quillstone/doc_editor_presenter.h"
#include "quillstone/hyperlink_dialog.h"
#include "quillstone/page_commands.h"

class QTabBar;
class QToolBar;
class QWidget;

namespace quillstone::editor {

class TDocumentationEditorFrame : public corvane::components::TBaseFrame, public IDocEditorView {
  Q_OBJECT

public:
  /// Loads the configuration (raises its parse error); `page_file` is this frame's own.
  TDocumentationEditorFrame(const std::string &configuration_path, const std::string &page_file,
                            QWidget *parent = nullptr);
  ~TDocumentationEditorFrame() override;

  TDocEditorPresenter &Presenter() { return *presenter_; }
  TDocEditorControl &Browser() { return *browser_; }
  TQtPageHost &Page() { return *page_; }
  TEditorPageCommands &Commands() { return *commands_; }

  /// The action named `name` ("actBold", "actSave"); null for an unknown name.
  QAction *Action(const QString &name) const;
  QMenu &PageMenu() { return *pm_web_browser_; }
  QMenu &NoteMenu() { return *pm_note_types_; }
  QMenu &HistoryMenu() { return *pm_history_; }
  QTabBar &ModeTabs() { return *tabs_; }
  QWidget &Toolbars() { return *cool_bar_; }
  QToolBar &GeneralToolbar() { return *general_toolbar_; }
  QToolBar &InlineToolbar() { return *inline_toolbar_; }

  bool TabsVisible() const;
  void SetTabsVisible(bool visible);
  bool ToolbarVisible() const { return toolbar_visible_; }
  void SetToolbarVisible(bool visible);
  void SetHideGeneralToolbar(bool hide);
  void UpdateToolbars();
  /// Brings every action's enabled and checked state in line with the presenter and the
  /// page (as the actions' update handlers do on idle).
  void UpdateActions();
  /// Rebuilds the history menu from the presenter's history.
  void BuildHistoryMenu(QMenu &menu);
  /// Shows or hides the page menu's items for the mode and the page's selection.
  void UpdatePageMenu();

  /// Makes the hyperlink dialog of Ctrl+K and the Hyperlink... action; by default the
  /// extension's hyperlink form, whose structure view `SetOnPrepareHyperlinkForm` fills.
  using TMakeHyperlinkDialog = std::function<std::unique_ptr<IHyperlinkDialog>()>;
  void SetHyperlinkDialog(TMakeHyperlinkDialog make) { make_hyperlink_dialog_ = std::move(make); }
  void SetOnPrepareHyperlinkForm(TPrepareHyperlinkForm prepare) {
    on_prepare_hyperlink_form_ = std::move(prepare);
  }

  // IDocEditorView
  void RefreshMode() override;
  void QueueNavigation() override;

private:
  void CreateActions();
  void CreateMenus();
  void CreateToolbars();
  bool PageInput(const fennick::host::PageInput &input);
  QAction *AddAction(const char *name, const QString &caption, const QString &hint,
                     QList<QKeySequence> keys, int command = 0);

  std::unique_ptr<TDocEditorPresenter> presenter_;
  TDocEditorControl *browser_ = nullptr;
  std::unique_ptr<TQtPageHost> page_;
  std::unique_ptr<TEditorPageCommands> commands_;
  std::shared_ptr<fennick::host::PageExternal> external_;
  fennick::host::DisposableRef input_subscription_;
  std::map<QString, QAction *> actions_;
  QWidget *cool_bar_ = nullptr;
  QToolBar *general_toolbar_ = nullptr;
  QToolBar *inline_toolbar_ = nullptr;
  QWidget *tabs_panel_ = nullptr;
  QTabBar *tabs_ = nullptr;
  QMenu *pm_note_types_ = nullptr;
  QMenu *pm_web_browser_ = nullptr;
  QMenu *pm_history_ = nullptr;
  QMenu *pm_discard_ = nullptr;
  QMenu *pm_tools_ = nullptr;
  bool toolbar_visible_ = true;
  bool hide_general_toolbar_ = false;
  TMakeHyperlinkDialog make_hyperlink_dialog_;
  TPrepareHyperlinkForm on_prepare_hyperlink_form_;
};

} // namespace quillstone::editor
