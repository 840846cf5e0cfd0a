// The declaration of a symbol as a documentation page shows it: more of what was written
// than the hover form of `sym_display.h` keeps. Attributes stand on lines of their own
// ahead of it, type parameters carry their constraints, a class lists its interfaces after
// its ancestor and a deprecation its message:
//
//   [MVCNameAs('items')]
//   function ReadBuffer<T: record>(const Count: Integer): T; deprecated 'Use Read'
//   type IRepository<T: TEntity, constructor> = interface(IInterface)
//   type TLazy<T> = class(TLazy, ILazy<T>, TFunc<T>)
//   property Items[Index: Integer]: T read GetItem; default      (with the accessors)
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
/// above. No qualifier. With `property_accessors` a property goes on with the specifiers
/// its declaration wrote and the default-array-property marker:
///
///   property Value: T read GetValue write SetValue
///   property Items[Index: Integer]: T read GetItem; default
void write_declaration(Database &db, SymId sym, std::string &out, bool property_accessors = false);
std::string declaration_text(Database &db, SymId sym, bool property_accessors = false);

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

/// The specifiers that the declaration of the property `sym` wrote after its type, comments
/// dropped and white space collapsed: "index 3 read GetSide write SetSide stored False";
/// none for a property that wrote none (`property Align;`) or whose specifiers hold a
/// compiler directive. The view lives as long as the unit's record.
std::optional<std::string_view> property_specifiers(Database &db, SymId sym);

} // namespace kestrine::db
