// The project-level records of the database: the inputs through which the outside world
// describes a workspace (`Project`, `ProjectGroup`, `EnvOptions`, `OpenFiles`), the
// tracked records the queries create (`Package`, `Unit`, `UnitModule`) and the interned
// identities that key the queries (`UnitInfo`, `UnitRef`, `SourceFile`, `DirPath`,
// `NameEntry`).
//
//   UnitInfo{.name = "System", .source = UnitSource::missing(), .package = pkg}
//   framework_type_parse("DotNet") == FrameworkType::DotNet
//   is_system_unit_name("SYSTEM") && !is_system_unit_name("Systems")
//
// Names compare without regard to ASCII case wherever the Delphi toolchain does.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>

#include "compact_text/compact_text.h"
#include "kestrine/db/loc_table.h"
#include "kestrine/env/library_paths.h"
#include "kestrine/source/source_pos.h"
#include "kestrine/types/compiler_options.h"
#include "kestrine/types/ids.h"
#include "kestrine/types/sym_table.h"

namespace kestrine::db {

using compact_text::CompactText;
using namespace kestrine::types; // the ids and model types are this layer's vocabulary

/// Property sets and environment variables: keys compare without regard to ASCII case.
using StrMap = CaseBlindTextMap;

enum class FrameworkType : uint8_t {
  None = 0,
  Vcl = 1,
  Fmx = 2,
  Fmi = 3,
  DotNet = 4,
  NotRecognised = 5
};
/// "none", "vcl", "fmx", "fmi", "dotnet" in any ASCII case; anything else NotRecognised.
FrameworkType framework_type_parse(std::string_view text);

/// One evaluated build configuration of a project.
struct BuildConfiguration {
  CompactText name;
  Platform platform = Platform::Win32;
  StrMap properties;
  friend bool operator==(const BuildConfiguration &, const BuildConfiguration &) = default;
};

/// The `Project` input.
struct Project {
  CompactText name;
  SourceFileId file;        ///< the .dproj, or the main source when there is none
  SourceFileId main_source; ///< the .dpr, .dpk or .dpkw
  FrameworkType framework_type = FrameworkType::None;
  std::vector<BuildConfiguration> configurations;
  friend bool operator==(const Project &, const Project &) = default;
};

/// The `ProjectGroup` singleton: the open group's projects in order.
struct ProjectGroup {
  std::vector<ProjectId> projects;
  friend bool operator==(const ProjectGroup &, const ProjectGroup &) = default;
};

/// The installation's library settings for the target platform (twelve path fields).
using LibraryPaths = env::LibraryPaths;

/// The `EnvOptions` singleton: the toolchain environment.
struct EnvOptions {
  CompilerVersion compiler_version = CompilerVersion::Delphi12;
  Platform platform = Platform::Win32;
  StrMap env_vars;
  LibraryPaths library_paths;
  friend bool operator==(const EnvOptions &, const EnvOptions &) = default;
};

/// The `OpenFiles` singleton: the documents open in the client.
struct OpenFiles {
  absl::flat_hash_set<SourceFileId> files;
  friend bool operator==(const OpenFiles &, const OpenFiles &) = default;
};

/// 0 unit, 1 program, 2 library, 3 package.
enum class MainSourceKind : uint8_t { Unit = 0, Program = 1, Library = 2, Package = 3 };
/// "unit", "program", "library", "package".
std::string_view main_source_kind_text(MainSourceKind k);
/// By extension, ignoring ASCII case: dpr a program, dpk or dpkw a package, else a unit.
MainSourceKind main_source_kind(std::string_view file_name);
constexpr bool is_unit(MainSourceKind k) { return k == MainSourceKind::Unit; }
constexpr bool is_program_or_library(MainSourceKind k) {
  return k == MainSourceKind::Program || k == MainSourceKind::Library;
}
constexpr bool is_package(MainSourceKind k) { return k == MainSourceKind::Package; }

/// What a package is built from.
struct PackageSource {
  enum class Tag : uint8_t { Project = 0, Compiled = 1, Error = 2 };
  Tag tag = Tag::Error;
  bool is_program = false;  ///< Project: a program or library rather than a package
  SourceFileId main_source; ///< Project
  friend bool operator==(const PackageSource &, const PackageSource &) = default;
};

/// The tracked record of one package.
struct Package {
  CompactText name;
  PackageSource source;
  friend bool operator==(const Package &, const Package &) = default;
};

/// Where a unit's text comes from.
struct UnitSource {
  enum class Tag : uint8_t { File = 0, Compiled = 1, Missing = 2 };
  Tag tag = Tag::Missing;
  MainSourceKind kind = MainSourceKind::Unit; ///< File
  SourceFileId file;                          ///< File

