// The union of several FST streams, key by key.
//
// Each distinct key comes once, in ascending byte order, with the (stream index, value)
// pairs of the streams that hold it, lowest stream index first:
//
//   streams {"a"->1, "c"->2} and {"b"->5, "c"->6}
//   yield "a" [(0,1)], "b" [(1,5)], "c" [(0,2), (1,6)]
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "fst/stream.h"

namespace fst {

struct IndexedValue {
  size_t index; // position of the stream in the union's list
  uint64_t value;
  friend bool operator==(const IndexedValue &, const IndexedValue &) = default;
};

class Union {
public:
  /// Takes the streams; none may have been advanced.
  explicit Union(std::vector<Stream> streams);

  /// Moves to the next key of any stream; false at the end.
  bool next();
  /// The current key and its values; valid until the next call of `next`.
  std::string_view key() const { return key_; }
  std::span<const IndexedValue> values() const { return values_; }

private:
  bool heap_less(size_t a, size_t b) const;
  void heap_push(size_t stream);
  size_t heap_pop();

  std::vector<Stream> streams_;
  std::vector<size_t> heap_;     // min-heap of stream indexes by (key, index)
  std::vector<size_t> consumed_; // streams whose key was yielded last; advanced next time
  std::vector<IndexedValue> values_;
  std::string_view key_;
  bool started_ = false;
};

} // namespace fst
