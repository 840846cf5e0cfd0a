/*
 * Stores an immutable edge list in one allocation, a counted header followed by the edges, which
 * copies share. Empty lists all point to one static block whose count is never touched.
 */
#include "kestrine/incr/origin.h"

#include <cstring>
#include <new>

namespace kestrine::incr {

QueryEdges::Rep *QueryEdges::empty_rep() {
  static Rep empty{{0}, 0};
  return &empty;
}

QueryEdges::QueryEdges() noexcept : rep_(empty_rep()) {}

QueryEdges::QueryEdges(std::span<const Edge> edges) {
  if (edges.empty()) {
    rep_ = empty_rep();
    return;
  }
  void *raw = ::operator new(sizeof(Rep) + edges.size() * sizeof(Edge));
  rep_ = new (raw) Rep{{1}, static_cast<uint32_t>(edges.size())};
  std::memcpy(static_cast<void *>(rep_->edges()), edges.data(), edges.size() * sizeof(Edge));
}

QueryEdges::QueryEdges(QueryEdges &&other) noexcept : rep_(other.rep_) { other.rep_ = empty_rep(); }

QueryEdges &QueryEdges::operator=(const QueryEdges &other) noexcept {
  if (rep_ != other.rep_) {
    // Retaining first keeps the other block alive even if releasing the old one drops the last
    // owner.
    other.retain();
    release();
    rep_ = other.rep_;
  }
  return *this;
}

QueryEdges &QueryEdges::operator=(QueryEdges &&other) noexcept {
  if (this != &other) {
    release();
    rep_ = other.rep_;
    other.rep_ = empty_rep();
  }
  return *this;
}

void QueryEdges::retain() const noexcept {
  // Size 0 marks the static block, which must never be counted or freed.
  if (rep_->size != 0)
    rep_->refs.fetch_add(1, std::memory_order_relaxed);
}

void QueryEdges::release() noexcept {
  if (rep_->size == 0)
    return;
  // The previous value 1 means this was the last owner. Acquire-release ordering makes the other
  // owners' earlier accesses happen before the delete.
  if (rep_->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    rep_->~Rep();
    ::operator delete(static_cast<void *>(rep_));
  }
}

} // namespace kestrine::incr
