#include "file_writer/non_blocking_file_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <algorithm>
#include <deque>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>

#include "support/fatal.h"
#include "support/path_join.h"
#include "support/write_all.h"

namespace file_writer {

struct NonBlockingFileWriter::State {
  int fd = -1;
  size_t capacity = 0;
  Batching batching;

  std::mutex mu;
  std::condition_variable has_work;   // worker waits for lines or a stop request
  std::condition_variable has_room;   // stop waits for room
  std::condition_variable progressed; // flush and stop wait for the worker
  std::deque<std::string> queue;
  bool stop_requested = false; // a stop request is queued behind the lines
  bool stopped = false;        // the worker confirmed
  uint64_t queued = 0;         // lines accepted so far
  uint64_t written = 0;        // lines written (or lost to a failed write) so far
  uint64_t failed = 0;         // lines lost to failed writes
  std::thread worker;
  bool started = false;

  ~State() {
    if (fd >= 0)
      ::close(fd);
  }

  void run() {
    std::unique_lock lock(mu);
    for (;;) {
      if (batching.max_delay.count() > 0) {
        auto ready = [&] { return queue.size() >= batching.wake_lines || stop_requested; };
        if (batching.clock)
          batching.clock->wait(lock, has_work, batching.max_delay, ready);
        else
          has_work.wait_for(lock, batching.max_delay, ready);
        if (queue.empty() && !stop_requested)
          continue;
      } else {
        has_work.wait(lock, [&] { return !queue.empty() || stop_requested; });
      }
      std::deque<std::string> batch;
      batch.swap(queue);
      bool stopping = stop_requested;
      lock.unlock();
      has_room.notify_all();
      std::string text;
      for (auto &line : batch)
        text += line;
      bool ok = kestrine::write_all(fd, text) == 0; // a failing disk loses the batch
      if (stopping)
        ::fdatasync(fd);
      lock.lock();
      written += batch.size();
      if (!ok)
        failed += batch.size();
      if (stopping && queue.empty()) {
        stopped = true;
        progressed.notify_all();
        return;
      }
      progressed.notify_all();
    }
  }
};

kestrine::Result<std::shared_ptr<NonBlockingFileWriter>>
NonBlockingFileWriter::open(const std::string &directory, const std::string &file_name,
                            size_t capacity, bool start_worker, Batching batching) {
  std::error_code ec;
  std::filesystem::create_directories(directory, ec);
  if (ec)
    return kestrine::fail("failed to create log directory: {}", ec.message());
  std::string path = kestrine::join_path(directory, file_name);
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0)
    return kestrine::fail("failed to create initial log file: {}", std::strerror(errno));
  auto state = std::make_shared<State>();
  state->fd = fd;
  state->capacity = capacity;
  state->batching = batching;
  std::shared_ptr<NonBlockingFileWriter> writer(new NonBlockingFileWriter(state));
  if (start_worker)
    writer->start();
  return writer;
}

NonBlockingFileWriter::~NonBlockingFileWriter() {
  std::unique_lock lock(state_->mu);
  if (state_->started && !state_->stop_requested) {
    lock.unlock();
    stop();
  }
}

void NonBlockingFileWriter::start(const ThreadStarter &starter) {
  std::lock_guard lock(state_->mu);
  if (state_->started)
    return;
  // The body keeps the state alive, so a worker left behind by `stop` stays valid. It
  // takes the lock first thing, so it waits until `start` has returned.
  auto body = [state = state_] { state->run(); };
  if (starter) {
    starter(body);
    state_->started = true;
    return;
  }
  try {
    state_->worker = std::thread(body);
  } catch (const std::system_error &e) {
    kestrine::fatal(std::string("failed to start the log writer thread: ") + e.what());
  }
  state_->started = true;
}

bool NonBlockingFileWriter::try_send(std::string line) {
  bool was_empty;
  {
    std::lock_guard lock(state_->mu);
    if (state_->stop_requested || state_->queue.size() >= state_->capacity)
      return false;
    // The worker sleeps until the queue reaches its wake size, so only that line wakes it.
    state_->queue.push_back(std::move(line));
    was_empty = state_->queue.size() == std::max<size_t>(state_->batching.wake_lines, 1);
    ++state_->queued;
  }
  if (was_empty)
    state_->has_work.notify_one();
  return true;
}

bool NonBlockingFileWriter::flush(std::chrono::milliseconds timeout) {
  std::unique_lock lock(state_->mu);
  if (!state_->started)
    return state_->queue.empty();
  uint64_t target = state_->queued;
  return state_->progressed.wait_for(lock, timeout,
                                     [&] { return state_->written >= target || state_->stopped; });
}

uint64_t NonBlockingFileWriter::failed_lines() const {
  std::lock_guard lock(state_->mu);
  return state_->failed;
}

NonBlockingFileWriter::StopResult NonBlockingFileWriter::stop() {
  std::unique_lock lock(state_->mu);
  if (state_->stopped)
    return StopResult::Confirmed;
  if (!state_->stop_requested) {
    // The stop request needs a place in the queue like a line does.
    bool room = state_->has_room.wait_for(lock, kStopSendTimeout,
                                          [&] { return state_->queue.size() < state_->capacity; });
    if (!room)
      return StopResult::SendTimedOut;
    state_->stop_requested = true;
    state_->has_work.notify_one();
  }
  if (!state_->started)
    return StopResult::ConfirmTimedOut;
  bool confirmed =
      state_->progressed.wait_for(lock, kStopConfirmTimeout, [&] { return state_->stopped; });
  std::thread worker = std::move(state_->worker);
  lock.unlock();
  if (worker.joinable()) {
    if (confirmed)
      worker.join();
    else
      worker.detach();
  }
  return confirmed ? StopResult::Confirmed : StopResult::ConfirmTimedOut;
}

void ManualWakeClock::wait(std::unique_lock<std::mutex> &lock, std::condition_variable &cv,
                           std::chrono::milliseconds delay, const std::function<bool()> &ready) {
  int64_t deadline = now_ms_.load() + delay.count();
  Sleeper me{lock.mutex(), &cv};
  {
    std::lock_guard guard(mu_);
    sleepers_.push_back(&me);
  }
  sleepers_changed_.notify_all();
  cv.wait(lock, [&] { return ready() || now_ms_.load() >= deadline; });
  std::lock_guard guard(mu_);
  sleepers_.erase(std::find(sleepers_.begin(), sleepers_.end(), &me));
}

void ManualWakeClock::advance(std::chrono::milliseconds span) {
  now_ms_.fetch_add(span.count());
  std::vector<Sleeper> sleepers;
  {
    std::lock_guard guard(mu_);
    for (Sleeper *s : sleepers_)
      sleepers.push_back(*s);
  }
  // Under the sleeper's own mutex: it is either before its check of the time, which then
  // sees the new time, or asleep and woken here.
  for (const Sleeper &s : sleepers) {
    std::lock_guard guard(*s.mu);
    s.cv->notify_all();
  }
}

bool ManualWakeClock::wait_for_sleeper(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mu_);
  return sleepers_changed_.wait_for(lock, timeout, [&] { return !sleepers_.empty(); });
}

} // namespace file_writer
