// Tasks: one function run on a thread of its own, with its status, result and error.
//
//   auto task = TTask<int>::Create([] { return 42; });
//   task->Start();
//   task->GetResult();                     // 42, after waiting
//   TTask<>::Run([] { work(); })->ContinueWith([](const ITaskRef& t) {
//     if (t->IsFaulted()) LogError("Main", "{}", t->GetException()->ToString());
//   });
//
// There is no pool: every started task and every continuation has a thread of its own,
// registered with `ThreadRegistry`. A task's error never leaves its thread; `GetResult`,
// and a `Wait` that had to wait, raise a new `EAggregateException` over the same inner
// exceptions. A task referenced by nobody but its running thread lives until the body
// ends.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>

#include "corvane/threading/cancellation.h"
#include "corvane/threading/events.h"
#include "corvane/threading/task_exceptions.h"

namespace corvane::threading {

enum class TTaskStatus : uint8_t {
  Created = 0,
  Running = 3,
  RanToCompletion = 5,
  Canceled = 6,
  Faulted = 7
};

enum class TTaskContinuationOptions : uint8_t { None = 0, NotOnCanceled = 1 };

template <class T = void> class ITask;
template <class T = void> class TTask;

/// A counted reference to a task of any result type.
using ITaskRef = std::shared_ptr<ITask<>>;
using TTaskContinuationAction = std::function<void(const ITaskRef &)>;

/// What every task offers, whatever its result type.
template <> class ITask<void> {
public:
  virtual ~ITask() = default;
  virtual TTaskStatus GetStatus() const = 0;
  bool IsCanceled() const { return GetStatus() == TTaskStatus::Canceled; }
  bool IsCompleted() const { return static_cast<uint8_t>(GetStatus()) >= 5; }
  bool IsFaulted() const { return GetStatus() == TTaskStatus::Faulted; }
  /// The stored error, or null; the task keeps it.
  virtual const EAggregateException *GetException() const = 0;
  /// Starts the thread; "Start" (`EInvalidOpException`) when the task is not `Created`.
  virtual void Start() = 0;
  void Wait() { Wait(INFINITE); }
  /// True when the task completed within `timeout_ms` (INFINITE: no limit). A task
  /// complete on entry answers true, even a faulted one; one that ended with an error
  /// while this waited raises a new aggregate over its inner exceptions.
  virtual bool Wait(uint32_t timeout_ms) = 0;
  /// As above with a span truncated to whole milliseconds; below 0 or of 2^31 ms or more
  /// raises `EArgumentOutOfRangeException` "Invalid Timeout value".
  template <class Rep, class Period> bool Wait(std::chrono::duration<Rep, Period> span) {
    return Wait(TimeoutMilliseconds(std::chrono::duration_cast<std::chrono::milliseconds>(span)));
  }
  ITaskRef ContinueWith(TTaskContinuationAction action) {
    return ContinueWith(std::move(action), TTaskContinuationOptions::None);
  }
  /// A new started task that waits for this one (swallowing what the wait raises) and
  /// then calls `action` with it, unless `NotOnCanceled` is given and this one was
  /// cancelled. An exception of the action faults the continuation.
  virtual ITaskRef ContinueWith(TTaskContinuationAction action,
                                TTaskContinuationOptions options) = 0;

  static uint32_t TimeoutMilliseconds(std::chrono::milliseconds span);
};

/// A task whose function returns `T`.
template <class T> class ITask : public ITask<void> {
public:
  using TypedAction = std::function<void(const std::shared_ptr<ITask<T>> &)>;
  /// The result; waits first when the task is not complete, then raises a new aggregate
  /// over the inner exceptions when the task holds an error.
  virtual T GetResult() = 0;
  using ITask<void>::ContinueWith;
  /// As the untyped `ContinueWith`, with an action that takes this task's own type.
  template <class F>
  requires(std::is_invocable_v<F &, const std::shared_ptr<ITask<T>> &> &&
           !std::is_invocable_v<F &, const ITaskRef &>) ITaskRef
      ContinueWith(F action, TTaskContinuationOptions options = TTaskContinuationOptions::None) {
    return ContinueWithTyped(TypedAction(std::move(action)), options);
  }
  virtual ITaskRef ContinueWithTyped(TypedAction action, TTaskContinuationOptions options) = 0;
};

namespace detail {

// Status, error and completion shared by every task type.
class TaskCore {
public:
  explicit TaskCore(TCancellationToken token) : token_(std::move(token)) {}
  TTaskStatus Status() const { return status_.load(std::memory_order_acquire); }
  const EAggregateException *Error() const { return error_.get(); }
  // Runs `call` as the task's body: the status, the cancellation check, the error.
  void RunBody(const std::function<void()> &call);
  // Marks the thread's run as ended, after the body and its references are gone.
  void EndThread();
  void CheckStartable();
  bool WaitFor(uint32_t timeout_ms);
  [[noreturn]] void RaiseError() const;

private:
  TCancellationToken token_;
  std::atomic<TTaskStatus> status_{TTaskStatus::Created};
  std::atomic<bool> started_{false};
  std::shared_ptr<EAggregateException> error_;
  TManualResetEvent thread_ended_{false};
};

// Starts `body` on a registered thread of its own.
void StartThread(std::function<void()> body);

ITaskRef StartContinuation(ITaskRef antecedent, std::function<void()> call_action,
                           TTaskContinuationOptions options);

} // namespace detail

template <class T>
class TTask final : public ITask<T>, public std::enable_shared_from_this<TTask<T>> {
  static_assert(!std::is_void_v<T>);

public:
  /// An unstarted task over `function`; the empty token when none is given.
  static std::shared_ptr<TTask<T>> Create(std::function<T()> function,
                                          TCancellationToken token = {}) {
    return std::shared_ptr<TTask<T>>(new TTask<T>(std::move(function), std::move(token)));
  }

