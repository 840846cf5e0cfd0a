// Hands a console interrupt on to the query engine, so that the work inside one query
// (the parse of a long unit, the resolution of its names) stops at the engine's next
// poll instead of at the end of the unit.
//
//   {
//     InterruptRelay relay(&interrupt, snapshot.db());
//     db.unit(info);   // Ctrl-C from here on: unwinds with incr::Cancelled within ~20 ms
//   }                  // the relay's thread is joined
//
// The relay asks the engine to cancel the work of the handles it watches (the run's
// snapshot and the snapshots of its workers); other handles of the database, and later
// snapshots, are not touched.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "kestrine/incr/database.h"
#include "quillstone/docgen/interrupt_flag.h"

namespace quillstone::docgen {

/// How often the relay looks at the interrupt flag.
inline constexpr std::chrono::milliseconds kInterruptPollInterval{20};

class InterruptRelay {
public:
  /// Watches `interrupt` (may be null: then nothing is watched) on a thread of its own
  /// and cancels the work on the handle `database` once it is set. `database` must
  /// outlive the relay. When no thread can be started the interrupt is only seen where
  /// the caller looks at the flag itself (logged).
  InterruptRelay(const InterruptFlag *interrupt, kestrine::incr::Database &database);
  /// As above for every handle of `databases` (each must outlive the relay).
  InterruptRelay(const InterruptFlag *interrupt, std::vector<kestrine::incr::Database *> databases);
  /// Stops watching and joins the thread; does not wait for the poll interval.
  ~InterruptRelay();
  InterruptRelay(const InterruptRelay &) = delete;
  InterruptRelay &operator=(const InterruptRelay &) = delete;

private:
  void watch(InterruptFlag interrupt, const std::vector<kestrine::incr::Database *> &databases);

  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false; // guarded by mutex_
  std::thread thread_;
};

} // namespace quillstone::docgen
