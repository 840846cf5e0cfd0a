// The bodies of the database's queries. A query whose value only ever comes from the
// query that created its key stops with its message when read unspecified; bodies that
// later layers provide stop with "not yet implemented: <query>".
#include <fmt/format.h>

#include "kestrine/db/model.h"
#include "kestrine/db/storage.h"
#include "kestrine/db/unit_walks.h"
#include "support/fatal.h"

namespace kestrine::db::queries {

namespace {

std::string_view package_name(Database &db, PackageId package) {
  return db.package_data(package).name;
}

} // namespace

// ---- Parse queries and unit records: parse_queries.cpp ----

// ---- Source files (the text: project_model.cpp) ----

LineMapValue source_file_line_map::execute(Database &db, SourceFileId file) {
  return LineMapValue{LineMap(db.source_file_text(file))};
}

// ---- Symbols and types ----

TyId open_index_type::execute(Database &db, OrdRepr repr) {
  return db.new_ty(Ty{TyData::ordinal(repr, 0, -1, OrdKind::Integer), {}, {}});
}
TypeParams sym_type_params::execute(Database &, SymId) { return std::nullopt; }
Shared<SymAttributes> sym_attrs::execute(Database &, SymId) { return nullptr; }
Shared<ParamSpelling> sym_param_spelling::execute(Database &, SymId) { return nullptr; }
SymId sym_type_alias::execute(Database &, SymId) { return {}; }
SymKeyMap unit_sym_key_map::execute(Database &db, UnitId unit) {
  SymKeyMap map;
  walk_symbols(db, unit, [&](SymId sym) {
    map.insert_or_assign(db.intern_sym_key(sym_key_text(db, sym)), sym);
  });
  return map;
}

// ---- Packages and the project model ----

UnitInfoId package_main_source::execute(Database &, PackageId) {
  kestrine::fatal("package_main_source unspecified");
}
ProjectId package_source_project::execute(Database &, PackageId) { return {}; }
CompilerOptions package_options::execute(Database &db, PackageId package) {
  kestrine::fatal(fmt::format("package_options is not specified for the package {}",
                              package_name(db, package)));
}

} // namespace kestrine::db::queries
