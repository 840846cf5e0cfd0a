// The declaration of a symbol as a documentation page shows it: more of what was written
// than the hover form of `sym_display.h` keeps. Attributes stand on lines of their own
// ahead of it, type parameters carry their constraints, a class lists its interfaces after
// its ancestor and a deprecation its message:
//
//   [MVCNameAs('items')]
//   function ReadBuffer<T: record>(const Count: Integer): T; deprecated 'Use Read'
//   type IRepository<T: TEntity, constructor> = interface(IInterface)
//   type TLazy<T> = class(TLazy, ILazy<T>, TFunc<T>)
//
// Like the rest of the display, everything is appended to a caller's `std::string`.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "kestrine/db/database.h"

namespace kestrine::db {

/// Attribute lines, kind keyword, name, constrained type parameters, the declaration
/// suffix as written (`write_declaration_suffix`'s `as_written`) and the deprecation hint, as
/// above. No qualifier.
void write_declaration(Database &db, SymId sym, std::string &out);
std::string declaration_text(Database &db, SymId sym);

/// "<K; V: class, constructor>": each type parameter with its constraints, keywords in
/// the order class, record, interface, unmanaged, nonnull, then the types, then
/// constructor. Parameters are joined by "; " when any has a constraint (a "," would
/// hand the next one the constraints), else by ",". Nothing without type parameters.
void write_constrained_type_params(Database &db, SymId sym, std::string &out);

/// One line per attribute applied to `sym`, in source order: "[MVCNameAs('items')]\n".
/// The name is that of the attribute's class without its "Attribute" suffix; an argument
/// that is no constant is left out, an attribute whose class is unknown too.
void write_attribute_lines(Database &db, SymId sym, std::string &out);

/// The message of the `deprecated 'message'` directive that marks `sym`; none for a
/// symbol without one. The view lives as long as the unit's record.
std::optional<std::string_view> deprecation_message(Database &db, SymId sym);

} // namespace kestrine::db
