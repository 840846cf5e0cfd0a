// The engine tables of the project database, one per ingredient, and the traits that
// drive each derived query. Generated from "ingredients.def"; each table registers itself
// with the storage in declaration order, which is the order of the ingredient indexes.
//
//   db.storage().unit_ty_query.peek_memo(unit)     // the engine's view, for tests
//   db.storage().sym_table.size()
//
// Heavy: include it only where the tables are touched. The queries' slow paths are
// instantiated once, in "queries.cpp".
#pragma once

#include "kestrine/db/database.h"
#include "kestrine/incr/derived.h"
#include "kestrine/incr/input.h"
#include "kestrine/incr/interner.h"
#include "kestrine/incr/tracked.h"

namespace kestrine::db {

namespace detail {
inline incr::Id key_id(incr::NoKey) { return incr::Id::singleton(); }
inline incr::Id key_id(OrdRepr r) { return ord_repr_to_id(r); }
template <class Tag> incr::Id key_id(EntityId<Tag> id) { return id.as_id(); }
template <class K> K key_from_id(incr::Id id) {
  if constexpr (std::is_same_v<K, incr::NoKey>) {
    incr::Id::assert_singleton(id);
    return incr::NoKey{};
  } else if constexpr (std::is_same_v<K, OrdRepr>) {
    return ord_repr_from_id(id);
  } else {
    return K::from_id(id);
  }
}
/// The tracked entity that a key of a specified query names.
incr::DatabaseKeyIndex entity_key(Database &db, UnitId k);
incr::DatabaseKeyIndex entity_key(Database &db, PackageId k);
incr::DatabaseKeyIndex entity_key(Database &db, SymId k);
incr::DatabaseKeyIndex entity_key(Database &db, UnitModuleId k);
} // namespace detail

/// The traits of each derived query; `execute` is its body.
namespace queries {
#define KESTRINE_ENTITY_Present(key)                                                               \
  static incr::DatabaseKeyIndex specify_entity(Database &db, const key &k) {                       \
    return detail::entity_key(db, k);                                                              \
  }
#define KESTRINE_ENTITY_Stub(key)
#define KESTRINE_ENTITY_Absent(key)
#define KESTRINE_QUERY(number, name, stem, key, value, specify)                                    \
  struct stem {                                                                                    \
    using Db = Database;                                                                           \
    using Key = key;                                                                               \
    using Value = value;                                                                           \
    static constexpr std::string_view kName = #name;                                               \
    static constexpr uint16_t kNumber = number;                                                    \
    static Value execute(Database &db, Key k);                                                     \
    static incr::Id key_to_id(const Key &k) { return detail::key_id(k); }                          \
    static Key id_to_key(incr::Id id) { return detail::key_from_id<Key>(id); }                     \
    KESTRINE_ENTITY_##specify(key)                                                                 \
  };
#include "kestrine/db/ingredients.def"
#undef KESTRINE_ENTITY_Present
#undef KESTRINE_ENTITY_Stub
#undef KESTRINE_ENTITY_Absent
} // namespace queries

struct Storage : incr::DatabaseStorage {
#define KESTRINE_INTERNED(name, stem, value)                                                       \
  incr::InternedIngredient<value, name##Id> stem##_table{*this, #name};
#define KESTRINE_INPUT(name, stem, value)                                                          \
  incr::InputIngredient<value, name##Id> stem##_table{*this, #name};
#define KESTRINE_SINGLETON(name, stem, value)                                                      \
  incr::SingletonIngredient<value> stem##_table{*this, #name};
#define KESTRINE_TRACKED(name, stem, record)                                                       \
  incr::TrackedStructIngredient<record, name##Id> stem##_table{*this, #name};
#define KESTRINE_QUERY(number, name, stem, key, value, specify)                                    \
  incr::DerivedIngredient<queries::stem> stem##_query{*this};
#include "kestrine/db/ingredients.def"
};

} // namespace kestrine::db

#define KESTRINE_QUERY(number, name, stem, key, value, specify)                                    \
  extern template class kestrine::incr::DerivedIngredient<kestrine::db::queries::stem>;
#include "kestrine/db/ingredients.def"
