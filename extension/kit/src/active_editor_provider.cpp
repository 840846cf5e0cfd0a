/*
 * Answers where the caret stands in the IDE's front source view and tells listeners when that may
 * have changed. The first listener registers one notifier with the IDE, and removing the last
 * listener takes it back. View activations, text changes and caret moves all end in
 * NotifyListeners, which passes no position: a handler that wants it calls ActivePosition, which
 * reads the front view afresh. The notifier refers to the provider weakly, so it never keeps the
 * provider alive.
 */
#include "fennick/active_editor_provider.h"

#include "corvane/file_utils.h"
#include "corvane/log/log.h"
#include "fennick/disposing.h"
#include "fennick/host/host.h"
#include "fennick/registrations.h"
#include "support/ascii.h"

namespace fennick::editor {

namespace category = corvane::log::category;
using corvane::log::LogDebug;

std::string TDocumentPosition::ToString() const {
  return FileName + ":" + std::to_string(Position.Line) + ":" + std::to_string(Position.Character);
}

// File names match without regard to ASCII case, but version and position must be equal, so the
// same caret in a buffer with another modified time counts as different.
bool TDocumentPosition::Equals(const TDocumentPosition &other) const {
  return kestrine::ascii_iequals(FileName, other.FileName) && Version == other.Version &&
         Position == other.Position;
}

namespace {

host::EditorServices *EditorServices() {
  host::Host *ide = host::IdeServices();
  return ide ? ide->editor_services() : nullptr;
}

/// Follows the IDE's front view for one provider: view activations and text changes, and
/// the caret of the watched view's control. Forgets a control whose buffer goes away, so
/// that nothing is detached from a control that is gone.
class TEditServicesNotifier final : public host::EditServicesNotifier,
                                    public std::enable_shared_from_this<TEditServicesNotifier> {
public:
  explicit TEditServicesNotifier(std::weak_ptr<TActiveEditorProvider> provider)
      : provider_(std::move(provider)) {}
  ~TEditServicesNotifier() override { Watch(nullptr); }

  void Start() {
    host::EditorServices *editors = EditorServices();
    Watch(editors ? editors->top_view() : nullptr);
  }

  // Notifies even when Watch returns early because the control is the same.
  void view_activated(host::EditView *view) override {
    host::SourceEditor *editor = view ? view->source_editor() : nullptr;
    LogDebug(category::ActiveEditor, "EditorViewActivated: {}",
             editor ? editor->file_name() : std::string());
    Watch(view);
    Notify();
  }
  void view_modified(host::EditView *) override { Notify(); }

  /// The watched buffer goes away with its views and their controls.
  void Forget() {
    // Only drops the references. This also runs from ClosingWatch while the buffer goes away, so
    // it must not call Dispose or remove_notifier; Watch does both before it comes here.
    control_ = nullptr;
    caret_subscription_.reset();
    closing_editor_ = nullptr;
    closing_index_ = -1;
  }

private:
  struct ClosingWatch final : host::EditorNotifier {
    std::weak_ptr<TEditServicesNotifier> owner;
    void destroyed() override {
      if (auto o = owner.lock())
        o->Forget();
    }
  };

  // Moves the caret subscription and the closing watch to the view's control, in the order detach,
  // forget, attach. A null view only detaches, which is what the destructor relies on.
  void Watch(host::EditView *view) {
    host::EditControl *control = view ? view->edit_control() : nullptr;
    // Keeps the existing subscription when the control is unchanged, so one caret move is not
    // reported twice. After Forget, a null view also ends here and touches nothing.
    if (control == control_)
      return;
    if (control_) {
      LogDebug(category::ActiveEditor, "Detach caret events");
      if (caret_subscription_)
        caret_subscription_->Dispose();
      if (closing_editor_)
        closing_editor_->remove_notifier(closing_index_);
    }
    Forget();
    control_ = control;
    last_caret_ = {0, 0};
    if (!control_)
      return;
    LogDebug(category::ActiveEditor, "Attach caret events");
    // Held weakly, so a caret event that arrives after the notifier is gone does nothing.
    std::weak_ptr<TEditServicesNotifier> self = weak_from_this();
    caret_subscription_ = control_->on_caret_changed([self](host::CaretPosition) {
      if (auto me = self.lock())
        me->CaretChanged();
    });
    if (host::SourceEditor *editor = view->source_editor()) {
      auto closing = std::make_shared<ClosingWatch>();
      closing->owner = self;
      // The index is kept because remove_notifier needs it when another control is watched.
      closing_index_ = editor->add_notifier(closing);
      closing_editor_ = editor;
    }
  }

  void CaretChanged() {
    LogDebug(category::ActiveEditor, "DoCaretChanged");
    if (!control_)
      return;
    host::CaretPosition caret = control_->caret();
    // Drops caret events that report the position already seen, so listeners hear of actual moves.
    if (caret == last_caret_)
      return;
    last_caret_ = caret;
    Notify();
  }

  void Notify() {
    if (auto provider = provider_.lock())
      provider->NotifyListeners();
  }

  std::weak_ptr<TActiveEditorProvider> provider_;
  host::EditControl *control_ = nullptr;
  host::CaretPosition last_caret_{0, 0};
  host::DisposableRef caret_subscription_;
  host::SourceEditor *closing_editor_ = nullptr;
  int closing_index_ = -1;
};

} // namespace

std::shared_ptr<TActiveEditorProvider> TActiveEditorProvider::Create() {
  std::shared_ptr<TActiveEditorProvider> provider(new TActiveEditorProvider());
  // The member is never null: the destructor and RemoveListener call Dispose on it without a
  // check.
  provider->edit_view_disposable_ = disposing::EmptyDisposable();
  return provider;
}

TActiveEditorProvider::~TActiveEditorProvider() {
  try {
    edit_view_disposable_->Dispose();
  } catch (...) {
    // An IDE that fails to take its notifier back while the provider goes has no one to tell.
  }
}

std::optional<TDocumentPosition> TActiveEditorProvider::ActivePosition() {
  host::EditorServices *editors = EditorServices();
  host::EditView *view = editors ? editors->top_view() : nullptr;
  host::SourceEditor *editor = view ? view->source_editor() : nullptr;
  if (!editor)
    return std::nullopt;
  // The host's caret column counts bytes from 1; the position's character from 0.
  host::EditControl *control = view->edit_control();
  host::CaretPosition caret = control ? control->caret() : host::CaretPosition{};
  TDocumentPosition position;
  position.FileName = editor->file_name();
  position.Version = corvane::utils::DateTimeToUnixUtc(editor->modified_time());
  position.Position = {caret.line, caret.column - 1};
  return position;
}

host::DisposableRef TActiveEditorProvider::OnChanged(TNotifyEvent handler) {
  // Only the step from no listener to one starts the monitor; later listeners share its notifier.
  if (listeners_.empty()) {
    LogDebug(category::ActiveEditor, "Enable active editor monitor");
    auto notifier = std::make_shared<TEditServicesNotifier>(weak_from_this());
    notifier->Start();
    edit_view_disposable_ = extension::AddEditServicesNotifier(notifier);
  }
  int id = next_id_++;
  listeners_.emplace(id, handler);
  std::weak_ptr<TActiveEditorProvider> self = weak_from_this();
  auto registration = std::make_shared<disposing::TDelegatedDisposable>([self, id] {
    if (auto provider = self.lock())
      provider->RemoveListener(id);
  });
  // The new listener is called once at registration, so it starts from the current state. It is
  // already in the map here, but its caller does not hold the disposable yet.
  if (handler)
    handler(*this);
  return registration;
}

void TActiveEditorProvider::RemoveListener(int id) {
  // Disposing a registration twice erases nothing the second time and returns here, so it cannot
  // stop the monitor that other listeners still need.
  if (!listeners_.erase(id) || !listeners_.empty())
    return;
  LogDebug(category::ActiveEditor, "Disable active editor monitor");
  // The member is replaced before Dispose runs, so it already holds the empty disposable if
  // Dispose throws or a new listener is added meanwhile.
  host::DisposableRef registration =
      std::exchange(edit_view_disposable_, disposing::EmptyDisposable());
  registration->Dispose();
}

void TActiveEditorProvider::NotifyListeners() {
  LogDebug(category::ActiveEditor, "Notify active editor listeners");
  // Handlers may add or remove listeners, so the loop walks a copy. The lookup in listeners_ skips
  // one removed during the pass; one added meanwhile waits for the next.
  std::map<int, TNotifyEvent> listeners = listeners_;
  for (auto &[id, handler] : listeners)
    if (handler && listeners_.contains(id))
      handler(*this);
}

} // namespace fennick::editor
