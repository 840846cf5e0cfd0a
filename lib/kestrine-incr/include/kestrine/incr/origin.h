// What the engine knows about a memoized value apart from the value: its edges, its
// origin and its revisions.
//
// `QueryEdges` is the immutable, reference-counted list of a finished query's edges in the
// order each was first recorded; every query without edges shares one static empty list,
// so finishing such a query allocates nothing. `QueryOrigin` says where a value came from:
//
//   Assigned(DatabaseKeyIndex { ... })  specified by that query while it ran
//   BaseInput                           set from outside any query
//   Derived(QueryEdges { input_outputs: [(Input, DependencyIndex { ... })] })
//   DerivedUntracked(...)               computed, but also read something untracked
#pragma once

#include <atomic>
#include <cstdint>
#include <span>

#include <fmt/format.h>

#include "kestrine/incr/id.h"
#include "kestrine/incr/revision.h"

namespace kestrine::incr {

/// An immutable array of edges shared by reference count. Copies share; the empty list
/// never allocates.
class QueryEdges {
public:
  /// The shared empty list.
  QueryEdges() noexcept;
  /// Copies `edges` into a new shared array (or shares the empty one).
  explicit QueryEdges(std::span<const Edge> edges);
  QueryEdges(const QueryEdges &other) noexcept : rep_(other.rep_) { retain(); }
  QueryEdges(QueryEdges &&other) noexcept;
  QueryEdges &operator=(const QueryEdges &other) noexcept;
  QueryEdges &operator=(QueryEdges &&other) noexcept;
  ~QueryEdges() { release(); }

  /// Every edge in recorded order.
  std::span<const Edge> input_outputs() const { return {rep_->edges(), rep_->size}; }
  bool empty() const { return rep_->size == 0; }
  /// Whether two lists share one array.
  bool same_array(const QueryEdges &other) const { return rep_ == other.rep_; }
  /// The reference count of the array (for tests); the empty list reports 0.
  uint32_t use_count() const { return rep_->refs.load(std::memory_order_relaxed); }

private:
  struct Rep {
    std::atomic<uint32_t> refs; // 0 for the static empty list: never counted
    uint32_t size;
    Edge *edges() { return reinterpret_cast<Edge *>(this + 1); }
    const Edge *edges() const { return reinterpret_cast<const Edge *>(this + 1); }
  };
  static_assert(sizeof(Rep) % alignof(Edge) == 0);
  static Rep *empty_rep();
  void retain() const noexcept;
  void release() noexcept;

  Rep *rep_;
};

/// The four origins of a memo, with their tag values.
enum class OriginKind : uint8_t { Assigned = 0, BaseInput = 1, Derived = 2, DerivedUntracked = 3 };

/// Where a memoized value came from. `assigner` is meaningful for Assigned only, `edges`
/// for Derived and DerivedUntracked only (empty otherwise).
struct QueryOrigin {
  OriginKind kind = OriginKind::BaseInput;
  DatabaseKeyIndex assigner{IngredientIndex::from_u32(0), Id::singleton()};
  QueryEdges edges;

  static QueryOrigin assigned(DatabaseKeyIndex by) {
    QueryOrigin o;
    o.kind = OriginKind::Assigned;
    o.assigner = by;
    return o;
  }
  static QueryOrigin base_input() { return QueryOrigin(); }
  static QueryOrigin derived(QueryEdges edges) {
    QueryOrigin o;
    o.kind = OriginKind::Derived;
    o.edges = std::move(edges);
    return o;
  }
  static QueryOrigin derived_untracked(QueryEdges edges) {
    QueryOrigin o;
    o.kind = OriginKind::DerivedUntracked;
    o.edges = std::move(edges);
    return o;
  }

  bool has_edges() const {
    return kind == OriginKind::Derived || kind == OriginKind::DerivedUntracked;
  }
  /// Calls `f(DependencyIndex)` for each Output edge in order; none for Assigned and BaseInput.
  template <class F> void for_each_output(F &&f) const {
    if (!has_edges())
      return;
    for (const Edge &e : edges.input_outputs())
      if (e.kind == EdgeKind::Output)
        f(e.target);
  }
};

/// The revisions of a memo: when its value last changed, how durable it is, its origin.
struct QueryRevisions {
  Revision changed_at = Revision::start();
  Durability durability = Durability::HIGH;
  QueryOrigin origin;
};

/// The value reference, durability and changed-at revision of a fetched or executed
/// value. The reference stays valid until the next revision begins.
template <class V> struct ValueStamp {
  const V *value = nullptr;
  Durability durability = Durability::HIGH;
  Revision changed_at = Revision::start();
};

} // namespace kestrine::incr

template <> struct fmt::formatter<kestrine::incr::QueryEdges> : fmt::formatter<std::string_view> {
  auto format(const kestrine::incr::QueryEdges &q, fmt::format_context &ctx) const {
    auto out = fmt::format_to(ctx.out(), "QueryEdges {{ input_outputs: [");
    bool first = true;
    for (const auto &e : q.input_outputs()) {
      out = fmt::format_to(out, "{}({}, {})", first ? "" : ", ", e.kind, e.target);
      first = false;
    }
    return fmt::format_to(out, "] }}");
  }
};
template <> struct fmt::formatter<kestrine::incr::QueryOrigin> : fmt::formatter<std::string_view> {
  auto format(const kestrine::incr::QueryOrigin &o, fmt::format_context &ctx) const {
    using kestrine::incr::OriginKind;
    switch (o.kind) {
    case OriginKind::Assigned: return fmt::format_to(ctx.out(), "Assigned({})", o.assigner);
    case OriginKind::BaseInput: return fmt::format_to(ctx.out(), "BaseInput");
    case OriginKind::Derived: return fmt::format_to(ctx.out(), "Derived({})", o.edges);
    case OriginKind::DerivedUntracked:
      return fmt::format_to(ctx.out(), "DerivedUntracked({})", o.edges);
    }
    return ctx.out();
  }
};
