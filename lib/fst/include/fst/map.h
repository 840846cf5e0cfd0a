// An immutable map from byte-string keys to 64-bit values, stored as an FST.
//
// The bytes come from `Builder::finish` (or from anywhere: `open` checks them fully
// before the map is used, so corrupt bytes give a status, never a crash or a hang):
//
//   fst::Map map;
//   if (fst::Map::open(std::move(bytes), map) != fst::Status::ok) ...
//   map.get("beta");                 // 7
//   map.get("bet");                  // nullopt
//   for (fst::Stream s = map.keys(); s.next();) ...   // "alpha", "beta"
//
// Copies share the bytes; a map is safe to read from several threads.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "fst/automaton.h"
#include "fst/status.h"
#include "fst/stream.h"

namespace fst {

class Map {
public:
  /// The map without keys.
  Map();

  /// Checks `bytes` (format, checksum, every node, key count) and on success makes
  /// `out` a map over them. On failure `out` is unchanged. Costs one pass over the bytes
  /// and memory for the node addresses.
  [[nodiscard]] static Status open(std::vector<uint8_t> bytes, Map &out);

  /// The value of `key`; exact bytes, no allocation.
  std::optional<uint64_t> get(std::string_view key) const;
  bool contains(std::string_view key) const { return get(key).has_value(); }
  /// Number of keys.
  uint64_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  /// Every key in ascending byte order.
  Stream keys() const { return Stream(*this, always_); }
  /// The keys `automaton` accepts, in ascending byte order. The stream keeps the bytes
  /// alive; `automaton` must outlive it.
  Stream search(const Automaton &automaton) const { return Stream(*this, automaton); }

  /// The encoded form, as `open` took it.
  std::span<const uint8_t> bytes() const { return *bytes_; }

private:
  friend class Stream;
  Map(std::shared_ptr<const std::vector<uint8_t>> bytes, uint64_t root, uint64_t size)
      : bytes_(std::move(bytes)), root_(root), size_(size) {}

  static const AlwaysMatch always_;
  std::shared_ptr<const std::vector<uint8_t>> bytes_;
  uint64_t root_;
  uint64_t size_;
};

} // namespace fst
