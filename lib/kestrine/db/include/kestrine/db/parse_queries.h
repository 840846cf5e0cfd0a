// The parse queries of the database: `unit` parses a unit's interface part into a `Unit`
// record, `unit_module` continues into the rest. The database does not link the parser:
// it is built with the parser library's hooks (`DatabaseParsers::unit`).
//
//   Database db{kestrine::unit_parsers()};            // the parser library's hooks
//   UnitId intf = db.unit(info);                      // interface part, parse_state saved
//   UnitModuleId m = db.unit_module(intf);            // whole unit; syntax_tree(m)
//
// A unit without source is an empty unit; only System gets its built-in declarations.
#pragma once

#include "kestrine/db/database.h"

namespace kestrine::db {

/// What the parser library supplies to the parse queries. Each runs inside the query
/// named and may unwind (cancellation, the completion stop).
struct UnitParser {
  /// Parses the interface part of the fresh record `unit` of a unit read from a file,
  /// filling the record, and specifies `parse_state` and `Unit_source_map` of it.
  void (*parse_interface)(Database &db, UnitId unit);
  /// Continues the parse of `intf` into the second record `impl` (whose `Unit_intf` and
  /// `Unit_ty` are specified) and returns the syntax tree, or null when none was built.
  Shared<SyntaxTree> (*parse_module)(Database &db, UnitId intf, UnitId impl);
  /// Declares the compiler's built-in System declarations into the record of a System
  /// unit without source and specifies its `Unit_builtin_types` and `Unit_special_types`.
  void (*declare_missing_system)(Database &db, UnitId unit);
  /// The documentation text of a symbol (the `///` markers stripped); none without one.
  std::optional<std::string> (*sym_doc)(Database &db, SymId sym);
};

/// A new first-stage `Unit` record for `info` inside the running query: its own Unit
/// symbol and Unit type (`Unit_ty` specified), everything else empty.
UnitId new_unit_record(Database &db, UnitInfoId info);

/// Whether the interface parse of `info` is running on this thread, below the current
/// query (a unit that uses itself through the interfaces of others).
bool unit_parse_active(Database &db, UnitInfoId info);

} // namespace kestrine::db
