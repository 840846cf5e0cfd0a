#include "kestrine/incr/edge_set.h"

#include <algorithm>

namespace kestrine::incr {

bool EdgeSet::contains(const Edge &edge) const {
  if (slots_.empty())
    return false;
  uint64_t key = packed(edge);
  size_t mask = slots_.size() - 1;
  for (size_t i = home(key, mask);; i = (i + 1) & mask) {
    if (slots_[i] == key)
      return true;
    if (slots_[i] == kEmpty)
      return false;
  }
}

void EdgeSet::clear_for(std::span<const Edge> edges) {
  if (size_ == 0)
    return;
  if (size_ >= kRecentFrom)
    std::fill(recent_.begin(), recent_.end(), kEmpty);
  if (edges.size() * 4 >= slots_.size()) {
    std::fill(slots_.begin(), slots_.end(), kEmpty);
  } else {
    // Every occupied slot holds one of `edges`, inside the run of occupied slots that
    // starts at or before its home. Emptying from each home to the end of its run leaves
    // an emptied tail in each run that grows to the whole run by the edge at its start.
    size_t mask = slots_.size() - 1;
    for (const Edge &e : edges)
      for (size_t i = home(packed(e), mask); slots_[i] != kEmpty; i = (i + 1) & mask)
        slots_[i] = kEmpty;
  }
  size_ = 0;
}

void EdgeSet::assign(std::span<const Edge> edges) {
  std::fill(slots_.begin(), slots_.end(), kEmpty);
  std::fill(recent_.begin(), recent_.end(), kEmpty);
  size_ = 0;
  for (const Edge &e : edges)
    insert(e);
}

void EdgeSet::grow() {
  std::vector<uint64_t> old = std::move(slots_);
  slots_.assign(std::max(kMinSlots, old.size() * 2), kEmpty);
  size_ = 0;
  for (uint64_t key : old)
    if (key != kEmpty)
      insert_packed(key);
}

} // namespace kestrine::incr
