// What a search of one unit's used units by name found, kept for the rest of the running
// query's run, so that a name many lookups meet (a generic instance's) is searched once:
//
//   U (uses A, B) meets TList`1 -> search B, then A: TList in A        (stored, 2 uses)
//   ... meets TList`1 again      -> TList in A, no unit read again      (hit)
//   U reads another uses clause  -> U has 3 uses now: search again      (miss)
//   A's record changes in place  -> every entry goes                    (miss)
//
// An entry stands only while the run that stored it is the running one
// (`incr::LocalState::active_run`): that run has recorded every read the search made, so a
// hit records nothing it lacks, and records of other queries do not change under it
// (other threads see their last finished records). What may change is what the run
// builds itself: the `uses` of the unit a search starts from only grow, and an entry
// holds for the length it was found with; a unit whose declarations a search read and
// that is then updated in place (`Database::unit_data_for_update`) drops every entry.
// One per database handle; not thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <span>

#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>

#include "kestrine/types/ids.h"

namespace kestrine::db {

class UsedUnitsCache {
public:
  /// A search: the unit whose uses are searched, the name with its `name_key_hash` and
  /// the arity.
  struct Key {
    types::UnitId unit;
    uint64_t hash;
    std::string_view name;
    uint8_t arity;
  };

  /// What the search of `key` found under `run` when the unit had `uses` used units (null
  /// for nothing found); none when it was not stored so. Drops the entries of any other
  /// run. Never hits for run 0 (no running query).
  std::optional<types::SymId> find(uint64_t run, const Key& key, size_t uses) {
    enter(run);
    if (run == 0)
      return std::nullopt;
    auto it = entries_.find(Slot{key.unit, key.hash, key.arity});
    if (it == entries_.end() || it->second.uses != uses || it->second.name != key.name)
      return std::nullopt;
    return it->second.found;
  }
  /// Stores what the search of `key` found under `run` with `uses` used units, after
  /// reading the declarations of the units `read`; nothing for run 0.
  void store(uint64_t run, const Key& key, size_t uses, types::SymId found, std::span<const types::UnitId> read) {
    enter(run);
    if (run == 0)
      return;
    entries_.insert_or_assign(Slot{key.unit, key.hash, key.arity}, Entry{std::string(key.name), uses, found});
    read_.insert(read.begin(), read.end());
  }
  /// `unit`'s record is being changed in place: drops every entry when a search read its
  /// declarations. One hash probe otherwise.
  void updating(types::UnitId unit) {
    if (!read_.empty() && read_.contains(unit))
      drop();
  }

private:
  struct Slot {
    types::UnitId unit;
    uint64_t hash;
    uint8_t arity;
    friend bool operator==(const Slot&, const Slot&) = default;
    template <class H>
    friend H AbslHashValue(H h, const Slot& s) {
      return H::combine(std::move(h), s.unit, s.hash, s.arity);
    }
  };
  struct Entry {
    std::string name; // as searched: two names of one hash take turns in the slot
    size_t uses;
    types::SymId found;
  };
  void enter(uint64_t run) {
    if (run != run_) {
      drop();
      run_ = run;
    }
  }
  void drop() {
    entries_.clear();
    read_.clear();
  }

  uint64_t run_ = 0; // the run the entries belong to
  absl::flat_hash_map<Slot, Entry> entries_;
  absl::flat_hash_set<types::UnitId> read_; // the units whose declarations the entries read
};

} // namespace kestrine::db
