// The project model seen through the database: packages of projects and of loose files,
// their units and requirements, the directories searched for units, and the resolution
// of unit names and include files on behalf of a package.
//
//   PackageId p = db.project_package(project);          // the package a project builds
//   UnitInfoId u = db.package_resolve_unit(db.intern_unit_ref(UnitRef{"Classes", p}));
//     // own units and required packages first, then the search directories, trying
//     // "Classes" and then each unit scope prefix ("System.Classes", ...)
//   package_unit_by_name(db, p, "spring.collections")   // ASCII case ignored
//
// The main source's clauses come from the parser, which this library does not link: the
// database is built with the parser library's `MainSourceParser`
// (`DatabaseParsers::main_source`).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "kestrine/db/database.h"
#include "kestrine/msbuild/package_graph.h"
#include "kestrine/platform/registry.h"

namespace kestrine::db {

/// The value of `package_dep_graph`: the group's packages and what each depends on.
struct PackageDepGraph : msbuild::PackageDepGraph<PackageId> {};

/// The name of the package that owns the units of global search directories.
inline constexpr std::string_view kGlobalPackageName = "__GLOBAL";
/// The unit scopes of packages made for loose files, in order.
inline constexpr std::string_view kDefaultUnitScopes =
    "Data.Win;Datasnap.Win;Web.Win;Soap.Win;Xml.Win;Bde;Vcl;Vcl.Imaging;Vcl.Touch;Vcl.Samples;Vcl."
    "Shell;System;Xml;"
    "Data;Datasnap;Web;Soap;DUnitX.Loggers.GUI;Winapi;System.Win";

// ---- The main-source parse ----

/// What the parse of a main source's opening clauses is given.
struct MainSourceParse {
  UnitInfoId info;
  SourceFileId file;
  MainSourceKind kind;
  std::string_view name;
  PackageId package;
  const types::CompilerOptions &options; ///< the package's; the parse works on a copy
  ParseMode mode;                        ///< always Plain, never a cursor
};

// ---- Lookups over the project group and packages ----

/// The project of that name (ASCII case ignored), or null.
ProjectId project_by_name(Database &db, std::string_view name);
/// The project whose main source is the package of that name, or null.
ProjectId package_project_by_name(Database &db, std::string_view name);
/// The first contained file whose stem equals `name` (ASCII case ignored); none else.
std::optional<SourceFileId> source_file_by_unit_name(Database &db, ProjectId project,
                                                     std::string_view name);
/// The unit of the package's own units by name (ASCII case ignored), or none.
std::optional<UnitInfoId> package_unit_by_name(Database &db, PackageId package,
                                               std::string_view name);
/// The global package (`new_error_package` of "__GLOBAL").
PackageId global_package(Database &db);
/// A unit named `name` among the units of `package` and, depth first, of the packages it
/// requires; each package at most once (`visited` grows).
std::optional<UnitInfoId> find_unit_in_packages(Database &db, PackageId package,
                                                std::string_view name,
                                                absl::flat_hash_set<PackageId> &visited);

// ---- Files ----

/// The unit of `file` seen from `project`: its main source, one of its units, a unit the
/// package resolves to that file, or else a new unit named after the file's stem.
UnitInfoId unit_info_for_file(Database &db, ProjectId project, SourceFileId file);
/// The include file `path` names in the source of `from`, on behalf of `package`: an
/// absolute path as is, a path with a folder beside `from`, a bare name beside `from` and
/// then along the package's search paths. Null when none exists.
SourceFileId resolve_include_file(Database &db, PackageId package, std::string_view path,
                                  SourceFileId from);

// ---- The toolchain environment ----

/// Builds and stores `EnvOptions` (a write): variables from the caller, else the
/// installation's IDE environment, else this process; the installation's library paths
/// for `platform` when asked and found. `installation` with a "/" or "\" is a registry
/// key path, otherwise a product key name. Never fails.
void load_environment(Database &db, CompilerVersion version, Platform platform,
                      std::optional<StrMap> env_vars, std::optional<std::string> installation,
                      bool read_library_paths,
                      const platform::Registry &registry = platform::process_registry());

} // namespace kestrine::db
