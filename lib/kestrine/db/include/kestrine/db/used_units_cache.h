// Where a search of one unit's used units by name stopped, kept for the rest of the
// running query's run, so that a name many lookups meet (a generic instance's, a type's
// in a unit that uses forty) is searched once:
//
//   U (uses A, B) meets TList`1 -> search B, then A: stopped at A (uses[0])  (stored, 2 uses)
//   ... meets TList`1 again      -> read A only                              (hit)
//   U reads another uses clause  -> U has 3 uses now: search again           (miss)
//   A's record changes in place  -> every entry goes                         (miss)
//
// An entry stands only while the run that stored it is the running one
// (`incr::LocalState::active_run`): that run has recorded every read the search made, so a
// hit that reads again only the unit it stopped at records nothing it lacks, and records
// of other queries do not change under it (other threads see their last finished
// records). What may change is what the run builds itself: the `uses` of the unit a
// search starts from only grow, and an entry holds for the length it was found with; a
// unit that a search read and that is then updated in place
// (`Database::unit_data_for_update`) drops every entry. One per database handle; not
// thread-safe.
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
  /// A search: the unit whose uses are searched, the name with its `name_key_hash`, the
  /// arity, and what the search asks of each used unit (`kDeclarations`, or a code of
  /// the caller's own for another table or filter).
  struct Key {
    types::UnitId unit;
    uint64_t hash;
    std::string_view name;
    uint8_t arity;
    uint32_t question;
  };
  /// The question of `unit_find_in_used_units`: the used unit's declarations.
  static constexpr uint32_t kDeclarations = 0;

  /// The index in the unit's `uses` at which the search of `key` stopped under `run` when
  /// the unit had `uses` used units (`uses` when it found nothing); none when it was not
  /// stored so. Drops the entries of any other run. Never hits for run 0 (no running
  /// query).
  std::optional<size_t> find(uint64_t run, const Key& key, size_t uses) {
    enter(run);
    if (run == 0)
      return std::nullopt;
    auto it = entries_.find(Slot{key.unit, key.hash, key.arity, key.question});
    if (it == entries_.end() || it->second.uses != uses || it->second.name != key.name)
      return std::nullopt;
    return it->second.stop;
  }
  /// Stores where the search of `key` stopped under `run` with `uses` used units, after
  /// reading the units `read`; nothing for run 0.
  void store(uint64_t run, const Key& key, size_t uses, size_t stop, std::span<const types::UnitId> read) {
    enter(run);
    if (run == 0)
      return;
    entries_.insert_or_assign(Slot{key.unit, key.hash, key.arity, key.question},
                              Entry{std::string(key.name), uses, stop});
    read_.insert(read.begin(), read.end());
  }
  /// `unit`'s record is being changed in place: drops every entry when a search read it.
  /// One hash probe otherwise.
  void updating(types::UnitId unit) {
    if (!read_.empty() && read_.contains(unit))
      drop();
  }

private:
  struct Slot {
    types::UnitId unit;
    uint64_t hash;
    uint8_t arity;
    uint32_t question;
    friend bool operator==(const Slot&, const Slot&) = default;
    template <class H>
    friend H AbslHashValue(H h, const Slot& s) {
      return H::combine(std::move(h), s.unit, s.hash, s.arity, s.question);
    }
  };
  struct Entry {
    std::string name; // as searched: two names of one hash take turns in the slot
    size_t uses;      // the length of the unit's uses then
    size_t stop;      // where the search stopped; `uses` for nowhere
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
  absl::flat_hash_set<types::UnitId> read_; // the used units the entries' searches read
};

} // namespace kestrine::db
