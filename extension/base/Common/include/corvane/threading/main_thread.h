// The host's main thread, and waits of the main thread for tasks that keep it serving.
//
// Everything that touches the IDE runs on its main thread; other threads hand work to it
// with `post` (queued) or `invoke` (waits for it). The host installs its main thread at
// start-up (the Qt host: its event loop; tests and headless programs: `QueuedMainThread`):
//
//   QueuedMainThread main;  SetMainThread(&main);
//   auto task = TTask<>::Run([] { MainThread().invoke([] { touch_ide(); }); });
//   WaitForTask(task, INFINITE);   // serves the invoke while it waits
//
// A wait wakes when a task completes or a call is posted, not on a poll.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <span>
#include <thread>

#include "corvane/threading/task.h"

namespace corvane::threading {

enum class Cursor : uint8_t { Default, Busy };

class MainThreadService {
public:
  virtual ~MainThreadService() = default;
  /// Whether the calling thread is the main thread.
  virtual bool is_current() const = 0;
  /// Queues `call` to run on the main thread; returns at once. Any thread.
  virtual void post(std::function<void()> call) = 0;
  /// Runs `call` on the main thread and returns when it has run; an exception it raises
  /// is raised here. On the main thread it runs at once.
  void invoke(std::function<void()> call);
  /// Main thread only: serves posted calls until `done()` holds or `timeout_ms` passed
  /// (INFINITE: no limit); true when `done()` held. Re-checks `done()` after each call
  /// and on `wake`.
  virtual bool wait_until(const std::function<bool()> &done, uint32_t timeout_ms) = 0;
  /// Makes a running `wait_until` check its condition again. Any thread.
  virtual void wake() = 0;
  virtual Cursor cursor() const = 0;
  virtual void set_cursor(Cursor cursor) = 0;
};

/// A main thread that is a plain thread serving a queue: the thread that creates it.
class QueuedMainThread : public MainThreadService {
public:
  QueuedMainThread() : id_(std::this_thread::get_id()) {}
  bool is_current() const override { return std::this_thread::get_id() == id_; }
  void post(std::function<void()> call) override;
  bool wait_until(const std::function<bool()> &done, uint32_t timeout_ms) override;
  void wake() override;
  Cursor cursor() const override { return cursor_; }
  void set_cursor(Cursor cursor) override { cursor_ = cursor; }
  /// Runs the calls queued so far; returns how many ran. Main thread only.
  size_t run_pending();

private:
  std::thread::id id_;
  std::mutex mu_;
  std::condition_variable changed_;
  std::deque<std::function<void()>> queue_;
  uint64_t wakes_ = 0;
  Cursor cursor_ = Cursor::Default;
};

/// Installs the main thread (null removes it); the caller keeps it alive while installed.
void SetMainThread(MainThreadService *main_thread);
/// The installed main thread; `EAssertionFailed` "MainThread" when none is installed.
MainThreadService &MainThread();
/// Wakes the installed main thread's wait, if any.
void WakeMainThread();
/// Whether a main thread is installed and the calling thread is it.
bool IsMainThread();

/// As `WaitForAny`; on the main thread the wait serves the main thread's calls, so that a
/// thread it waits for can `invoke` the main thread and go on. Any thread.
int WaitForAnyServing(std::span<TEvent *const> events, uint32_t timeout_ms = INFINITE);

/// Main thread only ("MainThread" otherwise). Serves the main thread's calls until
/// `task` completes or `timeout_ms` passed; whether it completed. A null task raises
/// `EArgumentNilException` "task must not be nil.".
bool WaitForTask(const ITaskRef &task, uint32_t timeout_ms);

/// Main thread only. Shows the busy cursor while it waits: first up to `delay_ms` (when
/// not 0); then, while the task still runs, calls `show_progress` (a modal progress
/// window) when given; then waits without limit. The cursor is restored on every path.
bool WaitForTaskWithProgress(const ITaskRef &task, uint32_t delay_ms,
                             const std::function<void(const ITaskRef &)> &show_progress = {});

} // namespace corvane::threading
