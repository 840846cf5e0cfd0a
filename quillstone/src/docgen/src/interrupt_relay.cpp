/*
 * Passes a set interrupt flag on to databases as cancellation requests, from a thread that lives
 * no longer than the relay. The thread polls the flag until it is set or the destructor stops it.
 * The databases are held by pointer, so they must outlive the relay.
 */
#include "quillstone/docgen/interrupt_relay.h"

#include <system_error>

#include "support/log.h"
#include "quillstone/docgen/docgen_event.h"

namespace quillstone::docgen {

InterruptRelay::InterruptRelay(const InterruptFlag *interrupt, kestrine::incr::Database &database)
    : InterruptRelay(interrupt, std::vector<kestrine::incr::Database *>{&database}) {}

InterruptRelay::InterruptRelay(const InterruptFlag *interrupt,
                               std::vector<kestrine::incr::Database *> databases) {
  if (!interrupt)
    return;
  try {
    thread_ = std::thread(
        [this, flag = *interrupt, databases = std::move(databases)] { watch(flag, databases); });
  } catch (const std::system_error &e) {
    kestrine::log::warn(kLogTarget,
                        "Ctrl-C is seen only between units: cannot start the watching thread: {}",
                        e.what());
  }
}

InterruptRelay::~InterruptRelay() {
  {
    // Setting `stop_` under the mutex keeps the wake-up from falling between the watcher's check
    // and its wait, which would delay the join by a poll interval.
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable())
    thread_.join();
}

void InterruptRelay::watch(InterruptFlag interrupt,
                           const std::vector<kestrine::incr::Database *> &databases) {
  std::unique_lock lock(mutex_);
  while (!stop_) {
    if (interrupt.is_set()) {
      for (kestrine::incr::Database *database : databases)
        database->request_cancellation();
      // One request per database is all a relay sends; the thread then ends.
      return;
    }
    wake_.wait_for(lock, kInterruptPollInterval);
  }
}

} // namespace quillstone::docgen
