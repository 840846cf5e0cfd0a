/*
 * Cancels through one atomic state and an event made only on first request. Cancel changes the
 * state before looking for the event, and GetWaitHandle publishes the event before looking at the
 * state, so at least one of them sets it. A source from Create(bool) keeps its starting state, so
 * the two static ones can be shared.
 */
#include "corvane/threading/cancellation.h"

namespace corvane::threading {

std::shared_ptr<TCancellationTokenSource> TCancellationTokenSource::Create() {
  return std::make_shared<TCancellationTokenSource>(Cancellable);
}

std::shared_ptr<TCancellationTokenSource> TCancellationTokenSource::Create(bool cancelled) {
  return std::make_shared<TCancellationTokenSource>(cancelled ? Cancelled : NotCancellable);
}

const std::shared_ptr<TCancellationTokenSource> &TCancellationTokenSource::NeverCancelled() {
  static const auto source = Create(false);
  return source;
}

const std::shared_ptr<TCancellationTokenSource> &TCancellationTokenSource::AlwaysCancelled() {
  static const auto source = Create(true);
  return source;
}

// The reference from GetWaitHandle ends here, so whoever waits on it must keep the source alive.
TCancellationTokenSource::~TCancellationTokenSource() { delete wait_handle_.load(); }

TCancellationToken TCancellationTokenSource::GetToken() {
  return TCancellationToken::Create(shared_from_this());
}

bool TCancellationTokenSource::IsCancellationRequested() const {
  return state_.load() > Cancellable;
}

TManualResetEvent &TCancellationTokenSource::GetWaitHandle() {
  TManualResetEvent *event = wait_handle_.load();
  if (!event) {
    auto *made = new TManualResetEvent(false);
    TManualResetEvent *expected = nullptr;
    // On failure the exchange writes the winner's pointer into `expected`, so all callers get the
    // same event.
    if (wait_handle_.compare_exchange_strong(expected, made)) {
      event = made;
    } else {
      delete made; // another thread published first
      event = expected;
    }
  }
  if (IsCancellationRequested())
    event->SetEvent();
  return *event;
}

void TCancellationTokenSource::Cancel() {
  int32_t expected = Cancellable;
  if (!state_.compare_exchange_strong(expected, Cancelling))
    return; // not cancellable, or cancelling or cancelled already
  state_.store(Cancelled);
  if (TManualResetEvent *event = wait_handle_.load())
    event->SetEvent();
}

} // namespace corvane::threading
