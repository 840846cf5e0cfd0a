// Where a search of one unit's used units by name stopped, kept for the rest of the
// running query's run, so that a name many lookups meet (a generic instance's, a type's
// in a unit that uses forty) is searched once; and, the same way, what a GenericInstance
// type resolved to (`ty_instance_root`):
//
//   U (uses A, B) meets TList`1 -> search B, then A: stopped at A            (stored, 2 uses)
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
// (`Database::unit_data_for_update`) drops every entry. A resolved instance holds while
// the used-unit lists its searches read keep their lengths, and until a type record is
// changed in place or a symbol's type is set again (`types_updating`; of a symbol it
// reads only the type and whether it is a type, which no change in place touches). One
// per database handle; not thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <span>

#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>
#include <absl/container/inlined_vector.h>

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

  /// The used unit at which the search of `key` stopped under `run` when the unit had
  /// `uses` used units (a null id when it found nothing); none when it was not stored so.
  /// Drops the entries of any other run. Never hits for run 0 (no running query).
  std::optional<types::UnitId> find(uint64_t run, const Key &key, size_t uses) {
    enter(run);
    if (run == 0)
      return std::nullopt;
    auto it = entries_.find(Slot{key.unit, key.hash, key.arity, key.question});
    if (it == entries_.end() || it->second.uses != uses || it->second.name != key.name)
      return std::nullopt;
    return it->second.stop;
  }
  /// Stores where the search of `key` stopped under `run` with `uses` used units (`stop`,
  /// null for nowhere), after reading the units `read`; nothing for run 0.
  void store(uint64_t run, const Key &key, size_t uses, types::UnitId stop,
             std::span<const types::UnitId> read) {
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

  /// Searches `uses`, the used units of the unit `key` names (ids made units by `unit_of`),
  /// from the last to the first for one where `found(unit)` holds, and stores where it
  /// stopped; a search stored earlier in the run calls `found` only on the unit it stopped
  /// at. Whether a unit was found.
  template <class UnitOf, class Found>
  bool search(uint64_t run, const Key &key, std::span<const types::UnitInfoId> uses,
              UnitOf &&unit_of, Found &&found) {
    if (std::optional<types::UnitId> stop = find(run, key, uses.size()))
      return *stop && found(*stop);
    absl::InlinedVector<types::UnitId, 16> read;
    for (size_t i = uses.size(); i-- > 0;) {
      read.push_back(unit_of(uses[i]));
      if (read.back() && found(read.back())) {
        store(run, key, uses.size(), read.back(), read);
        return true;
      }
    }
    store(run, key, uses.size(), types::UnitId(), read);
    return false;
  }

  /// A unit whose used units a resolution searched, and how many it used then.
  struct UsesLength {
    types::UnitId unit;
    size_t uses;
  };
  /// What `ty` resolved to under `run`, while every unit its resolution searched still
  /// has the length of uses it had then (`uses_length(unit)` tells the length now); none
  /// otherwise, and never for run 0.
  template <class UsesLengthOf>
  std::optional<types::TyId> find_root(uint64_t run, types::TyId ty, UsesLengthOf &&uses_length) {
    enter(run);
    if (run == 0)
      return std::nullopt;
    auto it = roots_.find(ty);
    if (it == roots_.end())
      return std::nullopt;
    for (const UsesLength &u : it->second.searched)
      if (uses_length(u.unit) != u.uses)
        return std::nullopt;
    return it->second.root;
  }
  /// Stores what `ty` resolved to under `run`, after searching the uses of `searched`.
  void store_root(uint64_t run, types::TyId ty, types::TyId root,
                  std::span<const UsesLength> searched) {
    enter(run);
    if (run == 0)
      return;
    roots_.insert_or_assign(ty, Root{root, {searched.begin(), searched.end()}});
  }
  /// A type record is being changed in place, or a symbol's type set again: drops every
  /// resolved instance.
  void types_updating() {
    if (!roots_.empty())
      roots_.clear();
  }

private:
  struct Slot {
    types::UnitId unit;
    uint64_t hash;
    uint8_t arity;
    uint32_t question;
    friend bool operator==(const Slot &, const Slot &) = default;
    template <class H> friend H AbslHashValue(H h, const Slot &s) {
      return H::combine(std::move(h), s.unit, s.hash, s.arity, s.question);
    }
  };
  struct Entry {
    std::string name;   // as searched: two names of one hash take turns in the slot
    size_t uses;        // the length of the unit's uses then
    types::UnitId stop; // the used unit where the search stopped; null for nowhere
  };
  struct Root {
    types::TyId root;                            // null for a failed or circular resolution
    absl::InlinedVector<UsesLength, 2> searched; // the uses lists its searches read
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
    roots_.clear();
  }

  uint64_t run_ = 0; // the run the entries belong to
  absl::flat_hash_map<Slot, Entry> entries_;
  absl::flat_hash_set<types::UnitId> read_; // the used units the entries' searches read
  absl::flat_hash_map<types::TyId, Root> roots_;
};

} // namespace kestrine::db