  TTaskStatus GetStatus() const override { return core_.Status(); }
  const EAggregateException *GetException() const override { return core_.Error(); }

  void Start() override {
    core_.CheckStartable();
    detail::StartThread([self = this->shared_from_this()]() mutable {
      self->core_.RunBody([&] { self->result_ = self->function_(); });
      self->function_ = nullptr; // what the function holds (a continuation's antecedent) goes now
      self->core_.EndThread();
      self.reset(); // the thread's reference goes on every path
    });
  }

  bool Wait(uint32_t timeout_ms) override { return core_.WaitFor(timeout_ms); }
  using ITask<void>::Wait;

  T GetResult() override {
    if (!this->IsCompleted())
      this->Wait();
    if (core_.Error())
      core_.RaiseError();
    return result_;
  }

  using ITask<T>::ContinueWith;
  ITaskRef ContinueWith(TTaskContinuationAction action, TTaskContinuationOptions options) override {
    ITaskRef self = this->shared_from_this();
    return detail::StartContinuation(
        self, [self, action = std::move(action)] { action(self); }, options);
  }
  ITaskRef ContinueWithTyped(typename ITask<T>::TypedAction action,
                             TTaskContinuationOptions options) override {
    std::shared_ptr<ITask<T>> self = this->shared_from_this();
    return detail::StartContinuation(
        self, [self, action = std::move(action)] { action(self); }, options);
  }

private:
  TTask(std::function<T()> function, TCancellationToken token)
      : function_(std::move(function)), core_(std::move(token)) {}

  std::function<T()> function_;
  detail::TaskCore core_;
  T result_{};
};

/// Class operations of tasks whose result nobody needs.
template <> class TTask<void> {
public:
  /// Wraps `procedure` in a function returning 0, starts a `TTask<int>` over it and
  /// returns it.
  static ITaskRef Run(std::function<void()> procedure, TCancellationToken token = {});
};

} // namespace corvane::threading
