// A compile-time perfect-hash map from ASCII-case-folded words to small values.
//
// The keyword and compiler-directive tables are fixed when the program is built. The
// builder below searches, at compile time, for a hash seed under which no two keys share
// a slot, so a lookup is one hash, one slot load and one folded comparison:
//
//   constexpr auto kMap = build_perfect_hash_map<2048>(std::array{
//       PerfectHashEntry<int>{"Begin", 1}, PerfectHashEntry<int>{"End", 2}});
//   static_assert(kMap.valid());
//   kMap.find("BEGIN")->value == 1;  kMap.find("Beginx") == nullptr
//
// Build each table in one .cpp: the search is costly to compile.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "kestrine/lexer/ascii.h"

namespace kestrine {

template <class Value> struct PerfectHashEntry {
  std::string_view key;
  Value value;
};

namespace perfect_hash_detail {
constexpr uint64_t load4(const char *p) {
  return uint64_t{static_cast<uint8_t>(p[0])} | uint64_t{static_cast<uint8_t>(p[1])} << 8 |
         uint64_t{static_cast<uint8_t>(p[2])} << 16 | uint64_t{static_cast<uint8_t>(p[3])} << 24;
}
} // namespace perfect_hash_detail

/// Hash of a word's length and its first and last four bytes (all of a word of up to
/// eight), folded with `| 0x20`: that maps every ASCII letter to its lower case (and a
/// few non-letters onto others; the exact comparison after the slot lookup sorts those
/// out). Branch-light and without a per-byte loop, since the lexer hashes every word.
constexpr uint32_t perfect_hash_word(std::string_view text, uint32_t seed) {
  using perfect_hash_detail::load4;
  const size_t n = text.size();
  uint64_t head, tail;
  if (n >= 4) {
    head = load4(text.data());
    tail = load4(text.data() + n - 4);
  } else if (n > 0) {
    head = uint64_t{static_cast<uint8_t>(text[0])} |
           uint64_t{static_cast<uint8_t>(text[n / 2])} << 8 |
           uint64_t{static_cast<uint8_t>(text[n - 1])} << 16;
    tail = 0;
  } else {
    head = tail = 0;
  }
  uint64_t h = ((head | 0x20202020u) << 32 | (tail | 0x20202020u)) + uint64_t{n} + seed;
  h = (h ^ (h >> 30)) * 0xBF58476D1CE4E5B9ull; // the finaliser of splitmix64
  h = (h ^ (h >> 27)) * 0x94D049BB133111EBull;
  return static_cast<uint32_t>(h ^ (h >> 31));
}

/// Limit of the seed search; a table that needs more wants more slots.
inline constexpr uint32_t kPerfectHashMaxSeeds = 2000;

template <class Value, size_t N, size_t Slots> class PerfectHashMap {
  static_assert((Slots & (Slots - 1)) == 0, "slot count must be a power of two");
  static_assert(N < 255, "slots hold one-byte entry numbers");

public:
  /// The entry whose key equals `text` ignoring ASCII case, or null. Does not allocate.
  constexpr const PerfectHashEntry<Value> *find(std::string_view text) const {
    if (text.size() < min_len_ || text.size() > max_len_)
      return nullptr;
    uint8_t slot = slots_[perfect_hash_word(text, seed_) & (Slots - 1)];
    if (slot == 0)
      return nullptr;
    const PerfectHashEntry<Value> &e = entries_[slot - 1];
    return equals_folded(e.key, text) ? &e : nullptr;
  }
  /// False when no seed separated the keys (duplicate keys, or too few slots).
  constexpr bool valid() const { return valid_; }
  constexpr const std::array<PerfectHashEntry<Value>, N> &entries() const { return entries_; }

  /// Searches seeds until no two keys share a slot; see `valid`.
  static constexpr PerfectHashMap build(const std::array<PerfectHashEntry<Value>, N> &entries);

private:
  std::array<PerfectHashEntry<Value>, N> entries_{};
  std::array<uint8_t, Slots> slots_{}; // entry number + 1; 0 is empty
  uint32_t seed_ = 0;
  size_t min_len_ = 0;
  size_t max_len_ = 0;
  bool valid_ = false;
};

template <class Value, size_t N, size_t Slots>
constexpr PerfectHashMap<Value, N, Slots>
PerfectHashMap<Value, N, Slots>::build(const std::array<PerfectHashEntry<Value>, N> &entries) {
  PerfectHashMap map;
  map.entries_ = entries;
  map.min_len_ = SIZE_MAX;
  for (const auto &e : entries) {
    map.min_len_ = e.key.size() < map.min_len_ ? e.key.size() : map.min_len_;
    map.max_len_ = e.key.size() > map.max_len_ ? e.key.size() : map.max_len_;
  }
  for (uint32_t seed = 0; seed < kPerfectHashMaxSeeds; ++seed) {
    map.slots_ = {};
    bool clash = false;
    for (size_t i = 0; i < N && !clash; ++i) {
      uint8_t &slot = map.slots_[perfect_hash_word(entries[i].key, seed) & (Slots - 1)];
      clash = slot != 0;
      slot = static_cast<uint8_t>(i + 1);
    }
    if (!clash) {
      map.seed_ = seed;
      map.valid_ = true;
      return map;
    }
  }
  return map;
}

template <size_t Slots, class Value, size_t N>
constexpr PerfectHashMap<Value, N, Slots>
build_perfect_hash_map(const std::array<PerfectHashEntry<Value>, N> &entries) {
  return PerfectHashMap<Value, N, Slots>::build(entries);
}

/// Whether every key of `map` is found as itself and in upper case; for static_assert.
template <class Map> constexpr bool finds_every_key(const Map &map) {
  for (const auto &e : map.entries()) {
    if (map.find(e.key) != &e)
      return false;
    char upper[64] = {};
    if (e.key.size() > sizeof upper)
      return false;
    for (size_t i = 0; i < e.key.size(); ++i) {
      char c = e.key[i];
      upper[i] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 0x20) : c;
    }
    if (map.find(std::string_view(upper, e.key.size())) != &e)
      return false;
  }
  return true;
}

} // namespace kestrine
