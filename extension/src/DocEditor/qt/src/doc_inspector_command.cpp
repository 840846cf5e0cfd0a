/*
 * Keeps one documentation inspector window and its controller alive for the IDE command, creating
 * both on first use. The Set methods store their value and also pass it to a window that already
 * exists, and EnsureHost hands the stored values to a new one. Show, visibility changes and
 * activation changes all work on the same host_ and controller_. The controller is built on the
 * host's presenter, so the host has to exist first and go last.
 */
#include "quillstone/doc_inspector_command.h"

#include "corvane/log/log.h"
#include "corvane/threading/main_thread.h"
#include "fennick/active_editor_provider.h"
#include "fennick/host/host.h"

namespace quillstone::editor {

using corvane::log::LogDebug;
namespace category = corvane::log::category;

namespace {

const char *Boolean(bool value) { return value ? "True" : "False"; }

// The IDE window of the top edit view in front, its edit control focused.
void ShowTopEditView() {
  auto *host = fennick::host::IdeServices();
  auto *editors = host ? host->editor_services() : nullptr;
  if (auto *view = editors ? editors->top_view() : nullptr)
    view->show();
}

} // namespace

TDocInspectorCommand::TDocInspectorCommand(std::string configuration_path, std::string page_file)
    : configuration_path_(std::move(configuration_path)), page_file_(std::move(page_file)) {
  OnInspectorVisibilityChanged = [this](bool visible, bool design) {
    VisibilityChanged(visible, design);
  };
  OnInspectorActivation = [this](TfrmDocumentationViewHost &host, bool active) {
    Activation(host, active);
  };
}

// The two handlers capture this, so they are cleared before the members they use go away. The
// controller holds a pointer to the host's presenter and is therefore destroyed ahead of the host.
TDocInspectorCommand::~TDocInspectorCommand() {
  OnInspectorVisibilityChanged = nullptr;
  OnInspectorActivation = nullptr;
  controller_.reset();
  host_.reset();
}

void TDocInspectorCommand::SetDocProvider(std::shared_ptr<IDocProvider> provider) {
  provider_ = std::move(provider);
  if (host_)
    host_->Presenter().SetDocProvider(provider_);
}

void TDocInspectorCommand::SetShortcut(const QKeySequence &keys) {
  shortcut_ = keys;
  if (host_)
    host_->SetSwitchToCodeEditorShortCut(keys);
}

void TDocInspectorCommand::SetPrepareHyperlinkForm(TPrepareHyperlinkForm prepare) {
  prepare_hyperlink_form_ = std::move(prepare);
  if (host_)
    host_->Frame().SetOnPrepareHyperlinkForm(prepare_hyperlink_form_);
}

// Does nothing without a host, because the controller needs its presenter, and nothing on a second
// call. The first reload is started here and waited for with a progress display.
void TDocInspectorCommand::EnsureController() {
  if (controller_ || !host_)
    return;
  controller_ = std::make_unique<TDocInspectorController>(
      &host_->Presenter(), fennick::editor::TActiveEditorProvider::Create());
  controller_->SetEnabled(true);
  corvane::threading::WaitForTaskWithProgress(controller_->Reload(), kInspectorReloadDelayMs, {});
}

TfrmDocumentationViewHost &TDocInspectorCommand::EnsureHost(bool switch_to_design) {
  if (!host_) {
    host_ = std::make_unique<TfrmDocumentationViewHost>(configuration_path_, page_file_);
    if (on_host_created_)
      on_host_created_(*host_);
  }
  host_->Presenter().SetDocProvider(provider_);
  host_->Frame().SetOnPrepareHyperlinkForm(prepare_hyperlink_form_);
  EnsureController();
  // switch_to_code_ is looked up when the handler runs, so a callback set or cleared later still
  // counts.
  host_->SetSwitchToCodeEditorHandler([this] {
    if (switch_to_code_)
      switch_to_code_();
    else
      ShowTopEditView();
  });
  host_->SetSwitchToCodeEditorShortCut(shortcut_);
  // A window already on screen is not reloaded, nor is one whose controller is disabled.
  if (!host_->isVisible() && controller_ && controller_->Enabled())
    host_->Reload(switch_to_design);
  return *host_;
}

void TDocInspectorCommand::Show() {
  TfrmDocumentationViewHost &host = EnsureHost(true);
  host.ShowForm();
  host.FocusSummary();
}

void TDocInspectorCommand::VisibilityChanged(bool visible, bool switch_to_design) {
  LogDebug(category::Main, "DocInspector Enabled: {}", Boolean(visible));
  if (!host_)
    return;
  // With host_ known to be set, this call leaves controller_ non-null, which the next line relies
  // on.
  EnsureController();
  controller_->SetEnabled(visible);
  if (visible) {
    EnsureHost(switch_to_design);
    host_->Presenter().SetFocusSummaryPending(true);
  }
}

// The controller is suspended while the inspector itself is active and enabled again once focus
// leaves it. If the window lost activation because it was hidden, the controller is left as it is.
void TDocInspectorCommand::Activation(TfrmDocumentationViewHost &host, bool active) {
  LogDebug(category::Main, "DocInspector Activated: {}", Boolean(active));
  if (!controller_)
    return;
  if (active)
    controller_->Suspend();
  else if (host.isVisible())
    controller_->SetEnabled(true);
}

} // namespace quillstone::editor
