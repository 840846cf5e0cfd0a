// Scoped threads: threads that may borrow from the caller because they are joined
// before the scope returns.
//
//   std::vector<int> data = ...;
//   int sum = channel::scope([&](channel::Scope& s) {
//     auto left = s.spawn([&] { return add(data, 0, half); });
//     int right = add(data, half, data.size());
//     return *left.join() + right;          // threads not joined here are joined on exit
//   });
//
// An exception that escapes a spawned function ends that thread only: `join` gives it
// back as a `ThreadPanic` holding the exception and its text. A thread that cannot be started
// stops the program ("failed to spawn thread: <reason>").
#pragma once

#include <exception>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace channel {

/// How a spawned function ended when it did not return: its exception and the text of it.
struct ThreadPanic {
  std::string message;          // `what()` of a std::exception, else "exception of type <its type>"
  std::exception_ptr exception; // for the boundary that knows the exception's types
};

namespace detail {
/// Starts a thread running `body`; stops the program when the system refuses.
std::thread start_thread(std::function<void()> body);
/// The text of the exception being handled: `what()` of a std::exception, else
/// "exception of type kestrine::incr::Cycle" (the type's name as the compiler spells it).
std::string current_exception_text();
/// The name of the type of the exception being handled ("std::logic_error"); the
/// compiler's spelling when it cannot be demangled.
std::string current_exception_type();

template <class R> struct Outcome { std::optional<std::expected<R, ThreadPanic>> value; };
} // namespace detail

class Scope;

/// The handle of one scoped thread. `join` may be called once; a thread not joined
/// through its handle is joined when its scope ends.
template <class R> class ScopedThread {
public:
  /// Waits for the thread; its result, or the panic that ended it.
  std::expected<R, ThreadPanic> join() {
    if (thread_->joinable())
      thread_->join();
    return std::move(*outcome_->value);
  }

private:
  friend class Scope;
  ScopedThread(std::shared_ptr<detail::Outcome<R>> outcome, std::thread *thread)
      : outcome_(std::move(outcome)), thread_(thread) {}
  std::shared_ptr<detail::Outcome<R>> outcome_;
  std::thread *thread_; // owned by the scope
};

class Scope {
public:
  Scope() = default;
  Scope(const Scope &) = delete;
  Scope &operator=(const Scope &) = delete;
  /// Joins every thread still running.
  ~Scope() { join_all(); }

  /// Runs `f` on a new thread. `f` is moved to the thread and destroyed there as soon
  /// as it has returned, before `join` gives the result.
  template <class F> auto spawn(F f) -> ScopedThread<std::invoke_result_t<F &>> {
    using R = std::invoke_result_t<F &>;
    auto outcome = std::make_shared<detail::Outcome<R>>();
    auto body = [outcome, fn = std::make_shared<F>(std::move(f))]() mutable {
      try {
        if constexpr (std::is_void_v<R>) {
          (*fn)();
          fn.reset();
          outcome->value.emplace();
        } else {
          R result = (*fn)();
          fn.reset();
          outcome->value.emplace(std::move(result));
        }
      } catch (...) { // the thread's boundary: the panic becomes its outcome
        fn.reset();
        outcome->value.emplace(std::unexpected(
            ThreadPanic{detail::current_exception_text(), std::current_exception()}));
      }
    };
    threads_.push_back(std::make_unique<std::thread>(detail::start_thread(std::move(body))));
    return ScopedThread<R>(std::move(outcome), threads_.back().get());
  }

private:
  void join_all() {
    for (auto &t : threads_)
      if (t->joinable())
        t->join();
  }
  std::vector<std::unique_ptr<std::thread>> threads_;
};

/// Calls `body` with a fresh scope and returns its result once every thread spawned in
/// the scope has ended, also when `body` throws.
template <class F> decltype(auto) scope(F &&body) {
  Scope s;
  return std::forward<F>(body)(s);
}

} // namespace channel
