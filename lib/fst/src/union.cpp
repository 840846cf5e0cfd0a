/*
 * Merges sorted streams through a binary min-heap of stream indices, ordered by each stream's
 * current key. Each call to `next` gathers all streams that stand on the smallest key and
 * remembers them; they are advanced at the start of the following call.
 */
#include "fst/union.h"

#include <utility>

namespace fst {

Union::Union(std::vector<Stream> streams) : streams_(std::move(streams)) {
  heap_.reserve(streams_.size());
  consumed_.reserve(streams_.size());
  values_.reserve(streams_.size());
}

bool Union::heap_less(size_t a, size_t b) const {
  const std::string_view ka = streams_[a].key(), kb = streams_[b].key();
  const int c = ka.compare(kb); // char_traits<char> compares as unsigned char
  // Ties go to the lower index, which fixes the order of values under one key.
  return c != 0 ? c < 0 : a < b;
}

void Union::heap_push(size_t stream) {
  heap_.push_back(stream);
  size_t i = heap_.size() - 1;
  while (i > 0) {
    const size_t parent = (i - 1) / 2;
    if (!heap_less(heap_[i], heap_[parent]))
      break;
    std::swap(heap_[i], heap_[parent]);
    i = parent;
  }
}

// The heap must not be empty. The last entry replaces the root and sinks until neither child is
// smaller.
size_t Union::heap_pop() {
  const size_t top = heap_[0];
  heap_[0] = heap_.back();
  heap_.pop_back();
  size_t i = 0;
  for (;;) {
    const size_t l = 2 * i + 1, r = l + 1;
    size_t least = i;
    if (l < heap_.size() && heap_less(heap_[l], heap_[least]))
      least = l;
    if (r < heap_.size() && heap_less(heap_[r], heap_[least]))
      least = r;
    if (least == i)
      break;
    std::swap(heap_[i], heap_[least]);
    i = least;
  }
  return top;
}

bool Union::next() {
  if (!started_) {
    started_ = true;
    for (size_t i = 0; i < streams_.size(); ++i)
      if (streams_[i].next())
        heap_push(i);
  } else {
    // Only streams already popped may advance, since the heap compares current keys. With streams
    // on a, a and b, the first two move on and the third keeps its place.
    for (const size_t i : consumed_)
      if (streams_[i].next())
        heap_push(i);
  }
  consumed_.clear();
  values_.clear();
  if (heap_.empty()) {
    key_ = {};
    return false;
  }
  // Pops come in (key, index) order, so equal keys arrive lowest index first.
  const size_t first = heap_pop();
  key_ = streams_[first].key();
  consumed_.push_back(first);
  values_.push_back({first, streams_[first].value()});
  while (!heap_.empty() && streams_[heap_[0]].key() == key_) {
    const size_t i = heap_pop();
    consumed_.push_back(i);
    values_.push_back({i, streams_[i].value()});
  }
  return true;
}

} // namespace fst
