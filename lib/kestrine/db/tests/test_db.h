// Test helpers: running code as if inside a query, and a small unit to read back.
#pragma once

#include <functional>

#include "kestrine/db/database.h"
#include "kestrine/db/storage.h"

namespace kestrine::db::testing {

/// Runs `f` with a query of `unit` (for the pretend key `key`) on the stack, so that it
/// may create tracked records and specify their values as a parse query does.
void in_query(Database &db, uint32_t key, const std::function<void()> &f);

/// A package, and a unit of it with its own Unit symbol and Unit type, made inside a query.
struct UnitFixture {
  PackageId package;
  UnitInfoId info;
  UnitId unit;
  SymId sym;
  TyId ty;
};
/// Makes a unit named `name` whose record `fill` may extend; must run inside `in_query`.
UnitFixture make_unit(Database &db, std::string_view name,
                      const std::function<void(Unit &)> &fill = {});

/// A new symbol of `kind` named `name` under `parent`, with type `ty`; inside a query.
SymId make_sym(Database &db, std::string_view name, SymKind kind, SymId parent = {}, TyId ty = {});

} // namespace kestrine::db::testing
