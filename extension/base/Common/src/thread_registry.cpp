#include "corvane/threading/thread_registry.h"

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <condition_variable>
#include <list>
#include <mutex>
#include <system_error>
#include <thread>

#include "corvane/exceptions.h"

namespace corvane::threading {

struct ThreadRegistry::Impl {
  struct Entry {
    std::string name;
    std::thread thread;
    bool ended = false;
  };
  mutable std::mutex mu;
  std::condition_variable ended;
  std::list<Entry> entries;
  void *next_outlived = nullptr; // the one kept before it, see g_outlived

  // Joins the threads whose bodies have returned; the caller holds `mu`.
  void reap(std::unique_lock<std::mutex> &lock) {
    std::list<Entry> done;
    for (auto it = entries.begin(); it != entries.end();) {
      auto next = std::next(it);
      if (it->ended)
        done.splice(done.end(), entries, it);
      it = next;
    }
    lock.unlock();
    for (Entry &e : done)
      e.thread.join();
    lock.lock();
  }
};

namespace {
// The states of registries that went while threads still ran, kept for those threads
// (and known to a leak checker as kept on purpose).
std::atomic<void *> g_outlived{nullptr};
} // namespace

ThreadRegistry::ThreadRegistry() : impl_(std::make_unique<Impl>()) {}

ThreadRegistry::~ThreadRegistry() {
  std::unique_lock lock(impl_->mu);
  impl_->reap(lock);
  if (impl_->entries.empty())
    return;
  // The process is ending with threads that still run: they keep the state they mark
  // their end in, which is left to the process's end.
  for (auto &e : impl_->entries)
    e.thread.detach();
  lock.unlock();
  Impl *kept = impl_.release();
  kept->next_outlived = g_outlived.load();
  while (!g_outlived.compare_exchange_weak(kept->next_outlived, kept)) {
  }
}

ThreadRegistry &ThreadRegistry::Instance() {
  static ThreadRegistry registry;
  return registry;
}

void ThreadRegistry::Start(std::string name, std::function<void()> body) {
  std::unique_lock lock(impl_->mu);
  impl_->reap(lock);
  impl_->entries.push_back(Impl::Entry{std::move(name), {}, false});
  auto entry = std::prev(impl_->entries.end());
  try {
    // The thread reaches the state only, which outlives the registry while it runs.
    entry->thread = std::thread([impl = impl_.get(), entry, body = std::move(body)]() mutable {
      // A write to a pipe whose reader is gone fails with EPIPE here instead of ending
      // the host process.
      sigset_t pipe_signal;
      sigemptyset(&pipe_signal);
      sigaddset(&pipe_signal, SIGPIPE);
      pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);
      body();
      body = nullptr; // the closure's captures go before the thread counts as ended
      std::lock_guard done(impl->mu);
      entry->ended = true;
      impl->ended.notify_all();
    });
  } catch (const std::system_error &e) {
    impl_->entries.erase(entry);
    throw EOSError(std::string("Cannot create a thread: ") + e.what());
  }
}

size_t ThreadRegistry::LiveCount() const {
  std::lock_guard lock(impl_->mu);
  size_t n = 0;
  for (const auto &e : impl_->entries)
    n += e.ended ? 0 : 1;
  return n;
}

std::vector<std::string> ThreadRegistry::JoinAll(std::chrono::milliseconds timeout) {
  std::unique_lock lock(impl_->mu);
  auto all_ended = [&] {
    for (const auto &e : impl_->entries)
      if (!e.ended)
        return false;
    return true;
  };
  impl_->ended.wait_for(lock, timeout, all_ended);
  impl_->reap(lock);
  std::vector<std::string> running;
  for (const auto &e : impl_->entries)
    running.push_back(e.name);
  return running;
}

} // namespace corvane::threading
