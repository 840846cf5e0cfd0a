/*
 * Lets tests create tracked records by hand: in_query puts a unit query on the stack while a
 * callback runs, and make_unit and make_sym build small models within such a callback.
 */
#include "test_db.h"

#include "kestrine/db/model.h"

namespace kestrine::db::testing {

void in_query(Database &db, uint32_t key, const std::function<void()> &f) {
  incr::DatabaseKeyIndex k{db.storage().unit_query.index(), incr::Id::from_u32(key)};
  // The guard is a local, so the query is popped when `f` returns and also when it throws.
  incr::ActiveQueryGuard guard = db.runtime().local_state().push_active_query(k);
  f();
}

UnitFixture make_unit(Database &db, std::string_view name,
                      const std::function<void(Unit &)> &fill) {
  UnitFixture u;
  u.package = db.new_package(Package{CompactText(name), PackageSource{}});
  u.info =
      db.intern_unit_info(UnitInfo{CompactText(name), UnitSource::missing(), u.package, false});
  u.sym = make_sym(db, name, SymKind::simple(SymKind::Tag::Unit));
  Unit record;
  record.sym = u.sym;
  record.info = u.info;
  if (fill)
    fill(record);
  u.unit = db.new_unit(std::move(record));
  // The type needs the id of the stored unit, so the symbol can get its type only after both
  // exist.
  u.ty = db.new_ty(Ty{TyData{TyData::Unit{u.unit}}, u.sym, {}});
  db.set_sym_ty(u.sym, u.ty);
  db.specify_unit_ty(u.unit, u.ty);
  return u;
}

SymId make_sym(Database &db, std::string_view name, SymKind kind, SymId parent, TyId ty) {
  return new_sym(db, name, std::move(kind), Visibility::Public, 0, ty, parent);
}

} // namespace kestrine::db::testing
