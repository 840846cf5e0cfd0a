// Building an FST map from keys given in strictly increasing byte order.
//
// The builder writes a minimal acyclic finite-state transducer: common prefixes share
// their path from the root and common suffixes share their nodes (each finished node is
// looked up in a registry of equal nodes before it is written). A value is the sum of the
// outputs along its key's path.
//
//   fst::Builder b(10240);
//   (void)b.insert("alpha", 1);            // Status::ok
//   (void)b.insert("beta", 7);             // Status::ok
//   b.insert("alpha", 3);                  // Status::key_out_of_order, nothing changes
//   std::vector<uint8_t> bytes = b.finish();
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fst/status.h"

namespace fst {

class Builder {
public:
  /// Reserves `initial_capacity` bytes for the output buffer.
  explicit Builder(size_t initial_capacity = 10240);
  ~Builder();
  Builder(Builder &&) noexcept;
  Builder &operator=(Builder &&) noexcept;

  /// Adds `key` with `value`. Keys compare as unsigned bytes; the empty key is allowed
  /// first. A key not greater than the previous one is rejected (`key_out_of_order` or
  /// `duplicate_key`) and leaves the builder as it was. Amortised allocation only.
  [[nodiscard]] Status insert(std::string_view key, uint64_t value);

  /// Keys accepted so far.
  uint64_t size() const { return count_; }

  /// Writes the remaining nodes and the trailer and returns the map's bytes, ready for
  /// `Map::open`. The builder is then empty again and can build another map.
  std::vector<uint8_t> finish();

private:
  struct Arc {
    uint8_t input;
    uint64_t output;
    uint64_t target; // address; unset on the last arc of an unfinished node
  };
  /// A node on the path of the previous key, still open to new arcs.
  struct Pending {
    bool final = false;
    uint64_t final_output = 0;
    std::vector<Arc> arcs;
  };
  /// Registry slot: a written node's address (0 = empty) and the hash of its content.
  struct Slot {
    uint64_t address = 0;
    uint64_t hash = 0;
  };

  void reset();
  /// Writes the pending nodes deeper than `depth` and links them into their parents.
  void freeze_below(size_t depth);
  /// The address of a node equal to `node`, written now unless the registry has one.
  uint64_t compile(const Pending &node);
  uint64_t write(const Pending &node);
  bool equals_written(const Pending &node, uint64_t address) const;
  void grow_registry();

  size_t initial_capacity_;
  std::vector<uint8_t> out_;
  std::vector<Pending> stack_; // stack_[d]: node at depth d of the previous key
  std::string last_;
  bool has_last_ = false;
  uint64_t count_ = 0;
  uint64_t last_written_ = 0; // address of the last node written, 0 before the first
  std::vector<Slot> registry_;
  size_t registry_used_ = 0;
  std::vector<uint8_t> scratch_;
};

} // namespace fst
