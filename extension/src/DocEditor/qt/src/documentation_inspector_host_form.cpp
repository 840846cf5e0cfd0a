/*
 * Hosts the documentation editor frame in a dockable window and ties it to the desktop settings
 * and to the code that listens to it. The constructor builds the frame and a View menu that it
 * lends to the frame's page menu, and the destructor takes that menu out again. Show, hide and
 * activation events go out through optional callbacks, and losing activation also saves the page.
 * Toolbar and tab choices pass through checkable menu actions to the frame and are kept in a
 * desktop section.
 */
#include "quillstone/documentation_inspector_host_form.h"

#include <QEvent>
#include <QVBoxLayout>

namespace quillstone::editor {

namespace {
TfrmDocumentationViewHost *g_inspector = nullptr;
} // namespace

// Null until a host has been constructed and again once the registered one is destroyed, so
// callers must check it.
TfrmDocumentationViewHost *InspectorHost() { return g_inspector; }

TfrmDocumentationViewHost::TfrmDocumentationViewHost(const std::string &configuration_path,
                                                     const std::string &page_file, QWidget *parent)
    : TDockableFormBase(parent) {
  setObjectName(QStringLiteral("frmDocumentationViewHost"));
  setWindowTitle(QStringLiteral("Documentation Inspector"));
  SetDeskSection("DocumentationView");
  frame_ = new TDocumentationEditorFrame(configuration_path, page_file, this);
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(frame_);
  frame_->Presenter().SetSwitchToDesignOnReload(true);
  frame_->UpdateToolbars();
  resize(kInspectorWidth, kInspectorHeight);

  view_menu_ = new QMenu(QStringLiteral("View"), this);
  view_menu_->setObjectName(QStringLiteral("mmView"));
  act_toolbar_ = view_menu_->addAction(QStringLiteral("Toolbar"));
  act_toolbar_->setObjectName(QStringLiteral("actToolbar"));
  act_toolbar_->setCheckable(true);
  act_toolbar_->setChecked(true);
  connect(act_toolbar_, &QAction::toggled, frame_, &TDocumentationEditorFrame::SetToolbarVisible);
  act_tabs_ = view_menu_->addAction(QStringLiteral("Tabs"));
  act_tabs_->setObjectName(QStringLiteral("actTabs"));
  act_tabs_->setCheckable(true);
  act_tabs_->setChecked(true);
  connect(act_tabs_, &QAction::toggled, frame_, &TDocumentationEditorFrame::SetTabsVisible);
  view_menu_->addSeparator();
  view_menu_->addAction(&StayOnTopAction());
  view_menu_->addAction(&DockableAction());
  frame_->PageMenu().addMenu(view_menu_);
  connect(frame_->Action(QStringLiteral("actSwtichToCodeEditor")), &QAction::triggered, this,
          [this] {
            // The handler is looked up when the action fires, so it may be set, replaced or left
            // empty after construction.
            if (switch_to_code_)
              switch_to_code_();
          });
  frame_->Browser().setFocus(Qt::OtherFocusReason);
  // The first window wins: a second one made while it lives is not registered, and does not take
  // over when the first goes away.
  if (!g_inspector)
    g_inspector = this;
}

TfrmDocumentationViewHost::~TfrmDocumentationViewHost() {
  if (g_inspector == this)
    g_inspector = nullptr;
  // The frame is a child widget, deleted only after this body has run, so its page menu can still
  // be reached here.
  frame_->PageMenu().removeAction(view_menu_->menuAction());
}

void TfrmDocumentationViewHost::Reload(bool switch_to_design) {
  Presenter().SetSwitchToDesignOnReload(switch_to_design);
  Presenter().Reload();
}

void TfrmDocumentationViewHost::SetSwitchToCodeEditorShortCut(const QKeySequence &keys) {
  frame_->Action(QStringLiteral("actSwtichToCodeEditor"))->setShortcut(keys);
}

void TfrmDocumentationViewHost::SetSwitchToCodeEditorHandler(std::function<void()> handler) {
  switch_to_code_ = std::move(handler);
}

void TfrmDocumentationViewHost::showEvent(QShowEvent *event) {
  TDockableFormBase::showEvent(event);
  if (OnInspectorVisibilityChanged)
    OnInspectorVisibilityChanged(true, true);
}

void TfrmDocumentationViewHost::hideEvent(QHideEvent *event) {
  TDockableFormBase::hideEvent(event);
  if (OnInspectorVisibilityChanged)
    OnInspectorVisibilityChanged(false, true);
}

void TfrmDocumentationViewHost::changeEvent(QEvent *event) {
  TDockableFormBase::changeEvent(event);
  if (event->type() != QEvent::ActivationChange)
    return;
  bool active = isActiveWindow();
  // Qt can report an activation change that leaves this window's state as it was; comparing with
  // the last known state keeps listeners from hearing the same state twice.
  if (active == active_)
    return;
  active_ = active;
  if (OnInspectorActivation)
    OnInspectorActivation(*this, active);
  if (!active)
    Presenter().Save(false);
}

void TfrmDocumentationViewHost::LoadSectionState(fennick::host::Desktop &desktop,
                                                 const std::string &section) {
  bool visible = ReadDesktopBoolean(desktop.value(section, "Visible"), false);
  act_toolbar_->setChecked(ReadDesktopBoolean(desktop.value(section, "Toolbar"), true));
  act_tabs_->setChecked(ReadDesktopBoolean(desktop.value(section, "Tabs"), true));
  // setChecked emits toggled only when the value changes, so a stored value equal to the current
  // one would never reach the frame without these direct calls.
  frame_->SetToolbarVisible(act_toolbar_->isChecked());
  frame_->SetTabsVisible(act_tabs_->isChecked());
  if (visible) {
    ShowForm();
    // ShowForm can already have reported through showEvent with true as the second argument; this
    // report passes false, which lets a listener tell the restored state from an ordinary show.
    if (OnInspectorVisibilityChanged)
      OnInspectorVisibilityChanged(true, false);
  }
}

void TfrmDocumentationViewHost::SaveSectionState(fennick::host::Desktop &desktop,
                                                 const std::string &section, bool) {
  desktop.set_value(section, "Toolbar", DesktopBoolean(frame_->ToolbarVisible()));
  desktop.set_value(section, "Tabs", DesktopBoolean(frame_->TabsVisible()));
}

} // namespace quillstone::editor

#include "quillstone/moc_documentation_inspector_host_form.cpp"
