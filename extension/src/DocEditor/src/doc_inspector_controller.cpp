/*
 * Follows the caret: a change of editor position restarts a one-shot timer, and once it fires, the
 * element around the caret is looked up in a task and handed to the presenter on the main thread.
 * Position changes, Suspend and disabling cancel the current token source and put a fresh one in
 * its place, so an answer to a superseded lookup can be recognised and dropped. pending_ keeps the
 * last seen position, against which the next change is compared to choose the length of the rest.
 * Nothing is followed until SetEnabled(true) subscribes to the editors.
 */
#include "quillstone/doc_inspector_controller.h"

#include "corvane/log/log.h"
#include "corvane/threading/main_thread.h"
#include "language_server_protocol/uri.h"

namespace quillstone::editor {

using corvane::log::LogDebug;
using corvane::threading::ITaskRef;
using corvane::threading::MainThread;
using corvane::threading::TCancellationToken;
using corvane::threading::TCancellationTokenSource;
using corvane::threading::TTask;
using corvane::threading::TTaskContinuationOptions;
using corvane::threading::TTaskStatus;
namespace category = corvane::log::category;

TDocInspectorController::TDocInspectorController(
    TDocEditorPresenter *presenter, std::shared_ptr<fennick::editor::IActiveEditorProvider> editors)
    : presenter_(presenter), editors_(std::move(editors)),
      timer_(kFirstLookupDelayMs, [this] { TimerTick(); }),
      cancellation_(TCancellationTokenSource::Create()) {}

TDocInspectorController::~TDocInspectorController() {
  SetEnabled(false);
  // SetEnabled(false) returns early on a disabled controller, so the source is cancelled here in
  // either case.
  cancellation_->Cancel();
  *alive_ = false;
}

void TDocInspectorController::RenewCancellation() {
  cancellation_->Cancel();
  cancellation_ = TCancellationTokenSource::Create();
}

void TDocInspectorController::SetEnabled(bool value) {
  if (value == enabled_)
    return;
  timer_.Stop();
  // The member is emptied before Dispose runs, so a nested call finds no subscription to dispose
  // again.
  if (auto subscription = std::exchange(subscription_, nullptr))
    subscription->Dispose();
  pending_.reset();
  if (!value)
    RenewCancellation(); // a lookup still running must not change the page any more
  enabled_ = value;
  if (value) {
    timer_.Start();
    subscription_ = editors_->OnChanged([this](auto &) { EditorPositionChanged(); });
  }
}

void TDocInspectorController::Suspend() {
  // A lookup due after a rest would still change the page.
  timer_.Stop();
  pending_.reset();
  // Unlike SetEnabled(false), these steps run even if the controller is already disabled.
  if (auto subscription = std::exchange(subscription_, nullptr))
    subscription->Dispose();
  enabled_ = false;
  RenewCancellation();
}

void TDocInspectorController::EditorPositionChanged() {
  RenewCancellation();
  auto position = editors_->ActivePosition();
  timer_.Stop();
  if (pending_ && position) {
    // Versions 101 then 102 in one file count as typing (350 ms); an unchanged version or another
    // file is a caret move (100 ms). Without an earlier position the interval stays as it was.
    if (pending_->FileName != position->FileName || pending_->Version == position->Version)
      timer_.SetInterval(kCaretRestMs);
    else
      timer_.SetInterval(kTypingRestMs);
  }
  pending_ = position;
  if (position)
    LogDebug(category::DocEditor, "DoEditorPositionChanged: {}:{}:{}", position->FileName,
             position->Position.Line, position->Position.Character);
  else
    LogDebug(category::DocEditor, "DoEditorPositionChanged: nil");
  timer_.Start();
}

void TDocInspectorController::TimerTick() {
  timer_.Stop();
  if (!enabled_)
    return;
  Reload();
}

ITaskRef TDocInspectorController::Reload() {
  // Read afresh, so the lookup asks about the position at the time of the tick.
  pending_ = editors_->ActivePosition();
  if (!presenter_->DocProvider()) // not connected yet: nothing to ask
    pending_.reset();
  if (!pending_) {
    presenter_->SetActiveElement(std::nullopt);
    // Run to its end here, so the caller gets a finished task just as it would after a lookup.
    auto done = TTask<int>::Create([] { return 0; });
    done->Start();
    done->Wait();
    return done;
  }
  auto provider = presenter_->DocProvider();
  auto position = *pending_;
  TCancellationToken token = cancellation_->GetToken();
  // The task holds copies and not `this`, so it may outlive the controller.
  auto lookup = TTask<std::optional<TDocElementInfo>>::Create(
      [provider, position, token]() -> std::optional<TDocElementInfo> {
        TTextDocumentPositionParams params;
        params.TextDocument.Uri = language_server_protocol::FilePathToUri(position.FileName);
        params.Position = position.Position;
        auto response = provider->GetEnclosingElement(params, token)->GetResult();
        if (!response.Element)
          return std::nullopt;
        LogDebug(category::DocEditor, "GetEnclosingElement: `{}`", response.Element->ElementId);
        return TDocElementInfo{language_server_protocol::TVersionedTextDocumentIdentifier::Create(
                                   params.TextDocument.Uri, position.Version),
                               response.Element->ElementId, response.Element->Location};
      },
      token);
  lookup->Start();
  std::weak_ptr<bool> alive = alive_;
  return lookup->ContinueWith(
      [this, alive, token](
          const std::shared_ptr<corvane::threading::ITask<std::optional<TDocElementInfo>>> &done) {
        // A failed lookup leaves the shown element in place.
        if (done->GetStatus() != TTaskStatus::RanToCompletion)
          return;
        auto element = done->GetResult();
        // On the main thread, before the task ends: a wait for the task sees the answer given.
        MainThread().invoke([this, alive, token, element] {
          // Tested on the main thread just before use, because the controller may have gone while
          // the call was queued.
          auto live = alive.lock();
          // A newer change, a suspension or disabling cancelled this lookup's token.
          if (!live || !*live || token.IsCancellationRequested())
            return;
          presenter_->SetActiveElement(element);
        });
      },
      TTaskContinuationOptions::NotOnCanceled);
}

} // namespace quillstone::editor