  static UnitSource from_file(MainSourceKind kind, SourceFileId file) {
    return {Tag::File, kind, file};
  }
  static UnitSource compiled() { return {Tag::Compiled, MainSourceKind::Unit, {}}; }
  static UnitSource missing() { return {Tag::Missing, MainSourceKind::Unit, {}}; }
  friend bool operator==(const UnitSource &, const UnitSource &) = default;
  template <class H> friend H AbslHashValue(H h, const UnitSource &s) {
    return H::combine(std::move(h), s.tag, s.kind, s.file);
  }
};

/// The interned identity of one unit of a package.
struct UnitInfo {
  CompactText name;
  UnitSource source;
  PackageId package;
  bool is_main_source = false;
  friend bool operator==(const UnitInfo &, const UnitInfo &) = default;
  template <class H> friend H AbslHashValue(H h, const UnitInfo &u) {
    return H::combine(std::move(h), u.name, u.source, u.package, u.is_main_source);
  }
};

/// A unit name as written, in the package where it was written.
struct UnitRef {
  CompactText name;
  PackageId package;
  friend bool operator==(const UnitRef &, const UnitRef &) = default;
  template <class H> friend H AbslHashValue(H h, const UnitRef &u) {
    return H::combine(std::move(h), u.name, u.package);
  }
};

/// A file name looked for on behalf of a package.
struct NameEntry {
  CompactText name;
  PackageId package;
  friend bool operator==(const NameEntry &, const NameEntry &) = default;
  template <class H> friend H AbslHashValue(H h, const NameEntry &u) {
    return H::combine(std::move(h), u.name, u.package);
  }
};

/// A source file by its (normalised) file-system path; interning compares exactly.
struct SourceFilePath {
  std::string path;
  friend bool operator==(const SourceFilePath &, const SourceFilePath &) = default;
  template <class H> friend H AbslHashValue(H h, const SourceFilePath &p) {
    return H::combine(std::move(h), p.path);
  }
};

/// A directory searched for units.
struct DirPath {
  std::string path;
  friend bool operator==(const DirPath &, const DirPath &) = default;
  template <class H> friend H AbslHashValue(H h, const DirPath &p) {
    return H::combine(std::move(h), p.path);
  }
};

/// The tracked record of one parsed unit part (the interface part, or the whole unit
/// inside its `UnitModule`). Filled by semantic analysis while the creating query runs.
struct Unit {
  SymId sym; ///< the unit's own symbol, the same in both records
  UnitInfoId info;
  std::vector<UnitInfoId> uses;
  SymTable decls;        ///< declared in this part, in order
  SymTable symbol_table; ///< every unit-level name visible in this part
  std::vector<TyId> helpers;
  absl::flat_hash_map<SymId, SourceRange> doc_comments;
  /// The message of each `deprecated 'message'` directive, by the symbol it marks.
  absl::flat_hash_map<SymId, std::string> deprecation_messages;
  /// The specifiers each property's declaration wrote after its type, as written
  /// ("index 3 read GetSide write SetSide"), by the property; none for a property without.
  absl::flat_hash_map<SymId, std::string> property_specifiers;
  LocTable decl_locations;
  SymTable namespaces = {}; ///< the tree of used-unit names: first name parts -> Namespace symbols
  friend bool operator==(const Unit &, const Unit &) = default;
};

/// The tracked record of a whole unit.
struct UnitModule {
  UnitId unit;
  friend bool operator==(const UnitModule &, const UnitModule &) = default;
};

/// Whether a unit name is "System" / "SysInit", ignoring ASCII case.
bool is_system_unit_name(std::string_view name);
bool is_sysinit_unit_name(std::string_view name);

} // namespace kestrine::db
