/*
 * Lets other threads run calls on the main thread, and lets the main thread wait while it still
 * serves them. QueuedMainThread keeps posted calls and a wake counter under mu_; its wait_until
 * alternates between running the queue, asking the condition and sleeping on changed_. The task
 * waits insist on the main thread and rest on wait_until, so SetMainThread must have registered a
 * service before they are used.
 */
#include "corvane/threading/main_thread.h"

#include <atomic>
#include <chrono>
#include <exception>

namespace corvane::threading {
namespace {

std::atomic<MainThreadService *> g_main_thread{nullptr};

void AssertMainThread() {
  MainThreadService *main = g_main_thread.load();
  if (!main || !main->is_current())
    throw EAssertionFailed("MainThread");
}

} // namespace

void MainThreadService::invoke(std::function<void()> call) {
  // Waiting for its own queue would never end, so the main thread calls directly.
  if (is_current()) {
    call();
    return;
  }
  std::mutex mu;
  std::condition_variable ran;
  bool done = false;
  std::exception_ptr error;
  // The closure refers to locals of this frame, which stay valid because the wait below lasts
  // until done is set.
  post([&] {
    try {
      call();
    } catch (...) {
      error = std::current_exception();
    }
    // Notifying under the lock keeps the caller from leaving and destroying ran while notify_one
    // still uses it.
    std::lock_guard lock(mu);
    done = true;
    ran.notify_one();
  });
  std::unique_lock lock(mu);
  ran.wait(lock, [&] { return done; });
  if (error)
    std::rethrow_exception(error);
}

void QueuedMainThread::post(std::function<void()> call) {
  {
    std::lock_guard lock(mu_);
    queue_.push_back(std::move(call));
  }
  changed_.notify_all();
}

void QueuedMainThread::wake() {
  {
    std::lock_guard lock(mu_);
    ++wakes_;
  }
  changed_.notify_all();
}

size_t QueuedMainThread::run_pending() {
  size_t ran = 0;
  for (;;) {
    std::function<void()> call;
    {
      std::lock_guard lock(mu_);
      if (queue_.empty())
        return ran;
      call = std::move(queue_.front());
      queue_.pop_front();
    }
    // Run without the lock, so a call may post more; those run in this same pass.
    call();
    ++ran;
  }
}

bool QueuedMainThread::wait_until(const std::function<bool()> &done, uint32_t timeout_ms) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    uint64_t wakes;
    {
      std::lock_guard lock(mu_);
      // Read before done is asked: a wake that comes after done said no then differs from this
      // count, and the wait below does not sleep through it.
      wakes = wakes_;
    }
    run_pending();
    if (done())
      return true;
    std::unique_lock lock(mu_);
    auto changed = [&] { return !queue_.empty() || wakes_ != wakes; };
    if (timeout_ms == INFINITE) {
      changed_.wait(lock, changed);
    } else if (!changed_.wait_until(lock, deadline, changed)) {
      lock.unlock();
      // A last look, in case the condition came true as the time ran out. The limit does not cut
      // short a queued call that is running.
      return done();
    }
  }
}

void SetMainThread(MainThreadService *main_thread) { g_main_thread.store(main_thread); }

MainThreadService &MainThread() {
  MainThreadService *main = g_main_thread.load();
  if (!main)
    throw EAssertionFailed("MainThread");
  return *main;
}

void WakeMainThread() {
  if (MainThreadService *main = g_main_thread.load())
    main->wake();
}

bool IsMainThread() {
  MainThreadService *main = g_main_thread.load();
  return main && main->is_current();
}

int WaitForAnyServing(std::span<TEvent *const> events, uint32_t timeout_ms) {
  MainThreadService *main = g_main_thread.load();
  if (!main || !main->is_current())
    return WaitForAny(events, timeout_ms);
  TServingWait serving{[main](const std::function<bool()> &done, uint32_t timeout) {
                         return main->wait_until(done, timeout);
                       },
                       [main] { main->wake(); }};
  return WaitForAny(events, timeout_ms, serving);
}

bool WaitForTask(const ITaskRef &task, uint32_t timeout_ms) {
  AssertMainThread();
  if (!task)
    throw EArgumentNilException("task must not be nil.");
  if (task->IsCompleted())
    return true;
  return MainThread().wait_until([&] { return task->IsCompleted(); }, timeout_ms);
}

bool WaitForTaskWithProgress(const ITaskRef &task, uint32_t delay_ms,
                             const std::function<void(const ITaskRef &)> &show_progress) {
  AssertMainThread();
  if (!task)
    throw EArgumentNilException("task must not be nil.");
  if (task->IsCompleted())
    return true;
  MainThreadService &main = MainThread();
  Cursor saved = main.cursor();
  main.set_cursor(Cursor::Busy);
  // The destructor puts the cursor back on each way out, exceptions included.
  struct Restore {
    MainThreadService &main;
    Cursor saved;
    ~Restore() { main.set_cursor(saved); }
  } restore{main, saved};
  if (delay_ms != 0 && WaitForTask(task, delay_ms))
    return true;
  if (!task->IsCompleted() && show_progress)
    show_progress(task);
  // show_progress may return before the task has ended, so this waits on without a limit.
  if (!task->IsCompleted())
    WaitForTask(task, INFINITE);
  return task->IsCompleted();
}

} // namespace corvane::threading
