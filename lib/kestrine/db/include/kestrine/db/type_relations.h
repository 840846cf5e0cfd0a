// Type and member relations: the downward direction of the inheritance graph. The model
// records only upward edges (a type's base and interfaces, a method's overridden method);
// each unit lists its edges, a package merges the lists of every unit it reaches into a
// two-way map, and the descendant walks go down that map breadth first.
//
//   type TB = class(TA, IX)      -> unit_type_relations: (TB, TA, 0), (TB, IX, 1)
//   const TypeRelations& r = *db.package_type_relations(package);
//   type_hierarchy::collect_descendants(r.by_target, db, ta)   // {TA, TB, ...}
//   type_hierarchy::collect_descendants(r.by_target, db, ix)   // {TB, ...}: never interfaces
//
// Member relations: (M2, M1, 0) when M2 overrides M1, (C, I, 1) when class member C
// implements interface member I. Every walk keeps a visited set, so cyclic base chains of
// broken code end.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>

#include "kestrine/db/database.h"
#include "kestrine/db/unit_walks.h"

namespace kestrine::db {

/// One upward edge. Types: kind 0 = target is the base of source, 1 = an interface
/// source lists. Members: kind 0 = source overrides target, 1 = source implements target.
struct TypeRelation {
  SymId source;
  SymId target;
  uint8_t kind = 0;
  friend bool operator==(const TypeRelation &, const TypeRelation &) = default;
};

/// A (source, kind) pair of the downward map.
struct RelatedSym {
  SymId sym;
  uint8_t kind = 0;
  friend bool operator==(const RelatedSym &, const RelatedSym &) = default;
  template <class H> friend H AbslHashValue(H h, const RelatedSym &r) {
    return H::combine(std::move(h), r.sym, r.kind);
  }
};

/// A set of (source, kind) pairs in first-insertion order.
class RelatedSet {
public:
  bool insert(RelatedSym r) {
    if (!index_.insert(r).second)
      return false;
    order_.push_back(r);
    return true;
  }
  size_t size() const { return order_.size(); }
  auto begin() const { return order_.begin(); }
  auto end() const { return order_.end(); }

private:
  std::vector<RelatedSym> order_;
  absl::flat_hash_set<RelatedSym> index_;
};

using RelationsByTarget = absl::flat_hash_map<SymId, RelatedSet>;
using RelationsBySource = absl::flat_hash_map<SymId, OrderedSymSet>;

/// The relations of a unit (`edges`, in the order the declaration walk meets them,
/// repeats kept) or the merged relations of a package (the two maps).
struct TypeRelations {
  std::vector<TypeRelation> edges;
  RelationsByTarget by_target; ///< target -> its (source, kind) pairs: the downward edges
  RelationsBySource by_source; ///< source -> its targets: the upward edges

  /// Adds every edge to both maps.
  void add_edges(std::span<const TypeRelation> list);
  /// The set stored for `sym`, or an empty one.
  static const RelatedSet &get(const RelationsByTarget &map, SymId sym);
  static const OrderedSymSet &get(const RelationsBySource &map, SymId sym);
};

/// The upward type edges of a unit (the unit of a module): its symbol, the declarations
/// of its interface part, then its own, each with its overloads and members.
std::vector<TypeRelation> collect_unit_type_relations(Database &db, UnitId unit);
/// The upward member edges of a unit, in the same walk order.
std::vector<TypeRelation> collect_unit_member_relations(Database &db, UnitId unit);
/// The modules of every unit a package reaches: its own units in map order, each
/// followed depth first by the units its interface part and then its whole unit use,
/// each unit once.
std::vector<UnitModuleId> package_relation_modules(Database &db, PackageId package);

namespace type_hierarchy {
/// `start` (unless it is an interface type) and every type below it, breadth first,
/// each once; interface types are walked through but not listed.
std::vector<SymId> collect_descendants(const RelationsByTarget &by_target, Database &db,
                                       SymId start);
} // namespace type_hierarchy

namespace member_hierarchy {
/// Every member below `start`, breadth first, each once, `start` never; members whose
/// signature is flagged abstract are walked through but not listed.
std::vector<SymId> collect_descendants(const RelationsByTarget &by_target, Database &db,
                                       SymId start);
} // namespace member_hierarchy

/// The signature flag of an abstract method, which keeps it out of member descendants.
inline constexpr uint16_t kProcAbstract = 1u << 5;

} // namespace kestrine::db
