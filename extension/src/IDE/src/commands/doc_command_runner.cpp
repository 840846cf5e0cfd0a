/*
 * Waits for a documentation command's task and sorts its outcome into success, silent cancellation
 * or a failure with readable text. AwaitDocCommand reads the task's status once the wait is over
 * and, for a real fault, passes the text found by FailureText to the failed callback. Its result
 * tells the caller whether the task's result may be used.
 */
#include "quillstone/commands/doc_command_runner.h"

#include "corvane/threading/task_exceptions.h"

namespace quillstone::commands {

using corvane::threading::EAggregateException;
using corvane::threading::TTaskStatus;

// Rethrows the error to learn its type and calls itself for the first inner exception of an
// aggregate. The pointer must not be null, hence the check before the recursion.
std::string FailureText(const std::exception_ptr &error) {
  try {
    std::rethrow_exception(error);
  } catch (const EAggregateException &aggregate) {
    // The request's task fails inside the command's task: the text is the innermost one.
    if (!aggregate.InnerExceptions().empty() && aggregate.InnerExceptions().front())
      return FailureText(aggregate.InnerExceptions().front());
    return aggregate.what();
  } catch (const std::exception &e) {
    return e.what();
  } catch (...) {
    return "The request failed.";
  }
}

namespace detail {

bool AwaitDocCommand(const ITaskRef &task, const std::shared_ptr<ICancellationTokenSource> &source,
                     const std::string &caption, const TShowTaskProgress &show_progress,
                     const std::function<void(const std::string &)> &failed) {
  std::function<void(const ITaskRef &)> progress;
  // The lambda borrows this call's arguments by reference, so it must not be kept beyond the wait.
  if (show_progress)
    progress = [&](const ITaskRef &running) { show_progress(running, source, caption); };
  corvane::threading::WaitForTaskWithProgress(task, kProgressDelayMs, progress);
  // A cancel request that arrives just as the task completes still wins, and the result is
  // dropped.
  if (task->GetStatus() == TTaskStatus::RanToCompletion)
    return !source->IsCancellationRequested();
  if (source->IsCancellationRequested() || task->GetStatus() != TTaskStatus::Faulted)
    return false; // cancelled: the user asked for it, nothing to tell
  const EAggregateException *error = task->GetException();
  if (!error)
    return false;
  // One cancellation among the inner exceptions is enough to treat the whole failure as cancelled.
  for (const std::exception_ptr &inner : error->InnerExceptions())
    if (corvane::threading::IsCancellation(inner))
      return false;
  if (failed)
    failed(error->InnerExceptions().empty() ? std::string(error->what())
                                            : FailureText(error->InnerExceptions().front()));
  return false;
}

} // namespace detail
} // namespace quillstone::commands
