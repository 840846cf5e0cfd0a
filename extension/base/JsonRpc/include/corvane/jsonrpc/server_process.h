// A server process the extension started, shared by the job that ends it with its
// factory and by the client that talks to it.
//
//   TServerProcess process(std::move(child));
//   process.EndWithin(std::chrono::seconds(5));  // waits for it to end, else kills its group
//   process.Status()->describe();                // "exit code 0"
//
// The process is reaped by whichever operation first sees it end, so it never stays a
// zombie once anyone has looked. Safe from any thread; the operations that wait hold the
// process while they wait.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <mutex>
#include <optional>

#include "kestrine/platform/child_process.h"

namespace corvane::jsonrpc {

using kestrine::platform::ExitStatus;

class TServerProcess {
public:
  explicit TServerProcess(kestrine::platform::ChildProcess child);
  /// A process still running when the last reference goes gets SIGKILL to its group and
  /// is reaped.
  ~TServerProcess();
  TServerProcess(const TServerProcess &) = delete;
  TServerProcess &operator=(const TServerProcess &) = delete;

  /// The process id it was started with (kept after it ended, for logs and tests).
  pid_t Pid() const { return pid_; }
  /// How it ended, none while it runs. Does not block (answers none while another thread
  /// waits for the process).
  std::optional<ExitStatus> Status();
  /// Waits up to `timeout` for the process to end by itself, then ends its process group
  /// with SIGKILL; how it ended. Once it has ended, answers at once.
  ExitStatus EndWithin(std::chrono::milliseconds timeout);
  /// Ends the process group now: `EndWithin` without waiting.
  ExitStatus Kill() { return EndWithin(std::chrono::milliseconds(0)); }

private:
  // Records the status when the child has ended; `mu_` held.
  std::optional<ExitStatus> Reap();

  std::mutex mu_;
  kestrine::platform::ChildProcess child_;
  const pid_t pid_;
  std::optional<ExitStatus> status_; // set once, when reaped (empty code and signal 0: unknown)
};

} // namespace corvane::jsonrpc
