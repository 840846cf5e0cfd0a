// Runs one request of a documentation command: the request in a task, the main thread
// waiting with the busy cursor, the shared progress window after 250 ms, and the answer
// handed to the command on the main thread.
//
//   RunDocCommand<TWorkspaceEdit>("Format documentation...",
//       [&](const TCancellationToken &token) { return docs->FormatDoc(scope, format, token); },
//       [](TWorkspaceEdit edit) { apply(edit); },       // only after success, not cancelled
//       [](const std::string &error) { show(error); },  // a failure; a cancellation is silent
//       show_progress);
//
// Main thread only; returns once the request has ended.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "corvane/threading/cancellation.h"
#include "corvane/threading/main_thread.h"
#include "corvane/threading/task.h"

namespace quillstone::commands {

using corvane::threading::ICancellationTokenSource;
using corvane::threading::ITask;
using corvane::threading::ITaskRef;
using corvane::threading::TCancellationToken;

/// How long a command waits with only the busy cursor before the progress window shows.
inline constexpr uint32_t kProgressDelayMs = 250;

/// Shows the shared progress window modally over `task` with `caption` as its message;
/// its Cancel cancels `source`. It closes itself when the task completes.
using TShowTaskProgress = std::function<void(
    const ITaskRef &task, const std::shared_ptr<ICancellationTokenSource> &source,
    const std::string &caption)>;

/// The text of a failure: the innermost error's message.
std::string FailureText(const std::exception_ptr &error);

namespace detail {
/// Waits for `task` as the commands do and answers whether its result may be used: it
/// ran to completion and nobody cancelled it. Hands a failure's text to `failed`.
bool AwaitDocCommand(const ITaskRef &task, const std::shared_ptr<ICancellationTokenSource> &source,
                     const std::string &caption, const TShowTaskProgress &show_progress,
                     const std::function<void(const std::string &)> &failed);
} // namespace detail

template <class T>
void RunDocCommand(const std::string &caption,
                   std::function<std::shared_ptr<ITask<T>>(const TCancellationToken &)> request,
                   const std::function<void(T)> &completed,
                   const std::function<void(const std::string &)> &failed,
                   const TShowTaskProgress &show_progress) {
  auto source = corvane::threading::TCancellationTokenSource::Create();
  TCancellationToken token = source->GetToken();
  auto task = corvane::threading::TTask<T>::Create(
      [request = std::move(request), token] { return request(token)->GetResult(); });
  task->Start();
  if (detail::AwaitDocCommand(task, source, caption, show_progress, failed))
    completed(task->GetResult());
}

} // namespace quillstone::commands
