/*
 * Turns a cancellation or a query cycle into a C++ exception thrown by value; raising an
 * unrecovered cycle logs an error first and then takes the ordinary path.
 */
#include "kestrine/incr/unwind.h"

#include "support/log.h"

namespace kestrine::incr {

namespace {
constexpr std::string_view kCycleTarget = "kestrine_incr::cycle";
} // namespace

void Cancelled::raise(CancelReason reason) { throw Cancelled{reason}; }

void Cycle::raise() const {
  if (log_enabled(Level::Debug, kCycleTarget))
    log::debug(kCycleTarget, "throwing cycle {}", *this);
  throw *this;
}

void Cycle::raise_unrecovered() const {
  log::error(kCycleTarget, "query cycle detected, no participant recovers: {}", *this);
  raise();
}

} // namespace kestrine::incr
