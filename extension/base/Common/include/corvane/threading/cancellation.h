// Cancellation tokens and the sources that cancel them.
//
//   auto source = TCancellationTokenSource::Create();
//   auto task = TTask::Run([token = source->GetToken()] {
//     while (!token.IsCancellationRequested()) step();
//   }, source->GetToken());
//   source->Cancel();          // the body sees it at its next check
//
// Cancellation is cooperative: nothing stops a running function from outside. A token
// without a source (the empty token) is never cancelled.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "corvane/threading/events.h"

namespace corvane::threading {

class TCancellationToken;

class ICancellationTokenSource {
public:
  virtual ~ICancellationTokenSource() = default;
  virtual TCancellationToken GetToken() = 0;
  /// True once `Cancel` has begun.
  virtual bool IsCancellationRequested() const = 0;
  /// A manual-reset event, set whenever cancellation has been requested; made on first
  /// call and owned by the source.
  virtual TManualResetEvent &GetWaitHandle() = 0;
  /// Requests cancellation; a second call, or one on a source that cannot be
  /// cancelled, does nothing.
  virtual void Cancel() = 0;
};

class TCancellationToken {
public:
  /// The empty token.
  TCancellationToken() = default;
  static TCancellationToken Create(std::shared_ptr<ICancellationTokenSource> source) {
    return TCancellationToken(std::move(source));
  }
  /// The source, null for the empty token.
  const std::shared_ptr<ICancellationTokenSource> &Source() const { return source_; }
  bool IsCancellationRequested() const { return source_ && source_->IsCancellationRequested(); }

private:
  explicit TCancellationToken(std::shared_ptr<ICancellationTokenSource> source)
      : source_(std::move(source)) {}
  std::shared_ptr<ICancellationTokenSource> source_;
};

class TCancellationTokenSource final
    : public ICancellationTokenSource,
      public std::enable_shared_from_this<TCancellationTokenSource> {
public:
  enum State : int32_t { NotCancellable = 0, Cancellable = 1, Cancelling = 2, Cancelled = 3 };

  /// A source that can be cancelled (state 1).
  static std::shared_ptr<TCancellationTokenSource> Create();
  /// A source that starts cancelled (state 3) or can never be cancelled (state 0).
  static std::shared_ptr<TCancellationTokenSource> Create(bool cancelled);

  /// The two shared sources: one that is never cancelled, one that always is.
  static const std::shared_ptr<TCancellationTokenSource> &NeverCancelled();
  static const std::shared_ptr<TCancellationTokenSource> &AlwaysCancelled();

  explicit TCancellationTokenSource(State state) : state_(state) {}
  ~TCancellationTokenSource() override;

  TCancellationToken GetToken() override;
  bool IsCancellationRequested() const override;
  TManualResetEvent &GetWaitHandle() override;
  void Cancel() override;
  State GetState() const { return static_cast<State>(state_.load()); }

private:
  std::atomic<int32_t> state_;
  std::atomic<TManualResetEvent *> wait_handle_{nullptr};
};

} // namespace corvane::threading
