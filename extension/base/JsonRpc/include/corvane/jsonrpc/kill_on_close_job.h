// The servers a connection factory started, ended together when the job goes: the form
// a kill-on-close job object takes here.
//
//   TKillOnCloseJob job;
//   std::shared_ptr<TServerProcess> server = job.Add(std::move(child));
//   ...   // ~TKillOnCloseJob: every server still running gets SIGKILL to its process
//         // group, what it started with it, and is reaped
//
// A process that ended is forgotten at the next `Add` (its holders keep their reference).
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "corvane/jsonrpc/server_process.h"

namespace corvane::jsonrpc {

class TKillOnCloseJob {
public:
  TKillOnCloseJob() = default;
  ~TKillOnCloseJob();
  TKillOnCloseJob(const TKillOnCloseJob &) = delete;
  TKillOnCloseJob &operator=(const TKillOnCloseJob &) = delete;

  /// Takes `child` into the job and hands out the shared process. Safe from any thread.
  std::shared_ptr<TServerProcess> Add(kestrine::platform::ChildProcess child);
  /// The processes held that had not ended when last looked at.
  size_t Count();

private:
  std::mutex mu_;
  std::vector<std::shared_ptr<TServerProcess>> processes_;
};

} // namespace corvane::jsonrpc
