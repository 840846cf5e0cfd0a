// Generic instances and inheritance over the database: substituting type arguments
// (the query `GenericInstance_resolve`), the ancestors of a class, whether one type
// derives from another, the interfaces a class implements, the members it inherits,
// which inherited member a declaration overrides, and the signature comparisons these
// questions use.
//
//   ty_substitute(db, list_of_t, args_of_integer)   // TList<Integer>: same ObjectDef, args
//   (Integer) ty_inherits_from(db, tbutton, tcomponent)        // true along the base chain
//   ty_implemented_interfaces(db, tfoo)              // IA before IB when IB derives from IA
//   sym_overridden_member(db, tfoo_paint)            // TControl.Paint
//
// Every walk keeps a visited set or a depth limit, so cyclic inheritance, interfaces
// that derive from themselves and generic types that name themselves in their own
// definition end instead of looping. Reads record their dependencies as usual.
#pragma once

#include <vector>

#include "kestrine/db/database.h"

namespace kestrine::db {

/// `ty` itself when `args` is null, else the resolution of the pair (ty, args), which
/// depends on the pair alone. Inside it, a pair met again while it is being resolved, or
/// one nested past `kMaxInstanceDepth` resolutions, is left as is.
TyId ty_substitute(Database &db, TyId ty, TypeArgsId args);
/// How deep the pairs of one resolution may nest before substitution stops.
inline constexpr uint32_t kMaxInstanceDepth = 64;

/// A GenericInstance type replaced by its declaring symbol's type with the instance's
/// arguments substituted; any other type, or one whose symbol or type is not found, as is.
TyId ty_resolve_instance_step(Database &db, TyId ty);

/// The base type of an object definition, a GenericInstance base resolved; null when
/// none or when the result is not an Object type.
TyId object_def_base_ty(Database &db, ObjectDefId def);
/// The definition of `object_def_base_ty`, or null.
ObjectDefId object_def_base_def(Database &db, ObjectDefId def);
/// The ancestors of an object type, nearest first; ends before a type met again.
std::vector<TyId> ty_ancestors(Database &db, TyId ty);

/// Whether `a` is `c`, or `c` is an ancestor of the object type `a` (the same definition
/// and type arguments), or an interface `c` is listed by `a` or one of its ancestors.
bool ty_inherits_from(Database &db, TyId a, TyId c);
/// The interfaces a class implements, every interface after its own ancestors; empty for
/// other types and when the interfaces derive from each other in a circle.
std::vector<TyId> ty_implemented_interfaces(Database &db, TyId ty);

/// The member of `def` or of its nearest ancestor with the name, arity and (for an
/// overloaded method) signature of `sym`; null when no table has the name.
SymId object_def_find_member_by_signature(Database &db, ObjectDefId def, SymId sym);
/// The ancestor member that the `override` method or property `sym` overrides; null
/// when it overrides nothing found.
SymId sym_overridden_member(Database &db, SymId sym);
/// The `default` array property of an object type or of its nearest ancestor; null.
SymId ty_default_property(Database &db, TyId ty);

/// Equal parameter counts and method kinds, and pairwise `ty_same_type` parameter types.
bool proc_def_same_signature(Database &db, ProcDefId a, ProcDefId b);
/// The same id, arrays of the same index and same elements, type parameters of equal
/// ordinals, or generic instances of the same name with the same arguments and
/// qualifiers. No structural equality beyond these.
bool ty_same_type(Database &db, TyId a, TyId b);

} // namespace kestrine::db
