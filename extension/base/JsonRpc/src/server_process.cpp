/*
 * Owns one child process and remembers how it ended. The mutex guards both the handle and status_,
 * which is set once and then answers later calls without asking the system again.
 */
#include "corvane/jsonrpc/server_process.h"

#include <signal.h>

#include "corvane/log/log.h"

namespace corvane::jsonrpc {

using log::category::JsonRpc;

TServerProcess::TServerProcess(kestrine::platform::ChildProcess child)
    : child_(std::move(child)), pid_(child_.pid()) {}

TServerProcess::~TServerProcess() = default; // the child's handle kills and reaps

// The caller must hold mu_. A failed wait is logged and stored as a default ExitStatus, so the
// process counts as ended and the wait is not repeated.
std::optional<ExitStatus> TServerProcess::Reap() {
  if (status_)
    return status_;
  auto ended = child_.try_wait();
  if (!ended) {
    log::LogError(JsonRpc, "{}", ended.error().display_line());
    status_ = ExitStatus{};
  } else if (*ended) {
    status_ = **ended;
  }
  return status_;
}

std::optional<ExitStatus> TServerProcess::Status() {
  // EndWithin holds the mutex for its whole wait. Rather than block on it, a query made meanwhile
  // reports no status, as for a running process.
  std::unique_lock lock(mu_, std::try_to_lock);
  if (!lock)
    return std::nullopt;
  return Reap();
}

ExitStatus TServerProcess::EndWithin(std::chrono::milliseconds timeout) {
  std::lock_guard lock(mu_);
  if (Reap())
    return *status_;
  auto ended = child_.wait_for(timeout);
  if (!ended) {
    log::LogError(JsonRpc, "{}", ended.error().display_line());
    status_ = ExitStatus{};
  } else if (*ended) {
    status_ = **ended;
  } else {
    log::LogDebug(JsonRpc,
                  "The server process {} still runs after {} ms: its process group is killed", pid_,
                  timeout.count());
    // The signal must precede the wait below, which has no time limit. It goes to the whole group,
    // so helpers the server started in it end too.
    child_.signal_group(SIGKILL);
    auto killed = child_.wait();
    if (!killed)
      log::LogError(JsonRpc, "{}", killed.error().display_line());
    status_ = killed ? *killed : ExitStatus{};
  }
  return *status_;
}

} // namespace corvane::jsonrpc
