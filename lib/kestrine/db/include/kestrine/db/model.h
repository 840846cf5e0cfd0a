// Reading the language model through the database: the accessors of symbols, types,
// definitions and units that follow ids from one record to another. Every read records
// its dependency on the running query, as the engine requires.
//
//   sym_name(db, s)              // "Create@": the stored name
//   sym_display_name(db, s)      // "Create"
//   ty_kind(db, t)               // TyKind::Instance for a class type
//   ty_member_table(db, t)       // the members an enumeration, object, unit or scope opens
//
// Lookups give null ids or none; they never fail.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "kestrine/db/database.h"
#include "kestrine/types/diagnostic.h"

namespace kestrine::db {

// ---- Symbols ----

/// A new symbol (inside the query that parses its unit); a non-null `ty` is set at once.
SymId new_sym(Database &db, std::string_view name, SymKind kind, Visibility visibility,
              SymFlags flags, TyId ty, SymId parent);

/// The text of the stored name.
std::string_view sym_name(Database &db, SymId sym);
/// The shown name (special-method markers removed).
std::string sym_display_name(Database &db, SymId sym);
/// The `ty` of a Type symbol, else none.
std::optional<TyId> sym_declared_ty(Database &db, SymId sym);
/// The `ty` of a Type or Unit symbol, else none.
std::optional<TyId> sym_declared_or_unit_ty(Database &db, SymId sym);
/// The `ty` of a Type or Namespace symbol, else none.
std::optional<TyId> sym_declared_or_namespace_ty(Database &db, SymId sym);
/// The `ty` of a Method, else null.
TyId sym_method_ty(Database &db, SymId sym);
/// The definition of a Type symbol whose type is an Object type, else null.
ObjectDefId sym_object_def(Database &db, SymId sym);
/// The signature of a Method, of a procedural or method-reference Type, or of a Var,
/// TypedConstant or Field declared with an anonymous procedural type; else null.
ProcDefId sym_proc_def(Database &db, SymId sym);
/// The unit of the first Unit symbol with a Unit type up the parent chain; null when the
/// chain ends without one.
UnitId sym_unit(Database &db, SymId sym);
/// The generic type parameters (empty when none).
std::vector<SymId> sym_type_param_list(Database &db, SymId sym);
size_t sym_type_param_count(Database &db, SymId sym);
/// `sym` and the rest of its overload chain, oldest declaration first (the chain links
/// each overload to the one declared before it). Iterative: the chain's length costs no
/// stack. A link back into the chain ends it.
std::vector<SymId> sym_overloads_oldest_first(Database &db, SymId sym);

// ---- Types ----

bool ty_is_error(Database &db, TyId ty);
UnitId ty_unit(Database &db, TyId ty);
ObjectDefId ty_object_def(Database &db, TyId ty);
ProcDefId ty_proc_def(Database &db, TyId ty);
EnumDefId ty_enum_def(Database &db, TyId ty);
/// As `ty_enum_def`, and for a set of an anonymous enumeration, that enumeration's.
EnumDefId ty_ordinal_enum_def(Database &db, TyId ty);
/// The args of an Object, Proc or GenericInstance type; null otherwise.
TypeArgsId ty_type_args(Database &db, TyId ty);
/// (name, args) of a GenericInstance type.
std::optional<std::pair<SymNameId, TypeArgsId>> ty_as_generic_instance(Database &db, TyId ty);
/// The signature of a Proc type, or of a method-reference interface's Invoke, with the
/// type's args; none otherwise.
std::optional<std::pair<ProcDefId, TypeArgsId>> ty_proc_signature(Database &db, TyId ty);
/// The signature of a method-reference definition's Invoke method; null otherwise.
ProcDefId object_def_invoke_signature(Database &db, ObjectDefId def);
/// The table a type opens for member lookup; null for every other type (a subrange of an
/// enumeration opens nothing). Valid for the rest of the revision.
const SymTable *ty_member_table(Database &db, TyId ty);
TyKind ty_kind(Database &db, TyId ty);
/// The Type symbol a GenericInstance type names, found in the units its unit uses.
SymId ty_instance_sym(Database &db, TyId ty);
/// The type's declaring symbol, or for an anonymous GenericInstance its `ty_instance_sym`.
SymId ty_decl_sym(Database &db, TyId ty);
/// A GenericInstance's generic type (its declaring symbol's type) and its arguments; none
/// for any other type or when the symbol or its type is not found.
std::optional<std::pair<TyId, TypeArgsId>> ty_instance_generic(Database &db, TyId ty);
/// The type a GenericInstance stands for (the type itself when it cannot be resolved).
TyId ty_resolve_instance(Database &db, TyId ty);
/// Resolves GenericInstance types until another type; null on a failed or circular step.
TyId ty_instance_root(Database &db, TyId ty);

// ---- Units ----

std::string_view unit_name(Database &db, UnitId unit);
/// (name, arity) in the declarations of the used units, last used first, then the uses
/// of the unit's interface part; null when not found.
SymId unit_find_in_used_units(Database &db, UnitId unit, std::string_view name, uint8_t arity);
/// `unit` then `unit_module`.
UnitModuleId unit_module_of(Database &db, UnitInfoId info);
/// A unit named `name` (ASCII case-blind) among the units of `package`, else of the
/// packages of the group's package projects in order; for units without source.
std::optional<UnitInfoId> find_unit_in_group(Database &db, PackageId package,
                                             std::string_view name);

// ---- Locations and diagnostics ----

/// The zero-based lines and byte columns of both ends of `loc`, from its file's line map.
LineColRange file_loc_line_col_range(Database &db, const FileLoc &loc);
/// "[Error] C:\src\Unit1.pas:12:5: <message>", the path read from the database.
std::string diagnostic_log_line(Database &db, const Diagnostic &diagnostic);

/// The text of a symbol's key within its unit (its documentation-ID body).
std::string sym_key_text(Database &db, SymId sym);

} // namespace kestrine::db
