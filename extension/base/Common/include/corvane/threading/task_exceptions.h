// The exceptions of tasks: a cancellation, and the aggregate a task's error arrives in.
//
//   try { task->GetResult(); }
//   catch (const EAggregateException& e) {
//     e.ToString();   // "Task error.\r\nTask Canceled" for a cancelled task
//   }
#pragma once

#include <exception>
#include <vector>

#include "corvane/exceptions.h"

namespace corvane::threading {

/// Raised where work notices a cancellation ("Operation Canceled." in a task body).
class EOperationCanceled : public Exception {
public:
  using Exception::Exception;
};

/// The error a cancelled task holds: "Task Canceled".
class ETaskCanceledException : public EOperationCanceled {
public:
  ETaskCanceledException() : EOperationCanceled("Task Canceled") {}
  using EOperationCanceled::EOperationCanceled;
};

/// "Task error." over the exceptions that ended one or more tasks; copies share them.
class EAggregateException : public Exception {
public:
  explicit EAggregateException(std::vector<std::exception_ptr> inner)
      : Exception("Task error."), inner_(std::move(inner)) {}
  const std::vector<std::exception_ptr> &InnerExceptions() const { return inner_; }
  /// "Task error." and, for each inner exception in order, "\r\n" and its text form.
  std::string ToString() const override;

private:
  std::vector<std::exception_ptr> inner_;
};

/// Whether `error` is a cancellation: an `EOperationCanceled` (or a subclass), or an
/// aggregate one of whose inner exceptions is one, at any depth.
bool IsCancellation(const std::exception_ptr &error);

} // namespace corvane::threading
