// An unbounded channel with any number of senders and one receiver.
//
//   auto [tx, rx] = channel::unbounded<int>();
//   std::thread worker([tx = std::move(tx)]() mutable { tx.send(1); tx.send(2); });
//   while (auto v = rx.receive()) use(*v);   // 1, 2, then none once `tx` is gone
//   worker.join();
//
// Values arrive in the order each sender sent them. `send` never blocks; it drops the
// value and returns false once the receiver is gone. `receive` blocks until a value
// arrives or every sender has been released (copies of a sender count as senders);
// values sent before the last sender went are still received first.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <variant>

namespace channel {

namespace detail {
template <class T> struct State {
  std::mutex mu;
  std::condition_variable ready;
  std::deque<T> queue;
  size_t senders = 1;
  bool receiver_alive = true;
};
} // namespace detail

template <class T> class Receiver;

/// A sending end. Copyable: every copy is one more sender; moved-from ends are released.
template <class T> class Sender {
public:
  Sender(const Sender &other) : state_(other.state_) {
    if (state_) {
      std::lock_guard lock(state_->mu);
      ++state_->senders;
    }
  }
  Sender(Sender &&other) noexcept : state_(std::move(other.state_)) {}
  Sender &operator=(Sender other) noexcept {
    std::swap(state_, other.state_);
    return *this;
  }
  ~Sender() { release(); }

  /// Queues `value`; false (value dropped) when the receiver is gone or this end was
  /// released. Never blocks for long: one short lock. Safe from any thread.
  bool send(T value) const {
    if (!state_)
      return false;
    {
      std::lock_guard lock(state_->mu);
      if (!state_->receiver_alive)
        return false;
      state_->queue.push_back(std::move(value));
    }
    state_->ready.notify_one();
    return true;
  }

  /// Releases this end now; when it was the last one the receiver sees the close.
  /// Idempotent.
  void release() {
    if (!state_)
      return;
    bool last;
    {
      std::lock_guard lock(state_->mu);
      last = --state_->senders == 0;
    }
    if (last)
      state_->ready.notify_all();
    state_.reset();
  }

private:
  template <class U> friend std::pair<Sender<U>, Receiver<U>> unbounded();
  explicit Sender(std::shared_ptr<detail::State<T>> state) : state_(std::move(state)) {}
  std::shared_ptr<detail::State<T>> state_;
};

/// What `try_receive` found.
enum class TryReceiveError : unsigned char {
  Empty,        // no value now; senders remain
  Disconnected, // no value and no sender left: none will come
};

/// The receiving end; move-only. Dropping it makes later sends fail and discards what
/// is queued.
template <class T> class Receiver {
public:
  Receiver(Receiver &&) noexcept = default;
  Receiver &operator=(Receiver &&other) noexcept {
    close();
    state_ = std::move(other.state_);
    return *this;
  }
  ~Receiver() { close(); }

  /// The next value, waiting for one; none once the queue is empty and every sender has
  /// been released.
  std::optional<T> receive() {
    if (!state_)
      return std::nullopt;
    std::unique_lock lock(state_->mu);
    state_->ready.wait(lock, [&] { return !state_->queue.empty() || state_->senders == 0; });
    return pop(lock);
  }

  /// The next value if one is queued, without waiting.
  std::variant<T, TryReceiveError> try_receive() {
    if (!state_)
      return TryReceiveError::Disconnected;
    std::unique_lock lock(state_->mu);
    if (auto v = pop(lock))
      return std::move(*v);
    return state_->senders == 0 ? TryReceiveError::Disconnected : TryReceiveError::Empty;
  }

private:
  template <class U> friend std::pair<Sender<U>, Receiver<U>> unbounded();
  explicit Receiver(std::shared_ptr<detail::State<T>> state) : state_(std::move(state)) {}

  std::optional<T> pop(std::unique_lock<std::mutex> &) {
    if (state_->queue.empty())
      return std::nullopt;
    T value = std::move(state_->queue.front());
    state_->queue.pop_front();
    return value;
  }
  void close() {
    if (!state_)
      return;
    std::deque<T> dropped; // destroyed outside the lock
    {
      std::lock_guard lock(state_->mu);
      state_->receiver_alive = false;
      dropped.swap(state_->queue);
    }
    state_.reset();
  }

  std::shared_ptr<detail::State<T>> state_;
};

/// A new channel: one sender (copy it for more) and its receiver.
template <class T> std::pair<Sender<T>, Receiver<T>> unbounded() {
  auto state = std::make_shared<detail::State<T>>();
  return {Sender<T>(state), Receiver<T>(state)};
}

} // namespace channel
