// A callback that its owner may replace or clear while other threads call it.
//
//   TGuardedCallback<void(const std::string &)> on_sent;
//   on_sent = [this](const std::string &id) { note(id); };   // any thread calls on_sent(id)
//   on_sent = nullptr;   // returns once calls on other threads have ended; `this` may go
//
// Assigning returns once the calls of the earlier callback that run on other threads
// have ended, so whatever it refers to may be freed afterwards; on the main thread that
// wait serves the main thread's calls, so a call that `invoke`s the main thread ends. A
// call made on the assigning thread itself (the callback replacing itself) is not waited
// for. Calls made after the assignment get the new callback.
#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "corvane/threading/events.h"
#include "corvane/threading/main_thread.h"

namespace corvane::threading {

template <class Signature> class TGuardedCallback;

template <class R, class... Args> class TGuardedCallback<R(Args...)> {
public:
  using Function = std::function<R(Args...)>;

  TGuardedCallback() = default;
  TGuardedCallback(const TGuardedCallback &) = delete;
  TGuardedCallback &operator=(const TGuardedCallback &) = delete;

  template <class F> TGuardedCallback &operator=(F &&function) {
    Set(Function(std::forward<F>(function)));
    return *this;
  }

  /// Replaces the callback (an empty one clears it); see above for the wait.
  void Set(Function function) {
    auto next = function ? std::make_shared<const Function>(std::move(function)) : nullptr;
    std::shared_ptr<const Function> previous;
    const std::thread::id self = std::this_thread::get_id();
    std::unique_lock lock(mu_);
    previous = std::exchange(current_, std::move(next));
    for (;;) {
      bool others = std::any_of(calling_.begin(), calling_.end(),
                                [&](const std::thread::id &id) { return id != self; });
      if (!others)
        break;
      call_ended_.ResetEvent();
      lock.unlock();
      TEvent *events[] = {&call_ended_};
      WaitForAnyServing(events);
      lock.lock();
    }
    lock.unlock();
    previous.reset(); // what the earlier callback holds goes outside the lock
  }

  explicit operator bool() const {
    std::lock_guard lock(mu_);
    return current_ != nullptr;
  }

  /// Calls the callback with `args`; without one, answers `R{}`.
  R operator()(Args... args) const {
    std::shared_ptr<const Function> function;
    {
      std::lock_guard lock(mu_);
      if (!current_) {
        if constexpr (std::is_void_v<R>)
          return;
        else
          return R{};
      }
      function = current_;
      calling_.push_back(std::this_thread::get_id());
    }
    struct Ended {
      const TGuardedCallback &callback;
      ~Ended() {
        std::lock_guard lock(callback.mu_);
        auto &calling = callback.calling_;
        calling.erase(std::find(calling.begin(), calling.end(), std::this_thread::get_id()));
        callback.call_ended_.SetEvent();
      }
    } ended{*this};
    return (*function)(std::forward<Args>(args)...);
  }

private:
  mutable std::mutex mu_;
  std::shared_ptr<const Function> current_;
  mutable std::vector<std::thread::id> calling_; // one entry per call running now
  mutable TManualResetEvent call_ended_{false};
};

} // namespace corvane::threading
