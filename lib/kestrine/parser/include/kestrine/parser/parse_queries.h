// The parser behind the database's parse queries: the hooks `unit` and `unit_module`
// call, and the saved state that lets the second stage continue where the first stopped.
//
//   db::Database db{kestrine::unit_parsers()};       // a database whose parse queries parse
//   db::UnitId intf = db.unit(info);                  // interface part
//   db.parse_state(intf)->results.diagnostics         // what the first stage reported
//   db::UnitModuleId m = db.unit_module(intf);        // the rest of the unit
//
// Diagnostics of both stages are also written to the log (target kestrine_sema, info).
#pragma once

#include "kestrine/db/parse_queries.h"
#include "kestrine/parser/parser.h"

namespace kestrine::db {

/// The value of `parse_state`: the parser's and the analysis' state at the end of the
/// first stage, and what the first stage collected.
struct ParseState {
  kestrine::ParseState parser;
  kestrine::Sema::Carry carry; ///< with the switch states the second stage starts in
  kestrine::KibitzContext kibitz;
  kestrine::SemaResults results;
};

} // namespace kestrine::db

namespace kestrine {

/// The unwind with which a parse query ends at the completion cursor (a parse in a
/// cursor mode); the query stores no value. Not a `std::exception`: the feature that
/// asked catches it.
struct KibitzResult {
  KibitzMode mode = KibitzMode::None;
  db::UnitId unit; ///< the record the stopped stage was filling
  KibitzContext context;
  std::vector<sema::SemaScope> scopes; ///< the scope stack at the stop, innermost last
  sema::ScopeIndex current_scope;      ///< the innermost record
};

/// The parse of the unit `info` up to the cursor the caller set on the database (the
/// unit's parsed module is asked): the stop there, or none when the parse finished
/// without meeting the cursor. Any other unwind (cancellation included) passes on
/// unchanged.
std::optional<KibitzResult> parse_to_cursor(db::Database &db, db::UnitInfoId info);

/// The parser's conversion of a database parse mode.
ParseMode parser_mode(const db::ParseMode &mode);

/// The parse-query hooks and the main-source parser of `parse_project_info`, to build a
/// database with (`db::Database db{unit_parsers()}`).
db::DatabaseParsers unit_parsers();

/// Called with the results of every stage the parse queries run (after the stage, on the
/// thread that ran it); for probes that count diagnostics. Null removes it.
using StageObserver = void (*)(db::Database &db, db::UnitId unit, const SemaResults &results);
void set_stage_observer(StageObserver observer);

} // namespace kestrine
