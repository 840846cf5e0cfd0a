// Makes the documentation inspector follow the code editor: once the caret has rested, the
// server is asked which element encloses it, and the presenter is given the answer.
//
//   TDocInspectorController controller(&presenter, editors);
//   controller.SetEnabled(true);   // the current caret is looked up at once (10 ms)
//   // caret moves: looked up 100 ms after the last move; typing: 350 ms after the last key
//
// Every change cancels the lookup in flight; only the lookup of the last position reaches
// the presenter. Suspending or disabling also cancels it and drops its answer, so the page
// never changes under the user's hands. Main thread only; lookups run on worker threads.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "corvane/threading/cancellation.h"
#include "corvane/threading/task.h"
#include "fennick/active_editor_provider.h"
#include "quillstone/doc_editor_presenter.h"
#include "quillstone/one_shot_timer.h"

namespace quillstone::editor {

inline constexpr uint32_t kFirstLookupDelayMs = 10;
inline constexpr uint32_t kCaretRestMs = 100;
inline constexpr uint32_t kTypingRestMs = 350;

class TDocInspectorController {
public:
  /// Neither is owned; both outlive the controller. Disabled after creation.
  TDocInspectorController(TDocEditorPresenter *presenter,
                          std::shared_ptr<fennick::editor::IActiveEditorProvider> editors);
  ~TDocInspectorController();
  TDocInspectorController(const TDocInspectorController &) = delete;
  TDocInspectorController &operator=(const TDocInspectorController &) = delete;

  void SetEnabled(bool value);
  bool Enabled() const { return enabled_; }
  /// Stops following the caret: the rest still running and the lookup in flight end
  /// without changing the page.
  void Suspend();
  /// Looks the current caret up; the task ends once the presenter has been given the
  /// answer on the main thread (an already completed task without an editor).
  corvane::threading::ITaskRef Reload();
  uint32_t Interval() const { return timer_.Interval(); }

private:
  void EditorPositionChanged();
  void TimerTick();
  void RenewCancellation();

  TDocEditorPresenter *presenter_;
  std::shared_ptr<fennick::editor::IActiveEditorProvider> editors_;
  fennick::host::DisposableRef subscription_;
  TOneShotTimer timer_;
  std::optional<fennick::editor::TDocumentPosition> pending_;
  bool enabled_ = false;
  std::shared_ptr<corvane::threading::ICancellationTokenSource> cancellation_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace quillstone::editor
