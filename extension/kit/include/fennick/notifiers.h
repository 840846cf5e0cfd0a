// Bases of the notifiers the extension registers with the IDE; each remembers its
// registration index and unregisters itself once.
//
//   class BufferWatch : public TSourceEditorNotifierBase { ... void Modified() override; };
//   auto watch = TSourceEditorNotifierBase::Create<BufferWatch>(editor);  // registered
//   // the editor closes: destroyed() -> unregistered; freeing `watch` later does not
//   // unregister again
#pragma once

#include <memory>

#include "fennick/host/editor.h"

namespace fennick::notifiers {

class TNotifierBase {
public:
  virtual ~TNotifierBase();
  /// Undoes the registration; the base does nothing.
  virtual void Unregister() {}
  virtual void AfterSave() {}
  virtual void BeforeSave() {}
  /// Unregisters when registered and sets the index to -1, also when that raises.
  virtual void Destroyed();
  virtual void Modified() {}

  int Index() const { return index_; }

protected:
  int index_ = -1; // -1 while not registered
};

/// A notifier of one source editor: registers itself at creation and logs
/// "Monitor Editor <file>" (Debug, "Fennick.Notifiers").
class TSourceEditorNotifierBase : public TNotifierBase, public host::EditorNotifier {
public:
  /// Makes a `T` (derived from this class) for `editor` and registers it with the editor.
  template <class T, class... Args>
  static std::shared_ptr<T> Create(host::SourceEditor *editor, Args &&...args) {
    auto notifier = std::make_shared<T>(editor, std::forward<Args>(args)...);
    notifier->Register(notifier);
    return notifier;
  }

  explicit TSourceEditorNotifierBase(host::SourceEditor *editor) : editor_(editor) {}
  ~TSourceEditorNotifierBase() override;

  /// Removes itself from the editor by its index and drops the editor.
  void Unregister() override;
  virtual void ViewNotification(host::EditView * /*view*/,
                                host::EditorNotifier::ViewOperation /*op*/) {}
  virtual void ViewActivated(host::EditView * /*view*/) {}

  host::SourceEditor *Editor() const { return editor_; }

  // What the editor calls.
  void view_notification(host::EditView *view, ViewOperation op) final {
    ViewNotification(view, op);
  }
  void view_activated(host::EditView *view) final { ViewActivated(view); }
  void modified() final { Modified(); }
  void destroyed() final { Destroyed(); }

private:
  void Register(const std::shared_ptr<TSourceEditorNotifierBase> &self);
  host::SourceEditor *editor_;
};

} // namespace fennick::notifiers
