// The Documentation Inspector window: the documentation editor frame in a dockable
// window whose desktop section is "DocumentationView", with the View menu (Toolbar,
// Tabs, StayOnTop, Dockable) in the page's context menu.
//
//   OnInspectorVisibilityChanged = [](bool visible, bool design) { ... };
//   auto *host = new TfrmDocumentationViewHost(configurations_xml, page_file);
//   host->Presenter().SetDocProvider(docs);
//   host->ShowForm();          // OnInspectorVisibilityChanged(true, true)
//
// The window tells the two events below of its life; its first page opens in design
// mode. At most one such window is the inspector (`InspectorHost`). Main thread only.
#pragma once

#include <functional>
#include <string>

#include <QKeySequence>

#include "quillstone/dockable_form.h"
#include "quillstone/documentation_editor_frame.h"

namespace quillstone::editor {

class TfrmDocumentationViewHost;

/// The window was shown (true) or hidden; `switch_to_design` asks for design mode.
using TInspectorVisibilityChanged = std::function<void(bool visible, bool switch_to_design)>;
/// The window became the active one (true) or stopped being it.
using TInspectorActivation = std::function<void(TfrmDocumentationViewHost &host, bool active)>;

inline TInspectorVisibilityChanged OnInspectorVisibilityChanged;
inline TInspectorActivation OnInspectorActivation;

/// The window's size when it is first made: the page gets the most of it (the toolbars'
/// own size alone would leave the page a strip a line high).
inline constexpr int kInspectorWidth = 560;
inline constexpr int kInspectorHeight = 640;

/// The one inspector window; null when there is none.
TfrmDocumentationViewHost *InspectorHost();

class TfrmDocumentationViewHost : public TDockableFormBase {
  Q_OBJECT

public:
  TfrmDocumentationViewHost(const std::string &configuration_path, const std::string &page_file,
                            QWidget *parent = nullptr);
  ~TfrmDocumentationViewHost() override;

  TDocumentationEditorFrame &Frame() { return *frame_; }
  TDocEditorPresenter &Presenter() { return frame_->Presenter(); }
  /// Design mode at the next load when asked, then reloads.
  void Reload(bool switch_to_design);
  bool FocusSummary() { return Presenter().FocusSummary(); }
  void SetSwitchToCodeEditorShortCut(const QKeySequence &keys);
  void SetSwitchToCodeEditorHandler(std::function<void()> handler);
  QAction &ToolbarAction() { return *act_toolbar_; }
  QAction &TabsAction() { return *act_tabs_; }
  QMenu &ViewMenu() { return *view_menu_; }

protected:
  void showEvent(QShowEvent *event) override;
  void hideEvent(QHideEvent *event) override;
  void changeEvent(QEvent *event) override;
  void LoadSectionState(fennick::host::Desktop &desktop, const std::string &section) override;
  void SaveSectionState(fennick::host::Desktop &desktop, const std::string &section,
                        bool is_project) override;

private:
  TDocumentationEditorFrame *frame_;
  QMenu *view_menu_;
  QAction *act_toolbar_;
  QAction *act_tabs_;
  std::function<void()> switch_to_code_;
  bool active_ = false;
};

} // namespace quillstone::editor
