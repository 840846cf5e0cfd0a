// The bodies of the database's queries. A query whose value only ever comes from the
// query that created its key stops with its message when read unspecified; bodies that
// later layers provide stop with "not yet implemented: <query>".
#include <fmt/format.h>

#include "kestrine/db/model.h"
#include "kestrine/db/storage.h"
#include "kestrine/utils/fatal.h"

namespace kestrine::db::queries {

namespace {

[[noreturn]] void not_yet(std::string_view what) { kestrine::fatal(fmt::format("not yet implemented: {}", what)); }

std::string_view package_name(Database& db, PackageId package) { return db.package_data(package).name; }

} // namespace

// ---- Parse queries and unit records ----

UnitId unit::execute(Database& db, UnitInfoId info) {
  if (db.unit_info_data(info).source.tag == UnitSource::Tag::Compiled)
    not_yet("unit_symbol for compiled unit");
  not_yet("unit");
}
UnitModuleId unit_module::execute(Database& db, UnitId unit) {
  if (db.unit_info_data(db.unit_data(unit).info).source.tag == UnitSource::Tag::Compiled)
    not_yet("unit_module for compiled unit");
  not_yet("unit_module");
}
TyId unit_ty::execute(Database& db, UnitId unit) { kestrine::fatal(fmt::format("Expect ty for unit {}", db::unit_name(db, unit))); }
UnitId unit_intf::execute(Database&, UnitId) { return {}; }
SourceMapValue unit_source_map::execute(Database&, UnitId) { return nullptr; }
BuiltinTypes unit_builtin_types::execute(Database& db, UnitId unit) {
  kestrine::fatal(fmt::format("Expect builtin types for the unit {}", db::unit_name(db, unit)));
}
SpecialTypes unit_special_types::execute(Database& db, UnitId unit) {
  kestrine::fatal(fmt::format("Expect special types for the unit {}", db::unit_name(db, unit)));
}
Shared<ParseState> parse_state::execute(Database& db, UnitId unit) {
  kestrine::fatal(fmt::format("Parse state unspecified for the unit '{}'", db::unit_name(db, unit)));
}
Shared<SyntaxTree> syntax_tree::execute(Database&, UnitModuleId) { return nullptr; }

// ---- Source files (the text: project_model.cpp) ----

LineMapValue source_file_line_map::execute(Database& db, SourceFileId file) {
  return LineMapValue{LineMap(db.source_file_text(file))};
}

// ---- Symbols and types ----

TyId open_index_type::execute(Database& db, OrdRepr repr) {
  return db.new_ty(Ty{TyData::ordinal(repr, 0, -1, OrdKind::Integer), {}, {}});
}
TypeParams sym_type_params::execute(Database&, SymId) { return std::nullopt; }
Shared<SymAttributes> sym_attrs::execute(Database&, SymId) { return nullptr; }
std::optional<std::string> sym_doc::execute(Database&, SymId) { not_yet("Sym_doc"); }
SymKeyMap unit_sym_key_map::execute(Database& db, UnitId unit) {
  SymKeyMap map;
  walk_symbols(db, unit, [&](SymId sym) { map.insert_or_assign(db.intern_sym_key(sym_key_text(db, sym)), sym); });
  return map;
}
std::vector<SymId> object_def_inherited_members::execute(Database&, ObjectDefId) {
  not_yet("ObjectDef_inherited_members");
}
TyId generic_instance_resolve::execute(Database&, GenericInstanceId) { not_yet("GenericInstance_resolve"); }
Shared<SymbolIndex> unit_symbol_index::execute(Database&, UnitId) { not_yet("unit_symbol_index"); }

// ---- Packages and the project model ----

UnitInfoId package_main_source::execute(Database&, PackageId) { kestrine::fatal("package_main_source unspecified"); }
ProjectId package_source_project::execute(Database&, PackageId) { return {}; }
CompilerOptions package_options::execute(Database& db, PackageId package) {
  kestrine::fatal(fmt::format("package_options is not specified for the package {}", package_name(db, package)));
}
Shared<TypeRelations> unit_type_relations::execute(Database&, UnitId) { not_yet("unit_type_relations"); }
Shared<TypeRelations> package_type_relations::execute(Database&, PackageId) { not_yet("package_type_relations"); }
std::vector<MemberRelation> unit_member_relations::execute(Database&, UnitId) { not_yet("unit_member_relations"); }
Shared<TypeRelations> package_member_relations::execute(Database&, PackageId) {
  not_yet("package_member_relations");
}

} // namespace kestrine::db::queries
