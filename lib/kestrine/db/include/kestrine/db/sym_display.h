// Symbols and types shown in Delphi-like source form, for hover texts, outlines,
// completion details, documentation pages and messages.
//
// A `SymDisplay` selects which parts of a symbol to write (kind keyword, container
// qualifier, name, type parameters, declaration suffix); types are written by name when
// they have a declaring symbol and by structure otherwise:
//
//   SymDisplay::make(db, kAllSymDisplayParts & ~part_bit(SymDisplayPart::UnitQualifier),
//                    index_of, db.sym_ty(index_of)).text()
//       == "function TList<T>.IndexOf(const Item: T): Integer"
//   SymDisplay::fully_qualified(db, add).text()   == "Unit1.TPair<K,V>.Add"
//   ty_display(db, static_array)                  == "array[0..9] of Integer"
//
// Everything is appended to a caller's `std::string`, which cannot fail. Reads record
// their dependencies on the running query like every accessor of `model.h`.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "kestrine/db/database.h"

namespace kestrine::db {

/// The parts of a symbol display; a `SymDisplayParts` holds them as bits.
enum class SymDisplayPart : uint8_t {
  KindKeyword = 0,       ///< "function", "class var", "type", ...
  Name = 1,              ///< the display name (special-method markers removed)
  TypeParams = 2,        ///< "<K,V>"
  DeclarationSuffix = 3, ///< ": Integer", " = class(TObject)", "(A: Integer): string"
  Qualifier = 4,         ///< the enclosing types: "TOuter<T>.TInner."
  UnitQualifier = 5,     ///< the unit ahead of the qualifier: "Unit1."
};
using SymDisplayParts = uint8_t;
constexpr SymDisplayParts part_bit(SymDisplayPart p) {
  return static_cast<SymDisplayParts>(1u << static_cast<uint8_t>(p));
}
inline constexpr SymDisplayParts kAllSymDisplayParts = 0x3f;

/// A display adaptor: what to write of one symbol, and the type its declaration suffix
/// shows (null: no suffix). Cheap to copy; holds the database handle it was made with.
class SymDisplay {
public:
  static SymDisplay make(Database &db, SymDisplayParts parts, SymId sym, TyId ty) {
    return SymDisplay(db, parts, sym, ty);
  }
  /// Name and type parameters: "TPair<K,V>".
  static SymDisplay name_with_type_params(Database &db, SymId sym);
  /// Qualifier, name and type parameters: "TPair<K,V>.Add".
  static SymDisplay qualified(Database &db, SymId sym);
  /// As `qualified` with the unit: "Unit1.TPair<K,V>.Add".
  static SymDisplay fully_qualified(Database &db, SymId sym);
  /// The given parts; the type is the symbol's own when the declaration suffix is among
  /// them, else null.
  static SymDisplay for_sym(Database &db, SymId sym, SymDisplayParts parts);
  static SymDisplay for_sym_with_part(Database &db, SymId sym, SymDisplayPart part) {
    return for_sym(db, sym, part_bit(part));
  }

  /// Appends the selected parts in their fixed order: keyword and a space, qualifier,
  /// name, type parameters, declaration suffix (only with a non-null type).
  void write(std::string &out) const;
  std::string text() const;

  SymDisplayParts parts() const { return parts_; }
  SymId sym() const { return sym_; }
  TyId ty() const { return ty_; }

private:
  SymDisplay(Database &db, SymDisplayParts parts, SymId sym, TyId ty)
      : db_(&db), parts_(parts), sym_(sym), ty_(ty) {}

  Database *db_;
  SymDisplayParts parts_;
  SymId sym_;
  TyId ty_;
};

// ---- The parts, each usable alone ----

/// "var", "const", "class var", "procedure" ... "class operator", "property", "type", ...
void write_kind_keyword(Database &db, SymId sym, std::string &out);
/// The containers above `sym` ending in "." ("TOuter<T>.TInner."); nothing for a symbol
/// without parent, a Param or a TypeParam. A routine never appears in it; a unit only
/// when `include_unit`.
void write_qualifier(Database &db, SymId sym, bool include_unit, std::string &out);
void write_display_name(Database &db, SymId sym, std::string &out);
/// `open`, the stored names of the type parameters joined by ",", `close`; nothing when
/// the symbol has no type-parameter list.
void write_type_params(Database &db, SymId sym, std::string_view open, std::string_view close,
                       std::string &out);
/// The suffix the symbol's kind gives with type `ty` (": T", " = value", a signature, ...);
/// `as_written` gives the suffix as the source wrote it, for documentation pages: an
/// enumeration lists its members "(A, B = 4)", a property shows its type (a republished
/// one the type of the property it republishes), a default keeps its spelling "= []".
void write_declaration_suffix(Database &db, SymId sym, TyId ty, std::string &out,
                              bool as_written = false);

// ---- Types ----

/// A type with a declaring symbol by name (with its own type arguments), an anonymous
/// one by structure.
void write_ty_display(Database &db, TyId ty, std::string &out);
/// The type `ty` that the declaration of `sym` wrote (a parameter's, field's or property's
/// type, a function's result) as written: by the alias it was written as, else as
/// `write_ty_display`.
void write_declared_ty_display(Database &db, SymId sym, TyId ty, std::string &out);
std::string ty_display(Database &db, TyId ty);
/// The structural display, never the name: "array of Integer", "class(TObject)".
void write_ty_structure(Database &db, TyId ty, std::string &out);
/// As `write_ty_structure`, with the interfaces a class, record or interface lists after
/// its base: "class(TLazy, ILazy<T>, TFunc<T>)". Declarations on documentation pages show
/// them; hover texts and messages do not.
void write_ty_structure_with_interfaces(Database &db, TyId ty, std::string &out);
/// The signature of `def` (the ProcDef of `ty`): "function(const Item: T): Integer" with
/// the keyword, "(const Item: T): Integer" without; index parameters of a property's
/// signature between "[" and "]". Untyped parameters (the error type, or no type at
/// all) show without ": type".
void write_proc_signature(Database &db, TyId ty, ProcDefId def, bool keyword, std::string &out);

/// The file-name form of a symbol: its display name, "-" and the number of its type
/// parameters when it has any, then the parameter list of its documentation ID:
/// "Map-1", "Put(Integer)".
void write_name_with_arity(Database &db, SymId sym, std::string &out);

} // namespace kestrine::db

template <> struct fmt::formatter<kestrine::db::SymDisplay> : fmt::formatter<std::string_view> {
  auto format(const kestrine::db::SymDisplay &d, fmt::format_context &ctx) const {
    return fmt::formatter<std::string_view>::format(d.text(), ctx);
  }
};
