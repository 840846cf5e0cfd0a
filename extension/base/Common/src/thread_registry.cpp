#include "corvane/threading/thread_registry.h"

#include <pthread.h>
#include <signal.h>

#include <cxxabi.h>

#include <condition_variable>
#include <list>
#include <mutex>
#include <system_error>
#include <thread>

#include "corvane/exceptions.h"
#include "corvane/log/log.h"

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
  bool orphaned = false; // the registry has gone; the last thread to end frees this

  bool all_ended() const {
    for (const auto &e : entries)
      if (!e.ended)
        return false;
    return true;
  }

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

ThreadRegistry::ThreadRegistry() : impl_(std::make_unique<Impl>()) {}

ThreadRegistry::~ThreadRegistry() {
  std::unique_lock lock(impl_->mu);
  impl_->reap(lock);
  while (!impl_->entries.empty() && impl_->all_ended()) // ended while others were joined
    impl_->reap(lock);
  if (impl_->entries.empty())
    return;
  for (auto &e : impl_->entries)
    e.thread.detach();
  // The threads still running mark their entries when they end: the entries and the lock
  // outlive the registry, and the last of those threads frees them.
  impl_->orphaned = true;
  lock.unlock();
  (void)impl_.release();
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
    // The thread reaches the registry's state only, never the registry object, which
    // may be gone when it ends (see the destructor).
    entry->thread = std::thread([impl = impl_.get(), entry, body = std::move(body)]() mutable {
      // A write to a pipe whose reader is gone fails with EPIPE here instead of ending
      // the host process.
      sigset_t pipe_signal;
      sigemptyset(&pipe_signal);
      sigaddset(&pipe_signal, SIGPIPE);
      pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);
      try {
        body();
      } catch (abi::__forced_unwind &) {
        throw; // a cancelled thread must unwind all the way
      } catch (...) {
        // An exception leaving a thread would end the host process.
        log::LogError(log::category::Main, "Thread \"{}\" ended by an exception: {}", entry->name,
                      ExceptionText(std::current_exception()));
      }
      body = nullptr; // the closure's captures go before the thread counts as ended
      bool last_of_orphaned = false;
      {
        std::lock_guard done(impl->mu);
        entry->ended = true;
        impl->ended.notify_all();
        last_of_orphaned = impl->orphaned && impl->all_ended();
      }
      if (last_of_orphaned)
        delete impl;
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
  impl_->ended.wait_for(lock, timeout, [&] { return impl_->all_ended(); });
  impl_->reap(lock);
  std::vector<std::string> running;
  for (const auto &e : impl_->entries)
    running.push_back(e.name);
  return running;
}

} // namespace corvane::threading
