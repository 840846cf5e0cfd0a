/*
 * Keeps the started child processes in one mutex-guarded list, so that destroying the job kills
 * the ones still held there.
 */
#include "corvane/jsonrpc/kill_on_close_job.h"

#include <algorithm>

namespace corvane::jsonrpc {

TKillOnCloseJob::~TKillOnCloseJob() {
  std::lock_guard lock(mu_);
  for (const auto &process : processes_)
    process->Kill();
}

std::shared_ptr<TServerProcess> TKillOnCloseJob::Add(kestrine::platform::ChildProcess child) {
  auto process = std::make_shared<TServerProcess>(std::move(child));
  std::lock_guard lock(mu_);
  // Processes known to have ended are dropped before the new one goes in, so the list does not
  // grow with each start.
  std::erase_if(processes_, [](const auto &held) { return held->Status().has_value(); });
  processes_.push_back(process);
  return process;
}

size_t TKillOnCloseJob::Count() {
  std::lock_guard lock(mu_);
  return static_cast<size_t>(std::count_if(processes_.begin(), processes_.end(),
                                           [](const auto &held) { return !held->Status(); }));
}

} // namespace corvane::jsonrpc
