// The two things that stop a running query by unwinding: `Cancelled` and `Cycle`.
//
// Both are C++ exceptions of our own types that do not derive from `std::exception`, so
// that `catch (const std::exception&)` in a query body never swallows them. Every engine
// operation on the way releases what it holds; the code that asked the database catches
// them at its boundary and turns them into its own answer:
//
//   try { return db.unit(info); }
//   catch (const incr::Cancelled&) { return Answer::cancelled(); }
//   catch (const incr::Cycle& c) { return Answer::failed(fmt::format("{}", c)); }
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include <fmt/format.h>

#include "kestrine/incr/id.h"

namespace kestrine::incr {

/// Why a query stopped early.
enum class CancelReason : uint8_t {
  /// A write to the database waits for the running queries to stop.
  WriterWaiting = 0,
  /// The query that this one waited for on another thread ended by unwinding.
  HolderUnwound = 1,
  /// The work on this handle was asked to stop (`Database::request_cancellation`).
  Requested = 2,
};

/// The unwind payload of a cancellation.
struct Cancelled {
  CancelReason reason;
  /// Unwinds with `Cancelled{reason}`; never returns.
  [[noreturn]] static void raise(CancelReason reason);
};

/// The participants of one dependency cycle, smallest key first; copies share the list.
class Cycle {
public:
  explicit Cycle(std::vector<DatabaseKeyIndex> participants)
      : participants_(
            std::make_shared<const std::vector<DatabaseKeyIndex>>(std::move(participants))) {}

  std::span<const DatabaseKeyIndex> participants() const { return *participants_; }
  /// Whether two cycles share one participant list (copies of one detected cycle).
  bool same_as(const Cycle &other) const { return participants_ == other.participants_; }

  /// Logs "throwing cycle <debug form>" (debug, target kestrine_incr::cycle) and unwinds
  /// with this cycle; never returns.
  [[noreturn]] void raise() const;
  /// Reports the cycle as a program failure (an error event, target kestrine_incr::cycle)
  /// and then unwinds like `raise`; never returns.
  [[noreturn]] void raise_unrecovered() const;

private:
  std::shared_ptr<const std::vector<DatabaseKeyIndex>> participants_;
};

/// Whether a query recovers from a cycle it takes part in.
enum class CycleRecovery : uint8_t {
  /// The cycle is a program failure where it is detected (every query of the project).
  Panic = 0,
  /// The query's traits provide `recover`, whose value stands in for the cycle.
  Fallback = 1,
};

} // namespace kestrine::incr

// Debug forms: "WriterWaiting", "Cycle { participants: [DatabaseKeyIndex { ... }, ...] }".
template <> struct fmt::formatter<kestrine::incr::CancelReason> : fmt::formatter<std::string_view> {
  auto format(kestrine::incr::CancelReason r, fmt::format_context &ctx) const {
    std::string_view name = r == kestrine::incr::CancelReason::WriterWaiting   ? "WriterWaiting"
                            : r == kestrine::incr::CancelReason::HolderUnwound ? "HolderUnwound"
                                                                               : "Requested";
    return fmt::formatter<std::string_view>::format(name, ctx);
  }
};
template <> struct fmt::formatter<kestrine::incr::Cycle> : fmt::formatter<std::string_view> {
  auto format(const kestrine::incr::Cycle &c, fmt::format_context &ctx) const {
    auto out = fmt::format_to(ctx.out(), "Cycle {{ participants: [");
    bool first = true;
    for (const auto &k : c.participants()) {
      out = fmt::format_to(out, "{}{}", first ? "" : ", ", k);
      first = false;
    }
    return fmt::format_to(out, "] }}");
  }
};
