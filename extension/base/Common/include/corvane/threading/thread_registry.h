// Every thread the extension starts, so that unloading can wait for them.
//
//   ThreadRegistry::Instance().Start("task", [] { work(); });
//   auto still_running = ThreadRegistry::Instance().JoinAll(std::chrono::seconds(5));
//   if (!still_running.empty()) keep the library mapped
//
// A thread is joined, not left to free itself, so no code of the library runs after
// `JoinAll` has returned with an empty list. Ended threads are joined as new ones start.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace corvane::threading {

class ThreadRegistry {
public:
  static ThreadRegistry &Instance();

  /// Runs `body` on a new thread of its own, with SIGPIPE blocked (a write to a closed
  /// pipe fails with EPIPE); an exception leaving `body` ends the process (bodies catch
  /// their own). Failing to create a thread raises `EOSError`.
  void Start(std::string name, std::function<void()> body);

  /// Threads started and not yet ended.
  size_t LiveCount() const;

  /// Waits up to `timeout` for every started thread to end and joins those that ended;
  /// returns the names of those still running (they stay registered).
  std::vector<std::string> JoinAll(std::chrono::milliseconds timeout);

  ThreadRegistry();
  ThreadRegistry(const ThreadRegistry &) = delete;
  ThreadRegistry &operator=(const ThreadRegistry &) = delete;
  /// Detaches threads that still run (the process is ending); they end safely later.
  ~ThreadRegistry();

private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

} // namespace corvane::threading
