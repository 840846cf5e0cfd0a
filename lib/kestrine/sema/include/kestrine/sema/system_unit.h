// The System unit in the database: the compiler's built-in declarations entered into a
// `Unit` record, with the unit's built-in and special types specified.
//
//   // inside db.unit(info) for a System unit that has no source on this machine:
//   declare_system_unit(db, unit, CompilerVersion::Delphi12, TargetPlatform::Win32);
//   db.unit_builtin_types(unit).types[kBuiltinInteger]   // the Integer type record
//   db.unit_special_types(unit)[0]                       // TGUID, a Placeholder type
//
// Without the RTL's source the special types (TGUID ... TCustomAttribute) are
// placeholders declared by name, as many as the compiler version knows.
#pragma once

#include <vector>

#include "kestrine/sema/predefined_symbols.h"
#include "kestrine/types/ids.h"

namespace kestrine::db {
class Database;
} // namespace kestrine::db

namespace kestrine {

/// Declares the built-ins into `unit` (its decls and symbol table, parent the unit's own
/// symbol, flags of `BuiltinSym`) and specifies `Unit_builtin_types`; with
/// `placeholders`, declares the special types as Placeholder types and specifies
/// `Unit_special_types`. Must run inside the query that created `unit`. Returns the
/// built-in types in `BuiltinTypeEntry` order.
std::vector<types::TyId> declare_system_unit(db::Database &db, types::UnitId unit,
                                             CompilerVersion version, TargetPlatform platform,
                                             bool placeholders);

/// How many special types a compiler version has: 7 up to 18.0, 8 up to 20.0, else 9.
uint8_t special_type_count(CompilerVersion version);

} // namespace kestrine
