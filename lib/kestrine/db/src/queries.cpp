// The one translation unit that instantiates the slow paths of the 41 queries.
#include "kestrine/db/storage.h"
#include "kestrine/incr/derived_impl.h"

namespace kestrine::db::detail {

// One overload for each key type, so generic code can get a key's index without naming the table
// behind it.
incr::DatabaseKeyIndex entity_key(Database &db, UnitId k) { return db.unit_key_index(k); }
incr::DatabaseKeyIndex entity_key(Database &db, PackageId k) { return db.package_key_index(k); }
incr::DatabaseKeyIndex entity_key(Database &db, SymId k) { return db.sym_key_index(k); }
incr::DatabaseKeyIndex entity_key(Database &db, UnitModuleId k) {
  return db.unit_module_key_index(k);
}

} // namespace kestrine::db::detail

// Only `stem` is used here; each entry in ingredients.def becomes one explicit instantiation of
// DerivedIngredient.
#define KESTRINE_QUERY(number, name, stem, key, value, specify)                                    \
  template class kestrine::incr::DerivedIngredient<kestrine::db::queries::stem>;
#include "kestrine/db/ingredients.def"
