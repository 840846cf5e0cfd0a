// The type hierarchy of a symbol: for a structured type its base type and listed
// interfaces (supertypes) and the types that name it (subtypes); for a member the
// member it overrides and the interface members it implements, and the members that
// override or implement it. Implementations follow the relations down transitively.
//
//   type TB = class(TA, IX, IY) ...
//   type_hierarchy::supertypes(db, ref_of_tb)           // TA, IX, IY
//   type_hierarchy::subtypes(db, ref_of_ta, package)    // TB, ... sorted by name, case-blind
//
// Subtypes and implementations are those recorded in the relations of the given package.
#pragma once

#include <optional>
#include <vector>

#include "kestrine/analysis/navigation.h"
#include "kestrine/db/database.h"

namespace kestrine::analysis::type_hierarchy {

/// The item of a symbol; none (with a warning event) when its location cannot be found,
/// and none without event when the symbol has no unit.
std::optional<NavigationItem> symbol_item(db::Database &db, types::SymId sym);
/// A method whose parent declares an interface or dispinterface type.
bool is_interface_method(db::Database &db, types::SymId sym);
/// The unit whose declaration table locates `sym`: its unit's interface-part parse for a
/// method of an interface declared there, else its unit's full parse; null without a unit.
types::UnitId location_unit(db::Database &db, types::SymId sym);

/// Base type then interfaces, or for a member the overridden member then the members of
/// the parent's interfaces under its name; empty when the reference does not resolve.
std::vector<NavigationItem> supertypes(db::Database &db, const SymRef &ref);
/// The direct subtypes, or overriding and implementing members, within `package`,
/// sorted by name (A-Z folded, stable).
std::vector<NavigationItem> subtypes(db::Database &db, const SymRef &ref, types::PackageId package);
/// The types or members that implement or override the symbol, transitively.
std::vector<NavigationItem> implementations(db::Database &db, const SymRef &ref,
                                            types::PackageId package);

} // namespace kestrine::analysis::type_hierarchy
