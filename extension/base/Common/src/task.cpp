/*
 * Runs a body on a registry thread and records how it ended. CheckStartable admits one start,
 * RunBody moves the status from Running to a final one and stores an error wrapped in an
 * EAggregateException, and EndThread signals the waiters. Continuations and Run are built on
 * TTask<int> with a filler result of 0.
 */
#include "corvane/threading/task.h"

#include "corvane/threading/main_thread.h"
#include "corvane/threading/thread_registry.h"

namespace corvane::threading {

std::string EAggregateException::ToString() const {
  std::string text = Exception::ToString();
  for (const auto &inner : inner_) {
    text += "\r\n";
    text += ExceptionText(inner);
  }
  return text;
}

// Nested aggregates are searched too, and one cancellation among several errors is enough for
// true.
bool IsCancellation(const std::exception_ptr &error) {
  if (!error)
    return false;
  try {
    std::rethrow_exception(error);
  } catch (const EOperationCanceled &) {
    return true;
  } catch (const EAggregateException &aggregate) {
    for (const auto &inner : aggregate.InnerExceptions())
      if (IsCancellation(inner))
        return true;
    return false;
  } catch (...) {
    return false;
  }
}

uint32_t ITask<void>::TimeoutMilliseconds(std::chrono::milliseconds span) {
  // Accepts 0 to 2147483647 ms; a negative span is an error here, not an endless wait.
  if (span.count() < 0 || span.count() >= (int64_t{1} << 31))
    throw EArgumentOutOfRangeException("Invalid Timeout value");
  return static_cast<uint32_t>(span.count());
}

namespace detail {

void TaskCore::CheckStartable() {
  bool expected = false;
  // The status stays Created until the new thread reaches RunBody, so the exchange is what decides
  // between two calls made close together.
  if (Status() != TTaskStatus::Created || !started_.compare_exchange_strong(expected, true))
    throw EInvalidOpException("Start");
}

void TaskCore::RunBody(const std::function<void()> &call) {
  status_.store(TTaskStatus::Running, std::memory_order_release);
  try {
    // A token cancelled before the thread got here ends the task as Canceled without running call.
    if (token_.IsCancellationRequested())
      throw EOperationCanceled("Operation Canceled.");
    call();
    status_.store(TTaskStatus::RanToCompletion, std::memory_order_release);
  } catch (...) {
    std::exception_ptr error = std::current_exception();
    bool cancelled = IsCancellation(error);
    if (cancelled)
      error = std::make_exception_ptr(ETaskCanceledException());
    // The error is in place before the status says there is one.
    error_ = std::make_shared<EAggregateException>(std::vector<std::exception_ptr>{error});
    status_.store(cancelled ? TTaskStatus::Canceled : TTaskStatus::Faulted,
                  std::memory_order_release);
  }
}

void TaskCore::EndThread() {
  thread_ended_.SetEvent();
  // A main thread inside wait_until sleeps on its own condition variable and would not notice the
  // event.
  WakeMainThread();
}

bool TaskCore::WaitFor(uint32_t timeout_ms) {
  // From status 5 up this returns at once without raising; a caller that goes on to wait for the
  // thread's end gets the stored error.
  if (static_cast<uint8_t>(Status()) >= 5)
    return true;
  bool ended = thread_ended_.WaitFor(timeout_ms);
  if (ended && error_)
    RaiseError();
  return ended;
}

void TaskCore::RaiseError() const { throw EAggregateException(error_->InnerExceptions()); }

void StartThread(std::function<void()> body) {
  ThreadRegistry::Instance().Start("task", std::move(body));
}

// The continuation starts at once and holds a thread of its own while it waits for the antecedent.
ITaskRef StartContinuation(ITaskRef antecedent, std::function<void()> call_action,
                           TTaskContinuationOptions options) {
  auto task = TTask<int>::Create([antecedent, call_action = std::move(call_action), options] {
    if (!antecedent->IsCompleted()) {
      try {
        antecedent->Wait();
      } catch (...) {
        // the antecedent's error is the action's to look at
      }
    }
    // The continuation itself still ends as RanToCompletion; just the action is skipped.
    if (options == TTaskContinuationOptions::NotOnCanceled && antecedent->IsCanceled())
      return 0;
    call_action();
    return 0;
  });
  task->Start();
  return task;
}

} // namespace detail

ITaskRef TTask<void>::Run(std::function<void()> procedure, TCancellationToken token) {
  auto task = TTask<int>::Create(
      [procedure = std::move(procedure)] {
        procedure();
        return 0;
      },
      std::move(token));
  task->Start();
  return task;
}

} // namespace corvane::threading
