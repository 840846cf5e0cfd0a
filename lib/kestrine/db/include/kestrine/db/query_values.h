// The value types of the database's queries that are not records of their own.
//
// Values that later layers define in full (the parser's saved state, the symbol index,
// relation maps, unit maps, the package graph, attribute lists) are held through a
// shared pointer to a type those layers complete; their equality is identity, which only
// makes a recomputed value count as changed.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <absl/container/flat_hash_map.h>
#include <absl/container/inlined_vector.h>

#include "compact_text/compact_text.h"
#include "kestrine/db/entities.h"
#include "kestrine/source/line_map.h"
#include "kestrine/source/source_map.h"
#include "kestrine/types/ty.h"

namespace kestrine {
struct SyntaxTree;
} // namespace kestrine

namespace kestrine::db {

template <class T> using Shared = std::shared_ptr<const T>;

// Completed by the layers that produce them.
struct ParseState;
struct SymbolIndex;
struct TypeRelations;
struct UnitMap;
struct PackageDepGraph;
struct SymAttributes; // sym_attributes.h
struct ParamSpelling; // param_spelling.h

/// The nine special types of the System unit, by `SpecialType` index.
using SpecialTypes = std::array<TyId, kSpecialTypeCount>;

/// The built-in types of the System unit, in the order the constant evaluator fixes.
struct BuiltinTypes {
  std::vector<TyId> types;
  friend bool operator==(const BuiltinTypes &, const BuiltinTypes &) = default;
};

/// The generic type parameters of a symbol, in order; none when it has none.
using TypeParams = std::optional<absl::InlinedVector<SymId, 2>>;

/// A line map compared by its line starts.
struct LineMapValue {
  LineMap map;
  friend bool operator==(const LineMapValue &a, const LineMapValue &b) {
    auto x = a.map.line_starts(), y = b.map.line_starts();
    return std::equal(x.begin(), x.end(), y.begin(), y.end());
  }
};

/// A unit's source map, or none.
using SourceMapValue = Shared<SourceMap>;

/// One unit a main source lists: its name as written and the file given after `in`.
struct MainUse {
  CompactText name;
  std::optional<std::string> path; ///< as the semantic context stores it
  friend bool operator==(const MainUse &, const MainUse &) = default;
};

/// The packages a main source requires and the units it lists, in source order.
struct ProjectInfo {
  std::vector<CompactText> required;
  /// Names unique without regard to ASCII case.
  std::vector<MainUse> main_uses;

  /// Adds a listed unit; an equal name (ASCII case ignored) keeps its place and first
  /// spelling and takes the new path.
  void add_main_use(CompactText name, std::optional<std::string> path);
  const MainUse *find_main_use(std::string_view name) const;
  /// `required` equal in order; `main_uses` equal as maps (order ignored).
  friend bool operator==(const ProjectInfo &a, const ProjectInfo &b);
};

/// One directory of a package's unit search path; units found in a `global` one belong
/// to the global package.
struct SearchPathEntry {
  DirPathId dir;
  bool global = false;
  friend bool operator==(const SearchPathEntry &, const SearchPathEntry &) = default;
};

/// One member relation of a unit: two symbols and a flag.
struct MemberRelation {
  SymId from;
  SymId to;
  bool flag = false;
  friend bool operator==(const MemberRelation &, const MemberRelation &) = default;
};

/// The units of a package by name (ASCII case-blind).
using PackageUnits = absl::flat_hash_map<CompactText, UnitInfoId, CaseBlindHash, CaseBlindEq>;
/// The projects of the group by name (ASCII case-blind).
using ProjectNames = absl::flat_hash_map<CompactText, ProjectId, CaseBlindHash, CaseBlindEq>;

/// The group's package projects by package name (ASCII case-blind), in group order; a
/// later project of an equal name replaces the earlier one in its place.
struct PackageProjects {
  std::vector<std::pair<CompactText, ProjectId>> entries;

  void insert(CompactText name, ProjectId project);
  /// The project, or null.
  ProjectId find(std::string_view name) const;
  friend bool operator==(const PackageProjects &, const PackageProjects &) = default;
};
/// The symbols of a unit by their key.
using SymKeyMap = absl::flat_hash_map<SymKeyId, SymId>;

} // namespace kestrine::db
