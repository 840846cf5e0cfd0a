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

template <class T>
using Shared = std::shared_ptr<const T>;

// Completed by the layers that produce them.
struct ParseState;
struct SymbolIndex;
struct TypeRelations;
struct UnitMap;
struct PackageDepGraph;
struct SymAttributes;

/// The nine special types of the System unit, by `SpecialType` index.
using SpecialTypes = std::array<TyId, kSpecialTypeCount>;

/// The built-in types of the System unit, in the order the constant evaluator fixes.
struct BuiltinTypes {
  std::vector<TyId> types;
  friend bool operator==(const BuiltinTypes&, const BuiltinTypes&) = default;
};

/// The generic type parameters of a symbol, in order; none when it has none.
using TypeParams = std::optional<absl::InlinedVector<SymId, 2>>;

/// A line map compared by its line starts.
struct LineMapValue {
  LineMap map;
  friend bool operator==(const LineMapValue& a, const LineMapValue& b) {
    auto x = a.map.line_starts(), y = b.map.line_starts();
    return std::equal(x.begin(), x.end(), y.begin(), y.end());
  }
};

/// A unit's source map, or none.
using SourceMapValue = Shared<SourceMap>;

/// The packages a main source requires and the units it lists.
struct ProjectInfo {
  std::vector<CompactText> required;
  std::vector<CompactText> main_uses;
  friend bool operator==(const ProjectInfo&, const ProjectInfo&) = default;
};

/// One directory of a package's unit search path.
struct SearchPathEntry {
  DirPathId dir;
  bool flag = false;
  friend bool operator==(const SearchPathEntry&, const SearchPathEntry&) = default;
};

/// One member relation of a unit: two symbols and a flag.
struct MemberRelation {
  SymId from;
  SymId to;
  bool flag = false;
  friend bool operator==(const MemberRelation&, const MemberRelation&) = default;
};

/// The units of a package by name (ASCII case-blind).
using PackageUnits = absl::flat_hash_map<CompactText, UnitInfoId, CaseBlindHash, CaseBlindEq>;
/// The projects of the group by name (ASCII case-blind).
using ProjectNames = absl::flat_hash_map<CompactText, ProjectId, CaseBlindHash, CaseBlindEq>;
/// The symbols of a unit by their key.
using SymKeyMap = absl::flat_hash_map<SymKeyId, SymId>;

} // namespace kestrine::db
