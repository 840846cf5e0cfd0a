// A list of tasks that a pool of threads runs, each task once the tasks it waits for are
// done, and whose outcomes one consumer awaits in list order: the shape of an analysis
// whose units run on workers while its warnings come out as a single thread gives them.
//
//   OrderedWork<Task, Outcome> work;
//   size_t a = work.push(parse_a, {});          // the producer appends, then closes
//   size_t b = work.push(parse_b, {a});         // b starts once a is done
//   work.close();
//   while (OrderedWork<Task, Outcome>::Slot* s = work.take()) { run(*s); work.finish(*s); }
//   Slot* first = work.await(a, true, [&](Slot& s) { run(s); });  // helps with ready tasks
//
// Of the tasks ready to start, the earliest in the list is given out first. Slots keep
// their address while tasks are pushed.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <set>
#include <span>
#include <vector>

namespace quillstone::docgen {

template <class Task, class Outcome> class OrderedWork {
public:
  struct Slot {
    Task task;
    Outcome outcome; // written by the thread that took the task, read once `done`
    bool done = false;
    size_t waiting_for = 0;       // tasks of `after` not yet done; guarded
    std::vector<size_t> unblocks; // later tasks that wait for this one; guarded
  };

  /// Appends a task that starts once every task of `after` (earlier indexes) is done;
  /// gives its index.
  size_t push(Task task, std::span<const uint32_t> after) {
    size_t index;
    {
      std::lock_guard lock(mutex_);
      index = slots_.size();
      Slot &slot = slots_.emplace_back(Slot{std::move(task), Outcome{}, false, 0, {}});
      for (uint32_t earlier : after)
        if (!slots_[earlier].done) {
          slots_[earlier].unblocks.push_back(index);
          ++slot.waiting_for;
        }
      if (slot.waiting_for != 0)
        return index;
      ready_.insert(index);
    }
    ready_changed_.notify_one();
    done_changed_.notify_all(); // a helping consumer may wait
    return index;
  }
  /// No task follows: `take` then ends once every task was given out.
  void close() {
    {
      std::lock_guard lock(mutex_);
      closed_ = true;
    }
    ready_changed_.notify_all();
  }
  /// No further task is given out; tasks already taken go on.
  void stop() {
    {
      std::lock_guard lock(mutex_);
      stopped_ = true;
    }
    ready_changed_.notify_all();
    done_changed_.notify_all();
  }

  /// The earliest ready task, waiting for one; null once the work is closed and every
  /// task was given out, or stopped.
  Slot *take() {
    std::unique_lock lock(mutex_);
    ready_changed_.wait(
        lock, [&] { return stopped_ || !ready_.empty() || (closed_ && given_ == slots_.size()); });
    if (stopped_ || ready_.empty())
      return nullptr;
    Slot *slot = take_ready();
    bool last = closed_ && given_ == slots_.size();
    lock.unlock();
    if (last)
      ready_changed_.notify_all(); // the other workers end
    return slot;
  }
  /// Marks the slot's outcome as written, readies the tasks that waited only for it and
  /// wakes whoever awaits it.
  void finish(Slot &slot) {
    size_t readied = 0;
    {
      std::lock_guard lock(mutex_);
      slot.done = true;
      for (size_t later : slot.unblocks)
        if (--slots_[later].waiting_for == 0) {
          ready_.insert(later);
          ++readied;
        }
      slot.unblocks = {};
    }
    // One waiting worker per task made ready.
    if (readied > 1)
      ready_changed_.notify_all();
    else if (readied == 1)
      ready_changed_.notify_one();
    done_changed_.notify_all();
  }

  /// Waits until the task at `index` (pushed already) is done; with `help`, while it
  /// waits and a task is ready, takes it and runs it through `run` (then finishes it) on
  /// this thread. Null when the work was stopped before the task was done.
  template <class Run> Slot *await(size_t index, bool help, Run &&run) {
    std::unique_lock lock(mutex_);
    for (;;) {
      Slot &wanted = slots_[index];
      if (wanted.done)
        return &wanted;
      if (stopped_)
        return nullptr;
      if (help && !ready_.empty()) {
        Slot *mine = take_ready();
        if (closed_ && given_ == slots_.size())
          ready_changed_.notify_all(); // the workers end
        lock.unlock();
        run(*mine);
        finish(*mine);
        lock.lock();
        continue;
      }
      done_changed_.wait(lock);
    }
  }

  /// Every slot pushed, for a look at all outcomes once no thread runs a task.
  std::deque<Slot> &slots() { return slots_; }
  /// The number of tasks pushed so far.
  size_t size() {
    std::lock_guard lock(mutex_);
    return slots_.size();
  }

private:
  Slot *take_ready() { // mutex_ held, ready_ not empty
    size_t index = *ready_.begin();
    ready_.erase(ready_.begin());
    ++given_;
    return &slots_[index];
  }

  std::mutex mutex_;
  std::condition_variable ready_changed_; // a task became ready, or the work closed or stopped
  std::condition_variable done_changed_;  // a task was done or became ready, or the work stopped
  std::deque<Slot> slots_;                // guarded by mutex_ (outcomes: see Slot)
  std::set<size_t> ready_;                // tasks whose waits are over, not yet given out; guarded
  size_t given_ = 0;                      // tasks given out; guarded by mutex_
  bool closed_ = false;                   // guarded by mutex_
  bool stopped_ = false;                  // guarded by mutex_
};

} // namespace quillstone::docgen
