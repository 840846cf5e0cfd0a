// Cross-reference resolution: the symbol a documentation comment's cref names, seen from
// the symbol that carries the comment.
//
//   /// <see cref="TFoo.Bar"/>          on a method of TFoo
//   resolve_cref(db, unit, method, *xmldoc::Cref::parse("TFoo.Bar"))   // TFoo's member Bar
//   resolve_cref_in_package(db, package, *xmldoc::Cref::parse("System.SysUtils.Now"))
//       // the unit System.SysUtils of the package, then its member Now
//
// The renderer asks `resolve_cref` first and, when it finds nothing, the package form;
// a null symbol is a miss. Both only read the database (any thread); the documentation
// ID, display name and location of a hit are the renderer's to fill.
#pragma once

#include "kestrine/types/ids.h"
#include "kestrine/xmldoc/cref.h"

namespace kestrine::db {
class Database;
} // namespace kestrine::db

namespace kestrine::sema {

/// Looks the cref up from `sym`'s position in `unit`: through its enclosing types and
/// the unit with the ordinary name lookup (used units included), or, with a unit
/// qualifier, among the declarations of the named unit of `unit`'s package or project
/// group (the System unit also without source, for its built-in declarations). The
/// comment of an alias (TId = Integer) is read where the alias is declared, with the
/// named type's own members innermost. Each segment but the last must name a type or
/// a namespace. A last segment that names the namespace node of `unit` itself gives the
/// unit's symbol; other namespace nodes give null, so that the package form may read
/// them as unit names. A cref with a parameter list names the overload whose parameter
/// types it writes (`pick_overload`), and null when no overload has them.
types::SymId resolve_cref(db::Database &db, types::UnitId unit, types::SymId sym,
                          const xmldoc::Cref &cref);

/// Reads the longest dotted prefix of the cref's path (up to the first segment with type
/// parameters) that names a unit of `package` or of the project group, then the rest as
/// members from that unit. The first prefix that names a unit decides; prefixes longer
/// than any unit name are not tried, so the cost is linear in the cref. Null for a cref
/// with a unit qualifier. A parameter list picks the overload as in `resolve_cref`.
types::SymId resolve_cref_in_package(db::Database &db, types::PackageId package,
                                     const xmldoc::Cref &cref);

} // namespace kestrine::sema
