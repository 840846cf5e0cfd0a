// The bodies of the parse queries and of the unit records' specified queries.
#include "kestrine/db/parse_queries.h"

#include <fmt/format.h>

#include "kestrine/db/model.h"
#include "kestrine/db/storage.h"
#include "support/fatal.h"
#include "support/log.h"

namespace kestrine::db {

namespace {

constexpr std::string_view kParse = "kestrine_db::parse";

// Hands out a reference, so callers need no null check: a database without a unit parser stops
// here in `fatal`. `sym_doc` reads the pointer itself because it can do without a parser.
const UnitParser &unit_parser(Database &db) {
  const UnitParser *parser = db.parsers().unit;
  if (!parser)
    kestrine::fatal("not yet implemented: unit (a database built without a unit parser)");
  return *parser;
}

} // namespace

// Builds a unit record with its symbol and type, which refer to one another. The symbol comes
// first because both the record and the type store its id; the type comes last because it also
// needs the unit's id, and is then attached to the symbol and to the unit.
UnitId new_unit_record(Database &db, UnitInfoId info) {
  CompactText name = db.unit_info_data(info).name;
  SymId sym =
      new_sym(db, name.view(), SymKind::simple(SymKind::Tag::Unit), Visibility::Public, 0, {}, {});
  Unit record;
  record.sym = sym;
  record.info = info;
  UnitId unit = db.new_unit(std::move(record));
  TyId ty = db.new_ty(Ty{TyData{TyData::Unit{unit}}, sym, {}});
  db.set_sym_ty(sym, ty);
  // `unit_ty` has no way to compute a type: without this value its body would run and stop in
  // `fatal`.
  db.specify_unit_ty(unit, ty);
  return unit;
}

// Tells whether the `unit` query for this info is running right now, by rebuilding the key it runs
// under (the query's index plus the info's id) and looking it up in the runtime's local state.
bool unit_parse_active(Database &db, UnitInfoId info) {
  incr::DatabaseKeyIndex key{db.storage().unit_query.index(), info.as_id()};
  return db.runtime().local_state().is_active(key);
}

namespace queries {

UnitId unit::execute(Database &db, UnitInfoId key) {
  UnitInfo info = db.unit_info_data(key);
  switch (info.source.tag) {
  case UnitSource::Tag::File: {
    if (log_enabled(Level::Debug, kParse))
      log::debug(kParse, "Parsing {} '{}' ({}) from path '{}'",
                 main_source_kind_text(info.source.kind), info.name.view(), key.index(),
                 db.source_file_path(info.source.file));
    const UnitParser &parser = unit_parser(db);
    UnitId unit = new_unit_record(db, key);
    parser.parse_interface(db, unit);
    return unit;
  }
  case UnitSource::Tag::Missing: {
    UnitId unit = new_unit_record(db, key);
    // Only a missing system unit needs the parser, which declares its contents; other missing
    // units get a bare record even in a database without one.
    if (is_system_unit_name(info.name.view()))
      unit_parser(db).declare_missing_system(db, unit);
    return unit;
  }
  default: kestrine::fatal("not yet implemented: unit_symbol for compiled unit");
  }
}

// Parses the implementation part into a second record that starts from the interface's symbol and
// tables. A missing unit has nothing to parse, so its module wraps the interface record itself and
// gets no syntax tree.
UnitModuleId unit_module::execute(Database &db, UnitId unit) {
  Unit intf = db.unit_data(unit);
  UnitInfo info = db.unit_info_data(intf.info);
  switch (info.source.tag) {
  case UnitSource::Tag::Missing: return db.new_unit_module(UnitModule{unit});
  case UnitSource::Tag::File: break;
  default: kestrine::fatal("not yet implemented: unit_module for compiled unit");
  }
  log::info(kParse, "Parsing unit impl '{}' ({})", info.name.view(), unit.index());
  const UnitParser &parser = unit_parser(db);
  Unit record;
  record.sym = intf.sym;
  record.info = intf.info;
  record.symbol_table = intf.symbol_table;
  record.doc_comments = intf.doc_comments;
  record.deprecation_messages = intf.deprecation_messages;
  record.property_specifiers = intf.property_specifiers;
  record.decl_locations = intf.decl_locations;
  UnitId impl = db.new_unit(std::move(record));
  // The interface link and the type are specified before `parse_module` receives `impl`; a read
  // before that would run the fallback bodies, giving an empty interface id or a `fatal`.
  db.specify_unit_intf(impl, unit);
  // This type names the implementation record but shares the interface's symbol, whose own type is
  // left as `new_unit_record` set it.
  db.specify_unit_ty(impl, db.new_ty(Ty{TyData{TyData::Unit{impl}}, intf.sym, {}}));
  Shared<SyntaxTree> tree = parser.parse_module(db, unit, impl);
  UnitModuleId module = db.new_unit_module(UnitModule{impl});
  // The tree is stored under the module's id, which exists only after the parse, so it is held in
  // a local until then.
  db.specify_syntax_tree(module, std::move(tree));
  return module;
}

// Runs only for a unit whose type nobody specified; `new_unit_record` and `unit_module` both
// specify one.
TyId unit_ty::execute(Database &db, UnitId unit) {
  kestrine::fatal(fmt::format("Expect ty for unit {}", db::unit_name(db, unit)));
}
// An empty id is the answer for a record that `unit_module` did not link to an interface, such as
// the interface record itself.
UnitId unit_intf::execute(Database &, UnitId) { return {}; }
SourceMapValue unit_source_map::execute(Database &, UnitId) { return nullptr; }
BuiltinTypes unit_builtin_types::execute(Database &db, UnitId unit) {
  kestrine::fatal(fmt::format("Expect builtin types for the unit {}", db::unit_name(db, unit)));
}
SpecialTypes unit_special_types::execute(Database &db, UnitId unit) {
  kestrine::fatal(fmt::format("Expect special types for the unit {}", db::unit_name(db, unit)));
}
Shared<ParseState> parse_state::execute(Database &db, UnitId unit) {
  // A record of an earlier revision, superseded when its unit was parsed again, is still
  // reachable through the types and symbols that name it: it answers without a state.
  UnitInfoId info = db.unit_data(unit).info;
  // The activity test must come before `db.unit(info)`: asking for the unit while its own query
  // runs would re-enter that query. A state requested during that parse, before it is specified,
  // therefore goes on to the `fatal` below.
  if (db.unit_info_data(info).source.tag == UnitSource::Tag::File && !unit_parse_active(db, info) &&
      db.unit(info) != unit) {
    log::debug(kParse, "Parse state of the superseded record of the unit '{}'",
               db::unit_name(db, unit));
    return nullptr;
  }
  kestrine::fatal(
      fmt::format("Parse state unspecified for the unit '{}'", db::unit_name(db, unit)));
}

// The answer for a module without a specified tree, as with a missing unit.
Shared<SyntaxTree> syntax_tree::execute(Database &, UnitModuleId) { return nullptr; }

std::optional<std::string> sym_doc::execute(Database &db, SymId sym) {
  const UnitParser *parser = db.parsers().unit;
  if (!parser || !parser->sym_doc)
    return std::nullopt;
  return parser->sym_doc(db, sym);
}

} // namespace queries

} // namespace kestrine::db
