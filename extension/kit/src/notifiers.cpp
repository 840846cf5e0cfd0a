#include "fennick/notifiers.h"

#include "corvane/log/log.h"

namespace fennick::notifiers {

TNotifierBase::~TNotifierBase() {
  try {
    Destroyed();
  } catch (...) {
    // The unregistration of an object that goes away has no one to report to.
  }
}

void TNotifierBase::Destroyed() {
  if (index_ == -1)
    return;
  struct ClearIndex {
    int &index;
    ~ClearIndex() { index = -1; }
  } clear{index_};
  Unregister();
}

TSourceEditorNotifierBase::~TSourceEditorNotifierBase() {
  // The base destructor would only reach its own `Unregister`.
  try {
    Destroyed();
  } catch (...) {
  }
}

void TSourceEditorNotifierBase::Register(const std::shared_ptr<TSourceEditorNotifierBase> &self) {
  index_ = editor_->add_notifier(self);
  corvane::log::LogDebug(corvane::log::category::FennickNotifiers, "Monitor Editor {}",
                         editor_->file_name());
}

void TSourceEditorNotifierBase::Unregister() {
  host::SourceEditor *editor = editor_;
  editor_ = nullptr;
  if (editor)
    editor->remove_notifier(index_);
}

} // namespace fennick::notifiers
