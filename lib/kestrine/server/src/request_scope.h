// The frame of one standard request's database work: an optional completion cursor set
// first, one snapshot, and on every way out (an answer, an error, the engine's
// cancellation or a fault) the snapshot released and then the cursor cleared, so that
// the next request sees the full parse and no handle outlives its request.
//
//   auto r = with_snapshot(state, db::Kibitz{db::KibitzMode::Hover, unit, at},
//                          [&](analysis::Analysis& a) -> Result<std::optional<Hover>> { ... });
//   // state.analysis_host().db().kibitz() is none again; the snapshot is gone
//
// Setting and clearing the cursor are writes that wait for every snapshot to go, so the
// order inside is fixed: set, snapshot, body, release, clear.
#pragma once

#include <optional>
#include <type_traits>
#include <utility>

#include "kestrine/db/kibitz.h"
#include "kestrine/server/router.h"
#include "kestrine/server/server_state.h"

namespace kestrine::server::detail {

/// Holds the request's snapshot and clears the cursor after releasing it, also while an
/// unwind passes.
class RequestScope {
public:
  RequestScope(ServerState &state, const std::optional<db::Kibitz> &cursor) : state_(state) {
    if (cursor) {
      state_.analysis_host().db().set_kibitz(*cursor);
      cursor_set_ = true;
    }
    try {
      snapshot_.emplace(state_.analysis_host());
    } catch (...) {
      release(); // no destructor runs for a constructor that throws
      throw;
    }
  }
  RequestScope(const RequestScope &) = delete;
  RequestScope &operator=(const RequestScope &) = delete;
  ~RequestScope() { release(); }

  analysis::Analysis &snapshot() { return *snapshot_; }

  /// Releases the snapshot, then clears the cursor when this scope set one.
  void release() {
    snapshot_.reset();
    if (cursor_set_) {
      cursor_set_ = false;
      state_.analysis_host().db().set_kibitz(std::nullopt);
    }
  }

private:
  ServerState &state_;
  std::optional<analysis::Analysis> snapshot_;
  bool cursor_set_ = false;
};

/// Runs `body` (Analysis&) -> Result<T> in a `RequestScope`; the engine's cancellation
/// becomes the cancellation error and a fault an error, both after the release.
template <class Body>
auto with_snapshot(ServerState &state, const std::optional<db::Kibitz> &cursor, Body &&body)
    -> std::invoke_result_t<Body &, analysis::Analysis &> {
  return guarded([&]() -> std::invoke_result_t<Body &, analysis::Analysis &> {
    RequestScope scope(state, cursor);
    // Inside the scope: whatever the seam raises, the destructor still clears the cursor.
    if (state.on_request_snapshot)
      state.on_request_snapshot(scope.snapshot());
    return body(scope.snapshot());
  });
}

} // namespace kestrine::server::detail
