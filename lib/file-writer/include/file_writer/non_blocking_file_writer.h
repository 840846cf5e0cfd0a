// A log file written by a worker thread of its own, fed through a bounded queue.
//
//   auto writer = NonBlockingFileWriter::open("/work/logs", "run.log");
//   (*writer)->try_send("12:00:00  INFO quillstone::cli: started\n");  // never blocks
//   (*writer)->stop();   // writes what is queued, then the worker ends
//
// Emitting threads never wait for the disk: a full queue drops the line. The file is
// opened for appending (folder and file created when missing) and never truncated. The
// worker writes what is queued in one write per pass; with `Batching` it waits for a
// number of lines or a delay first, so a burst of lines is one write.
//
// A program that must know its threads (a library that is unloaded) starts the worker
// through its own starter, and a test measures the delay on a `ManualWakeClock`:
//
//   writer->start([&](std::function<void()> body) { threads.Start("log writer", body); });
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "support/error.h"

namespace file_writer {

/// The time the worker's delay is measured in.
class WakeClock {
public:
  virtual ~WakeClock() = default;
  /// Sleeps on `cv` (`lock` holds its mutex) until `ready()` holds or `delay` has passed,
  /// as `cv.wait_for(lock, delay, ready)` does on the steady clock.
  virtual void wait(std::unique_lock<std::mutex> &lock, std::condition_variable &cv,
                    std::chrono::milliseconds delay, const std::function<bool()> &ready) = 0;
};

/// A wake clock that stands still until `advance`; for tests. Advance it only while the
/// writers that sleep on it are alive.
class ManualWakeClock final : public WakeClock {
public:
  void wait(std::unique_lock<std::mutex> &lock, std::condition_variable &cv,
            std::chrono::milliseconds delay, const std::function<bool()> &ready) override;
  /// Moves the time on and wakes the sleepers whose delay has then passed.
  void advance(std::chrono::milliseconds span);
  /// Waits up to `timeout` until a worker sleeps on this clock.
  bool wait_for_sleeper(std::chrono::milliseconds timeout);

private:
  struct Sleeper {
    std::mutex *mu;
    std::condition_variable *cv;
  };
  std::atomic<int64_t> now_ms_{0};
  std::mutex mu_;
  std::condition_variable sleepers_changed_;
  std::vector<Sleeper *> sleepers_;
};

/// When the worker takes lines out: as soon as `wake_lines` are queued, or `max_delay`
/// after it last looked (zero: at the first line), measured on `clock` (null: the steady
/// clock).
struct Batching {
  size_t wake_lines = 1;
  std::chrono::milliseconds max_delay{0};
  std::shared_ptr<WakeClock> clock;
};

/// Runs the worker's `body` on a new thread and owns that thread.
using ThreadStarter = std::function<void(std::function<void()> body)>;

class NonBlockingFileWriter {
public:
  /// Lines the queue holds before it drops new ones.
  static constexpr size_t kQueueCapacity = 128000;
  /// How long `stop` waits for room for its request, and for the worker's confirmation.
  static constexpr std::chrono::milliseconds kStopSendTimeout{100};
  static constexpr std::chrono::milliseconds kStopConfirmTimeout{1000};

  /// Creates `directory` when missing and opens `file_name` in it for appending. Fails
  /// with "failed to create log directory: ..." or "failed to create initial log file:
  /// ...". With `start_worker` false the queue fills but nothing is written until
  /// `start()` (for tests).
  static kestrine::Result<std::shared_ptr<NonBlockingFileWriter>>
  open(const std::string &directory, const std::string &file_name, size_t capacity = kQueueCapacity,
       bool start_worker = true, Batching batching = {});

  ~NonBlockingFileWriter();
  NonBlockingFileWriter(const NonBlockingFileWriter &) = delete;
  NonBlockingFileWriter &operator=(const NonBlockingFileWriter &) = delete;

  /// Starts the worker thread; a no-op when it runs. Without `starter` the writer makes
  /// the thread, and a thread that cannot be started is an internal fault. With one, the
  /// starter's thread runs the worker: the writer never joins or detaches it, the body
  /// returns once `stop` is confirmed, and what the starter throws leaves `start` (the
  /// worker not started).
  void start(const ThreadStarter &starter = {});

  /// Queues one line; false when the queue is full or the writer stopped (dropped).
  /// Safe from any thread.
  bool try_send(std::string line);

  /// Waits up to `timeout` until every line queued before the call is on disk.
  bool flush(std::chrono::milliseconds timeout = kStopConfirmTimeout);

  /// Lines lost to failed writes so far (a full disk, a removed medium).
  uint64_t failed_lines() const;

  enum class StopResult { Confirmed, SendTimedOut, ConfirmTimedOut };
  /// Queues a stop request (waiting up to `kStopSendTimeout` for room) and waits up to
  /// `kStopConfirmTimeout` for the worker to confirm that everything before it is written
  /// and flushed. A worker that does not confirm is left to end on its own (a thread of
  /// the writer's own is detached then; one of a starter's stays the starter's to wait
  /// for).
  StopResult stop();

private:
  struct State;
  explicit NonBlockingFileWriter(std::shared_ptr<State> state) : state_(std::move(state)) {}
  std::shared_ptr<State> state_;
};

} // namespace file_writer
