// The set of edges a running query has recorded, for answering "seen before?" per report.
//
// Keys are the edges packed into 64 bits (the target's ingredient and key, the kind in
// the top bit) in one open-addressing table; the owner keeps the edges themselves, in
// order, and hands them back when the table must be rebuilt or emptied, so that emptying
// costs the number of edges and not the table's size. A large set answers repeated reads
// from a small cache in front of the table:
//
//   EdgeSet set;
//   set.insert(e1)            -> true    (new)
//   set.insert(e1)            -> false   (repeat)
//   set.clear_for(edges)      -> empty, the table's memory kept for the next query
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "kestrine/incr/id.h"

namespace kestrine::incr {

class EdgeSet {
public:
  /// Adds `edge`; returns whether it was absent. Allocates only when the table grows.
  bool insert(const Edge &edge) {
    uint64_t key = packed(edge);
    if (size_ >= kRecentFrom && edge.kind == EdgeKind::Input) {
      // Every key in the cache is a member: a hit is a repeat.
      if (recent_.empty()) [[unlikely]]
        recent_.assign(kRecentSlots, kEmpty);
      uint64_t &cached = recent_[mix(key) & (kRecentSlots - 1)];
      if (cached == key)
        return false;
      cached = key;
    }
    if ((size_ + 1) * 2 > slots_.size()) [[unlikely]]
      grow();
    return insert_packed(key);
  }
  bool contains(const Edge &edge) const;
  /// Empties the set, whose members must be exactly `edges`; keeps the table.
  void clear_for(std::span<const Edge> edges);
  /// Makes the set hold exactly `edges` (members may repeat).
  void assign(std::span<const Edge> edges);

private:
  /// No edge packs to it: ingredient kind numbers stay far below 0x7FFF.
  static constexpr uint64_t kEmpty = ~uint64_t{0};
  static constexpr size_t kMinSlots = 32;
  /// A set this large answers repeated reads from a small direct-mapped cache first,
  /// which stays in the processor's cache where the table does not.
  static constexpr size_t kRecentFrom = 1024;
  static constexpr size_t kRecentSlots = 512; // a power of two
  static uint64_t packed(const Edge &edge) {
    uint64_t kind = edge.kind == EdgeKind::Output ? uint64_t{1} << 63 : 0;
    return (uint64_t{edge.target.ingredient_index().as_u32()} << 32 | edge.target.raw_key()) ^ kind;
  }
  static size_t mix(uint64_t key) {
    return static_cast<size_t>((key * 0x9e3779b97f4a7c15ull) >> 32);
  }
  /// The first slot to probe for `key` in a table of `mask + 1` slots. Keys that differ
  /// only in their low three bits start in one group of eight slots, so that the outputs
  /// of a query, which are mostly new ids in sequence, share cache lines.
  static size_t home(uint64_t key, size_t mask) {
    return ((mix(key >> 3) << 3) | (key & 7)) & mask;
  }
  bool insert_packed(uint64_t key) {
    size_t mask = slots_.size() - 1;
    for (size_t i = home(key, mask);; i = (i + 1) & mask) {
      uint64_t &slot = slots_[i];
      if (slot == key)
        return false;
      if (slot == kEmpty) {
        slot = key;
        ++size_;
        return true;
      }
    }
  }
  /// Doubles the table (or makes the first one) and puts every member back.
  void grow();

  std::vector<uint64_t> slots_; // a power of two in size, at most half full; empty before use
  size_t size_ = 0;
  std::vector<uint64_t>
      recent_; // kRecentSlots members or kEmpty; written once size_ >= kRecentFrom
};

} // namespace kestrine::incr
